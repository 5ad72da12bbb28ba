// The wave file reader of the media control strings on arbitrary bytes: it either refuses the
// input or gives whole sample frames of a valid format, never reading outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "player/wave_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto sound = player::ParseWave(std::span<const uint8_t>(data, size));
  if (sound && (!sound->format.Valid() || sound->samples.size() % sound->format.BlockAlign() != 0 ||
                sound->samples.size() > size)) {
    std::abort();
  }
  return 0;
}
