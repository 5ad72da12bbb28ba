// The exported QuickTime sound calls: thin calls onto the media sound stream.
#include <moxutil.h>

#include <new>

#include "sound/media_sound.h"

// Keeps the C++ stream behind the plain QTSFile handle that C callers hold.
struct QTSFileState {
  std::unique_ptr<sound::MediaSound> sound;
};

extern "C" QTSFile* QTSFileOpen(const char* fileName, int32_t /*track*/, MoxMessageCallback callback) {
  if (fileName == nullptr) return nullptr;
  std::string error;
  auto stream = sound::MediaSound::Open(fileName, platform::NameLookup::Legacy, error);
  if (!stream) {
    if (callback) callback(error.c_str(), 2);
    return nullptr;
  }
  auto* file = new (std::nothrow) QTSFile{};
  if (file == nullptr) return nullptr;
  file->state = new (std::nothrow) QTSFileState;
  if (file->state == nullptr) {
    delete file;
    return nullptr;
  }
  file->rate = stream->Rate();
  file->bits = stream->Bits();
  file->channels = stream->Channels();
  // Positions passed to QTSFileGoto are in milliseconds.
  file->timeBase = 1000;
  file->totalBytes = stream->Total();
  file->state->sound = std::move(stream);
  return file;
}

extern "C" uint32_t QTSFileGet(QTSFile* file, void* destination, uint32_t count) {
  if (file == nullptr || file->state == nullptr || destination == nullptr) return 0;
  return static_cast<uint32_t>(file->state->sound->Read({static_cast<uint8_t*>(destination), count}));
}

extern "C" int QTSFileGoto(QTSFile* file, uint32_t milliseconds) {
  if (file == nullptr || file->state == nullptr) return 0;
  sound::MediaSound& stream = *file->state->sound;
  // Duration is in 100 ns units, so milliseconds × 10000 compares with it: a 2.5 s file has
  // 25,000,000, and 3000 ms gives 30,000,000, which returns 0 without moving. With an unknown
  // length any position is tried.
  if (stream.KnownLength() && uint64_t{milliseconds} * 10000 > static_cast<uint64_t>(stream.Duration())) return 0;
  stream.Seek(milliseconds);
  return 1;
}

extern "C" void QTSFileClose(QTSFile* file) {
  if (file == nullptr) return;
  // Deleting the state releases the stream and its pipeline.
  delete file->state;
  delete file;
}

extern "C" void MoxQTShutdown(void) {}
