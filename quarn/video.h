#pragma once
// Video decoding: 4x4 blocks in raster order from one frame's video stream into a linear
// target of 8-bit indices or 16-bit colours, with the change map of 16-block groups.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vocabulary/vector_code.h"
#include "quarn/format.h"
#include "quarn/trees.h"
#include "vocabulary/surface.h"

namespace quarn {

// Where and how a frame is written.
struct VideoTarget {
  // The written rows of the caller's buffer, as bytes: each pixel row of the picture (every
  // second buffer row when interlaced), 2 bytes per pixel for 16-bit output.
  base::Surface picture;
  uint32_t blocksPerRow = 0;
  uint32_t blockRows = 0;
  bool doubled = false;       // every pixel row is written twice
  bool sixteenBit = false;
  Version version = Version::V2;
  const uint16_t* colours = nullptr;  // 256 entries, for 16-bit output
  std::vector<uint8_t> changeMap;     // one byte per 16 blocks in raster order

  uint32_t BlockCount() const { return blocksPerRow * blockRows; }
  uint32_t GroupCount() const { return (BlockCount() + 15) / 16; }
};

inline constexpr uint16_t kRunLengths[64] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  17,  18,  19,  20,   21,  22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,  39,  40,  41,  42,   43,  44,
    45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 128, 256, 512, 1024, 2048};

enum class VideoResult { Complete, Overrun };

// Decodes a whole frame into `target` from the bits of its stream (caches already reset).
using FrameDecoder = VideoResult (*)(BitReader& bits, TreeSet& trees, VideoTarget& target);

// The block decoder's routines: one frame decoder per kind of target, indexed
// [16-bit][doubled rows][version 4]. Vector levels replace the entries they speed up.
struct VideoRoutines {
  FrameDecoder decode[2][2][2] = {};
};

// The table of block decoder routines (see vocabulary/vector_code.h).
const base::VectorTable<VideoRoutines>& VideoCode();

// Decodes one frame with the routines given (by default those in use). The trees' caches are
// reset first.
VideoResult DecodeVideo(std::span<const uint8_t> stream, TreeSet& trees, VideoTarget& target,
                        const VideoRoutines& routines = VideoCode().Active());

}  // namespace quarn
