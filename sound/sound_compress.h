#pragma once
// Private side of the sound compressor: the format word of the track it writes, and the pieces
// tests reach directly.

#include <moxutil.h>

#include <cstdint>

namespace sound {

// The Quarn format word of the track a compressor writes (rate, channels, sample size, and the
// codec bits).
uint32_t TrackFormatOf(const CSFile& file);

// Delta mask and error limit of a quality level (level modulo 100) for 8- or 16-bit samples.
void DeltaQuality(uint32_t level, uint32_t bits, uint32_t* mask, uint32_t* limit);

}  // namespace sound
