#pragma once
// Palette chunks: commands that rewrite the 256 entries relative to the previous palette, and
// the 16-bit colour tables derived from a palette.

#include <cstdint>
#include <span>

namespace quarn {

// 6-bit component to 8 bits: (v << 2) | (v >> 4). Only the low 6 bits of v count.
inline constexpr uint8_t Expand6(uint8_t v) {
  v &= 63;
  return static_cast<uint8_t>(v << 2 | v >> 4);
}

// Applies the commands of one palette chunk (the bytes after its length byte) to `palette`
// (256 x r, g, b). Copies read the palette as it was before the chunk. Commands stop at 256
// entries or at the end of `commands`; runs are clipped at entry 255.
void ApplyPaletteCommands(std::span<const uint8_t> commands, uint8_t* palette);

enum class ColourLayout { Rgb555, Rgb565 };

void BuildColourTable(const uint8_t* palette, ColourLayout layout, uint16_t* table);

}  // namespace quarn
