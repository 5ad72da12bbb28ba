// The demo's music: four bars of our own tune played by a few simple synthesised voices.
#pragma once

#include <cstdint>
#include <vector>

namespace demo {

constexpr int kSampleRate = 22050;

// Mono 16-bit samples lasting `seconds`; the four bars repeat to fill it.
std::vector<int16_t> Music(double seconds);

}  // namespace demo
