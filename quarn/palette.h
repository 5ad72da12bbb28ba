#pragma once
// Palette chunks: commands that rewrite the 256 entries relative to the previous palette, and
// the 16-bit colour tables derived from a palette.

#include <cstdint>
#include <span>

#include "vocabulary/palette.h"

namespace quarn {

using base::Expand6;
using base::Round6;

// Applies the commands of one palette chunk (the bytes after its length byte) to `palette`
// (256 x r, g, b). Copies read the palette as it was before the chunk. Commands stop at 256
// entries or at the end of `commands`; runs are clipped at entry 255.
void ApplyPaletteCommands(std::span<const uint8_t> commands, uint8_t* palette);

enum class ColourLayout { Rgb555, Rgb565 };

void BuildColourTable(const uint8_t* palette, ColourLayout layout, uint16_t* table);

}  // namespace quarn
