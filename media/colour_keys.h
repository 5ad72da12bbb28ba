#pragma once
// Colours as the palette work counts and compares them: the 18-bit key of 6 bits per channel,
// the shared table of squared 6-bit differences, and the 20 fixed system colours.

#include <array>
#include <cstdint>
#include <span>

#include "vocabulary/palette.h"

namespace media {

inline constexpr uint32_t kColourKeys = 1u << 18;

// red6 x 4096 + green6 x 64 + blue6 from 8-bit components.
inline constexpr uint32_t ColourKey(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t{red} >> 2 << 12 | uint32_t{green} >> 2 << 6 | uint32_t{blue} >> 2;
}
inline constexpr uint32_t KeyRed(uint32_t key) { return key >> 12; }
inline constexpr uint32_t KeyGreen(uint32_t key) { return (key >> 6) & 63; }
inline constexpr uint32_t KeyBlue(uint32_t key) { return key & 63; }

// Entry a x 64 + b is (a - b)^2 for 6-bit a and b. Built once, on first use, by whichever
// thread asks first; read-only afterwards, so every input shares it.
std::span<const uint16_t, 4096> SquaredDifferences();

// The fixed colours of entries 0-9 (the first ten) and 246-255 (the last ten).
std::span<const base::Rgb, 20> SystemColours();
// The system colour an entry holds, for entries 0-9 and 246-255.
base::Rgb SystemColourOf(uint32_t entry);
// Writes the 20 system colours into their entries of a 768-byte palette.
void WriteSystemColours(std::span<uint8_t, 768> palette);

}  // namespace media
