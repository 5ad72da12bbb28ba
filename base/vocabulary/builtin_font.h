#pragma once
// The glyphs of the built-in font of the player and the status window (generated into
// builtin_font.cpp by scripts/make_builtin_font.py): 8 x 16 pixels, codes 32 to 175 of code
// page 437, 16 rows of one byte per glyph, bit 7 the leftmost pixel.

#include <array>
#include <cstdint>

namespace base {

inline constexpr int kBuiltinFontWidth = 8;
inline constexpr int kBuiltinFontHeight = 16;
inline constexpr int kBuiltinFontFirst = 32;
inline constexpr int kBuiltinFontLast = 175;

extern const std::array<uint8_t, (kBuiltinFontLast - kBuiltinFontFirst + 1) * kBuiltinFontHeight>
    kBuiltinFontGlyphs;

}  // namespace base
