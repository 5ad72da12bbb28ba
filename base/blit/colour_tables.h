#pragma once
// The tables the blitter derives from a palette (768 bytes r, g, b): index to 16-bit colour, and
// the pairwise averages used by smoothing.

#include <cstdint>
#include <span>

namespace blit {

enum class Layout16 { Rgb555, Rgb565 };

inline constexpr uint16_t Colour16(unsigned red, unsigned green, unsigned blue, Layout16 layout) {
  return layout == Layout16::Rgb565
             ? static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3))
             : static_cast<uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
}

// 256 entries.
void BuildColourTable(std::span<const uint8_t, 768> palette, Layout16 layout, std::span<uint16_t, 256> colours);

// Entry i * 256 + j: the 16-bit colour of the average of entries i and j, each component
// ((a & 0xFE) + (b & 0xFE)) / 2.
void BuildSmoothingTable16(std::span<const uint8_t, 768> palette, Layout16 layout,
                           std::span<uint16_t, 65536> pairs);

// Entry i * 256 + j: the palette index nearest to the average of entries i and j (components
// (a + b) >> 1, squared distance), the first in order of red (ties by index) winning ties;
// entry i * 256 + i is i.
void BuildSmoothingTable8(std::span<const uint8_t, 768> palette, std::span<uint8_t, 65536> pairs);

}  // namespace blit
