#pragma once
// One compressed audio track for a Quarn writer: a sound compressor over a sound file whose
// chunks are handed back in memory, one per frame.

#include <moxutil.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace sound {

class TrackCompressor {
 public:
  // `level` as for CSFileOpen (0 lossless Huffman deltas, 104 the default, 200 and above the
  // second transform variant). Null with a message in `error` on failure.
  static std::unique_ptr<TrackCompressor> Open(const std::string& file, int32_t level, std::string& error);
  ~TrackCompressor();
  TrackCompressor(const TrackCompressor&) = delete;
  TrackCompressor& operator=(const TrackCompressor&) = delete;

  uint32_t Format() const;        // the track's format word
  uint32_t FrameBytes() const;    // bytes of one sample frame of the track's PCM
  uint32_t Rate() const;
  uint64_t TotalBytes() const;    // PCM bytes of the whole track

  // The chunk (length field first) carrying the next `bytes` of PCM; empty when nothing is left.
  bool Next(uint32_t bytes, std::vector<uint8_t>& chunk);

 private:
  TrackCompressor() = default;
  CSFile* file_ = nullptr;
  MoxFile* scratch_ = nullptr;
  std::string scratchPath_;
  std::ifstream reader_;
};

}  // namespace sound
