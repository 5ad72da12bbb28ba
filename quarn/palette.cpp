/*
 * Rewrites a 256-entry r, g, b palette from chunk commands whose top bits pick the kind (1x keep,
 * 01 copy, 00 new colour), and packs a palette into 16-bit pixels in 5-5-5 or 5-6-5 layout.
 */
#include "quarn/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quarn {

void ApplyPaletteCommands(std::span<const uint8_t> commands, uint8_t* palette) {
  const base::Palette previous(std::span<const uint8_t, base::Palette::kBytes>(palette, base::Palette::kBytes));
  size_t n = 0;
  size_t at = 0;
  while (n < 256 && at < commands.size()) {
    const uint8_t c = commands[at++];
    if (c >= 0x80) {
      // A keep only advances n; the clip stops n from passing 256.
      n += std::min<size_t>((c & 0x7Fu) + 1, 256 - n);  // keep: already in place
    } else if (c >= 0x40) {
      if (at >= commands.size()) break;
      const size_t source = commands[at++];
      const size_t count = std::min<size_t>((c & 0x3Fu) + 1, 256 - n);
      // Example: c = 0x43 with source 254 covers 4 entries but copies only 2, and n still advances
      // by 4.
      const size_t copied = std::min(count, 256 - source);  // entries past 255 keep their colour
      std::memcpy(palette + 3 * n, previous.Bytes().data() + 3 * source, 3 * copied);
      n += count;
    } else {
      // A new colour needs two more bytes; a truncated one is dropped.
      if (commands.size() - at < 2) break;
      palette[3 * n] = Expand6(c);
      palette[3 * n + 1] = Expand6(commands[at]);
      palette[3 * n + 2] = Expand6(commands[at + 1]);
      at += 2;
      ++n;
    }
  }
}

void BuildColourTable(const uint8_t* palette, ColourLayout layout, uint16_t* table) {
  for (int i = 0; i < 256; ++i) {
    const unsigned r = palette[3 * i];
    const unsigned g = palette[3 * i + 1];
    const unsigned b = palette[3 * i + 2];
    // White (255, 255, 255) gives 0xFFFF in 5-6-5 and 0x7FFF in 5-5-5; green keeps 6 bits only in
    // 5-6-5.
    table[i] = static_cast<uint16_t>(layout == ColourLayout::Rgb565
                                         ? (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)
                                         : (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  }
}

}  // namespace quarn
