#pragma once
// Wave files for the media control strings: the PCM samples of a RIFF WAVE file, read whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace player {

struct WaveSound {
  platform::PcmFormat format;
  std::vector<uint8_t> samples;  // whole sample frames
};

// Larger files are refused rather than read into memory.
inline constexpr uint64_t kMaxWaveFileBytes = 256u << 20;

// The sound of a RIFF WAVE file of 8- or 16-bit PCM, mono or stereo (format tag 1, or the
// extensible tag with the PCM sub-format). A data chunk cut short by the end of the file gives
// the samples that are there. Nothing for anything else.
std::optional<WaveSound> ParseWave(std::span<const uint8_t> bytes);

// Reads and parses the file `name` (a script's name, through the path layer).
std::optional<WaveSound> ReadWaveFile(std::string_view name);

}  // namespace player
