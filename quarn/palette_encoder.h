#pragma once
// Palette chunks for the writer: 8-bit palettes rounded to the 6-bit components the format
// stores, and the cheapest mix of keep, copy and new-colour commands from one palette to the
// next.

#include <cstdint>
#include <vector>

#include "vocabulary/palette.h"

namespace quarn {

// Palettes here hold the stored 6-bit components (0-63): base::Palette::Rounded6() makes them
// from 8-bit colours, Expanded6() turns them back as the player does.

// The whole palette chunk (length byte, commands, zero padding to a multiple of 4) turning
// `previous` into `next`; empty when they are equal.
std::vector<uint8_t> EncodePaletteChunk(const base::Palette& previous, const base::Palette& next);

}  // namespace quarn
