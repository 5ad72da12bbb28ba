/*
 * Converts palette bytes between full 8-bit values and 6-bit codes: Round6 finds the 6-bit code
 * whose Expand6 value lies nearest a byte, Rounded6 maps every byte of a palette through a
 * 256-entry table of those answers built once, and Expanded6 widens each byte with Expand6.
 */
#include "vocabulary/palette.h"

#include <algorithm>
#include <cstdlib>

namespace base {

uint8_t Round6(uint8_t v) {
  uint8_t best = 0;
  int bestError = 256;
  for (int c = 0; c < 64; ++c) {
    const int error = std::abs(int{Expand6(static_cast<uint8_t>(c))} - int{v});
    // Strict less-than keeps the lowest code when two codes are equally near.
    if (error < bestError) {
      bestError = error;
      best = static_cast<uint8_t>(c);
    }
  }
  return best;
}

Palette::Palette(std::span<const uint8_t, kBytes> bytes) { std::copy(bytes.begin(), bytes.end(), bytes_.begin()); }

Palette Palette::Rounded6() const {
  static const auto kTable = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = Round6(static_cast<uint8_t>(v));
    return table;
  }();
  Palette out;
  for (size_t i = 0; i < kBytes; ++i) out.bytes_[i] = kTable[bytes_[i]];
  return out;
}

Palette Palette::Expanded6() const {
  Palette out;
  for (size_t i = 0; i < kBytes; ++i) out.bytes_[i] = Expand6(bytes_[i]);
  return out;
}

}  // namespace base
