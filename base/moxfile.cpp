// MoxFile records: opening, closing, state switches, flushing and positions.
#include <moxutil.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "base/moxfile_open.h"
#include "base/moxfile_state.h"
#include "platform/file.h"

// Callers read the record directly, so its layout is part of the interface.
static_assert(std::is_standard_layout_v<MoxFile>);
static_assert(offsetof(MoxFile, handle) == 0);
static_assert(offsetof(MoxFile, writeError) == 4);
static_assert(offsetof(MoxFile, name) == 8);
static_assert(sizeof(MoxFile::name) == 260);
static_assert(offsetof(MoxFile, buffer) >= offsetof(MoxFile, name) + 260);
static_assert(offsetof(MoxFile, bufferSize) == offsetof(MoxFile, buffer) + sizeof(uint8_t*));
static_assert(offsetof(MoxFile, bufferEnd) == offsetof(MoxFile, bufferSize) + 4);
static_assert(offsetof(MoxFile, bufferPos) == offsetof(MoxFile, bufferEnd) + 4);
static_assert(offsetof(MoxFile, basePos) >= offsetof(MoxFile, bufferPos) + 4);
static_assert(offsetof(MoxFile, knownSize) == offsetof(MoxFile, basePos) + 8);
static_assert(offsetof(MoxFile, bitCount) == offsetof(MoxFile, knownSize) + 8);
static_assert(offsetof(MoxFile, heldByte) == offsetof(MoxFile, bitCount) + 4);
static_assert(offsetof(MoxFile, writeState) == offsetof(MoxFile, heldByte) + 4);
static_assert(sizeof(void*) != 8 || (offsetof(MoxFile, buffer) == 272 &&
                                     offsetof(MoxFile, basePos) == 296 && sizeof(MoxFile) == 328));
static_assert(platform::kNoFile == MOXFILE_CLOSED_HANDLE);

namespace base::moxfile {

namespace {

// Writes the held byte, its missing high bits zero, so the data before it is complete.
void CompleteHeldByte(MoxFile& file) {
  if (file.writeState != 0 && file.bitCount != 0) {
    const auto last = static_cast<uint8_t>(file.heldByte & LowBits(file.bitCount));
    MoxFilePutNB(&file, &last, 1);
  }
  file.bitCount = 0;
}

// Writes whatever waits in the buffer (and the held byte) without asking for a disc commit.
void FlushBuffer(MoxFile& file) {
  CompleteHeldByte(file);
  if (file.writeState != 0 && file.bufferPos != 0) {
    file.basePos += WriteThrough(file, file.buffer, file.bufferPos, file.basePos);
    file.bufferPos = 0;
  }
}

// The record in its first state, or null. The file is opened only once the record exists.
template <typename OpenCall>
MoxFile* NewRecord(const char* name, uint32_t bufferSize, bool writeState, OpenCall openFile) {
  const size_t length = std::strlen(name);
  // A name cut to fit the record would name another file.
  if (length >= sizeof(MoxFile::name)) return nullptr;
  auto* file = static_cast<MoxFile*>(utilmalloc(sizeof(MoxFile)));
  if (file == nullptr) return nullptr;
  std::memset(file, 0, sizeof(MoxFile));
  file->handle = openFile();
  if (file->handle == MOXFILE_CLOSED_HANDLE) {
    utilfree(file);
    return nullptr;
  }
  std::memcpy(file->name, name, length + 1);
  file->bufferSize = bufferSize;
  file->bufferEnd = bufferSize;
  file->bufferPos = writeState ? 0 : bufferSize;  // read state starts with an empty buffer
  file->knownSize = kUnknownSize;
  file->writeState = writeState ? 1 : 0;
  return file;
}

MoxFile* CreateRecord(uint32_t bufferSize, const char* name, platform::CreateSharing sharing) {
  if (name == nullptr) return nullptr;
  return NewRecord(name, bufferSize, true, [&] { return platform::CreateFile(name, sharing); });
}

}  // namespace

void EnsureBuffer(MoxFile& file) {
  if (file.buffer != nullptr || file.bufferSize == 0) return;
  file.buffer = static_cast<uint8_t*>(utilmalloc(file.bufferSize));
  if (file.buffer == nullptr) {
    file.bufferSize = 0;
    file.bufferEnd = 0;
    file.bufferPos = 0;
  }
}

void EnsureReadState(MoxFile& file) {
  if (file.writeState == 0) return;
  const uint32_t bits = file.bitCount;
  const uint32_t held = file.heldByte & static_cast<uint32_t>(LowBits(bits));
  const uint64_t resume = file.basePos + file.bufferPos;  // the held byte's offset
  FlushBuffer(file);
  file.writeState = 0;
  file.bufferPos = file.bufferEnd;  // nothing read ahead yet
  // Reading goes on at the same bit: the rest of the byte just written (its zero padding).
  if (bits != 0 && file.basePos == resume + 1) {
    file.bitCount = bits;
    file.heldByte = held;
  }
}

void EnsureWriteState(MoxFile& file) {
  if (file.writeState != 0) return;
  const uint64_t position = LogicalPosition(file);
  const uint32_t bits = file.bitCount;
  file.writeState = 1;
  file.basePos = position;
  file.bufferPos = 0;
  file.bufferEnd = file.bufferSize;
  // The bits already read of the held byte stay in front of the bits to be written.
  file.heldByte &= static_cast<uint32_t>(LowBits(bits));
}

uint32_t WriteThrough(MoxFile& file, const uint8_t* source, uint32_t count, uint64_t offset) {
  const auto written =
      static_cast<uint32_t>(platform::WriteFileAt(file.handle, source, count, offset));
  if (written < count) file.writeError = 1;
  if (file.knownSize != kUnknownSize && written != 0) {
    file.knownSize = std::max(file.knownSize, offset + written);
  }
  return written;
}

uint64_t KnownSize(MoxFile& file) {
  if (file.knownSize == kUnknownSize) file.knownSize = platform::FileSize(file.handle).value_or(0);
  return file.knownSize;
}

}  // namespace base::moxfile

