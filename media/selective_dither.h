#pragma once
// The selective ordered dither: only pixels in areas of low but non-zero contrast (the colour
// bands that 8-bit palettes make of smooth gradients) get an ordered 16-step dither; flat
// areas, edges and dark areas stay as they are.

#include <array>
#include <cstdint>

#include "media/resampler.h"
#include "media/work_frame.h"

namespace media {

// The thresholds, indexed by the dither counter.
inline constexpr std::array<uint8_t, 64> kDitherThresholds = {
    0, 11, 3,  14, 1, 12, 3,  15,  //
    8, 4,  11, 7,  8, 5,  11, 7,   //
    2, 13, 1,  12, 2, 14, 2,  13,  //
    9, 6,  8,  5,  10, 6, 9,  5,   //
    0, 12, 3,  15, 0, 12, 3,  14,  //
    8, 4,  11, 7,  8, 4,  11, 7,   //
    2, 14, 1,  13, 2, 14, 1,  13,  //
    10, 6, 9,  5,  10, 6, 9,  5,
};

// `in` dithered into `out` (same size). The result is 24-bit colour: alpha becomes 0.
void SelectiveDither(const PixelRows& in, WorkFrame& out);
void SelectiveDither(const WorkFrame& in, WorkFrame& out);

}  // namespace media
