#pragma once
// Palette chunks for the writer: 8-bit palettes rounded to the 6-bit components the format
// stores, and the cheapest mix of keep, copy and new-colour commands from one palette to the
// next.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quarn {

// 256 entries of red, green, blue, each 0-63.
using Palette6 = std::array<uint8_t, 768>;

// The 6-bit value whose expansion back to 8 bits is nearest to `v` (ties to the lower one), so
// that a palette of expanded values survives a round trip unchanged.
uint8_t Round6(uint8_t v);
Palette6 RoundPalette(std::span<const uint8_t, 768> palette8);
// Each component expanded as the player does.
std::array<uint8_t, 768> ExpandPalette(const Palette6& palette);

// The whole palette chunk (length byte, commands, zero padding to a multiple of 4) turning
// `previous` into `next`; empty when they are equal.
std::vector<uint8_t> EncodePaletteChunk(const Palette6& previous, const Palette6& next);

}  // namespace quarn