using namespace base::moxfile;

namespace base {

MoxFile* OpenMoxFile(int32_t bufferSize, const char* fileName, int mode, platform::NameLookup lookup) {
  if (fileName == nullptr || (mode != MOXFILE_READ && mode != MOXFILE_READWRITE)) return nullptr;
  const uint32_t size = bufferSize < 0 ? 0u - static_cast<uint32_t>(bufferSize)
                                       : static_cast<uint32_t>(bufferSize);
  const auto access =
      mode == MOXFILE_READ ? platform::FileAccess::Read : platform::FileAccess::ReadWrite;
  return NewRecord(fileName, size, false,
                   [&] { return platform::OpenExistingFile(fileName, access, lookup); });
}

MoxFile* AdoptMoxFile(platform::FileHandle handle, uint32_t bufferSize, const char* fileName) {
  if (handle == platform::kNoFile) return nullptr;
  // The name is only for show here: a long one is left out rather than cut.
  const char* shown = fileName != nullptr && std::strlen(fileName) < sizeof(MoxFile::name) ? fileName : "";
  MoxFile* file = NewRecord(shown, bufferSize, true, [&] { return handle; });
  if (file == nullptr) platform::CloseFile(handle);
  return file;
}

}  // namespace base

extern "C" MoxFile* MoxFileOpen(int32_t bufferSize, const char* fileName, int mode) {
  return base::OpenMoxFile(bufferSize, fileName, mode, platform::NameLookup::Legacy);
}

extern "C" MoxFile* MoxFileCreate(uint32_t bufferSize, const char* fileName) {
  return CreateRecord(bufferSize, fileName, platform::CreateSharing::Exclusive);
}

extern "C" MoxFile* MoxFileCreateWithRead(uint32_t bufferSize, const char* fileName) {
  return CreateRecord(bufferSize, fileName, platform::CreateSharing::AllowReaders);
}

extern "C" void MoxFileClose(MoxFile* file) {
  // A record already closed is left alone: it may not even come from the allocator.
  if (!IsOpen(file)) return;
  FlushBuffer(*file);
  platform::CloseFile(file->handle);
  file->handle = MOXFILE_CLOSED_HANDLE;
  utilfree(file->buffer);
  file->buffer = nullptr;
  utilfree(file);
}

extern "C" void MoxFileFlush(MoxFile* file, int commit) {
  if (!IsOpen(file)) return;
  FlushBuffer(*file);
  if (commit != 0) platform::SyncFile(file->handle);
}

extern "C" uint64_t MoxFileGetPos(MoxFile* file) {
  return IsOpen(file) ? LogicalPosition(*file) : 0;
}

extern "C" uint64_t MoxFileSetPos(MoxFile* file, uint64_t position) {
  if (!IsOpen(file)) return 0;
  MoxFile& f = *file;
  const uint64_t previous = LogicalPosition(f);
  if (position == previous) return previous;
  // The remembered size follows the bytes actually written (see WriteThrough), not positions:
  // a move past the end grows nothing until data lands there.
  FlushBuffer(f);
  if (InReadBuffer(f, position)) {
    f.bufferPos = f.bufferEnd - static_cast<uint32_t>(f.basePos - position);
  } else {
    if (f.writeState == 0) f.bufferPos = f.bufferEnd;
    f.basePos = position;
  }
  f.bitCount = 0;
  return previous;
}

extern "C" uint64_t MoxFileSize(MoxFile* file) {
  if (!IsOpen(file)) return 0;
  return std::max(KnownSize(*file), LogicalPosition(*file));
}

extern "C" int MoxFileAtEnd(MoxFile* file) {
  if (!IsOpen(file)) return 1;
  return LogicalPosition(*file) >= KnownSize(*file) ? 1 : 0;
}

extern "C" uint32_t MoxFileBitPos(MoxFile* file) { return IsOpen(file) ? file->bitCount : 0; }

extern "C" int MoxFileIsInBuffer(MoxFile* file, uint64_t position) {
  return IsOpen(file) && InReadBuffer(*file, position) ? 1 : 0;
}

extern "C" void MoxFileByteAlign(MoxFile* file) {
  if (IsOpen(file)) CompleteHeldByte(*file);
}
