// Chunks of a compressed track, written through the compressor into a scratch file and read back
// one at a time, so a writer can place them in its frames.
#include "sound/track_compressor.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "sound/sound_compress.h"

namespace sound {

std::unique_ptr<TrackCompressor> TrackCompressor::Open(const std::string& file, int32_t level, std::string& error) {
  std::unique_ptr<TrackCompressor> t(new TrackCompressor);
  t->file_ = CSFileOpen(file.c_str(), level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (!t->file_) {
    error = "cannot read the sound";
    return nullptr;
  }
  static std::atomic<unsigned> counter{0};
  t->scratchPath_ = (std::filesystem::temp_directory_path() /
                     ("mox_track_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".tmp"))
                        .string();
  t->scratch_ = MoxFileCreate(1 << 16, t->scratchPath_.c_str());
  if (!t->scratch_) {
    error = "cannot create a scratch file";
    return nullptr;
  }
  CSFileSetOutput(t->file_, t->scratch_);
  return t;
}

TrackCompressor::~TrackCompressor() {
  if (file_) CSFileClose(file_);
  if (scratch_) MoxFileClose(scratch_);
  if (!scratchPath_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(scratchPath_, ignored);
  }
}

uint32_t TrackCompressor::Format() const { return TrackFormatOf(*file_); }
uint32_t TrackCompressor::FrameBytes() const { return file_->source->outputFrameBytes; }
uint32_t TrackCompressor::Rate() const { return file_->source->outputRate; }
uint64_t TrackCompressor::TotalBytes() const { return file_->length; }

bool TrackCompressor::Next(uint32_t bytes, std::vector<uint8_t>& chunk) {
  chunk.clear();
  // Each chunk is written from the scratch file's start and read back at once.
  MoxFileSetPos(scratch_, 0);
  CSFilePut(file_, bytes);
  const uint64_t end = MoxFileGetPos(scratch_);
  if (end == 0) return true;
  MoxFileFlush(scratch_, 0);
  if (scratch_->writeError) return false;
  if (!reader_.is_open()) reader_.open(scratchPath_, std::ios::binary);
  reader_.clear();
  reader_.seekg(0);
  chunk.resize(static_cast<size_t>(end));
  reader_.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(end));
  return static_cast<uint64_t>(reader_.gcount()) == end;
}

}  // namespace sound
