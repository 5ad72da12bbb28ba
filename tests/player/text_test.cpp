// Fonts and glyph drawing: the built-in font's coverage, fonts cut from bitmaps (also from
// bitmaps too small for them), the three colour modes and clipping at every edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vocabulary/builtin_font.h"
#include "player/text.h"
#include "vocabulary/surface.h"

namespace player {
namespace {

using base::kBuiltinFontFirst;
using base::kBuiltinFontGlyphs;
using base::kBuiltinFontHeight;
using base::kBuiltinFontLast;
using base::kBuiltinFontWidth;

std::vector<uint8_t> GlyphBytes(const Font& font, uint8_t code) {
  auto glyph = font.Glyph(code);
  return {glyph.begin(), glyph.end()};
}

std::vector<uint8_t> BuiltinGlyph(int number) {
  auto begin = kBuiltinFontGlyphs.begin() + number * kBuiltinFontHeight;
  return {begin, begin + kBuiltinFontHeight};
}

// Rows of a surface as text, one character per pixel ('.' for 0, else the digit or letter).
std::vector<std::string> Picture(const base::Surface& surface) {
  std::vector<std::string> rows;
  for (int y = 0; y < surface.Height(); ++y) {
    std::string row;
    for (int x = 0; x < surface.Width(); ++x) {
      const uint8_t p = surface.At(x, y);
      row += p == 0 ? '.' : p < 10 ? static_cast<char>('0' + p) : static_cast<char>('a' + p - 10);
    }
    rows.push_back(row);
  }
  return rows;
}

// A bitmap drawn from rows of '#' (set) and '.' (clear).
base::Surface Bitmap(const std::vector<std::string>& rows) {
  base::Surface surface(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) surface.Row(y)[x] = rows[y][x] == '#' ? 1 : 0;
  }
  return surface;
}

TEST(BuiltinFont, CoversCodes32To175AndShowsTheSpaceElsewhere) {
  const Font& font = Font::BuiltIn();
  EXPECT_EQ(font.Width(), 8);
  EXPECT_EQ(font.Height(), 16);
  EXPECT_EQ(GlyphBytes(font, 200), BuiltinGlyph(0));
  EXPECT_EQ(GlyphBytes(font, 10), BuiltinGlyph(0));
  EXPECT_EQ(BuiltinGlyph(0), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(GlyphBytes(font, 170), BuiltinGlyph(138));
  EXPECT_NE(GlyphBytes(font, 170), GlyphBytes(font, 171));
  // Every covered character but the space has pixels.
  for (int code = 33; code <= 175; ++code) {
    EXPECT_NE(GlyphBytes(font, static_cast<uint8_t>(code)), BuiltinGlyph(0)) << code;
  }
}

TEST(FontFromBitmap, ReadsCellsRowByRow) {
  // 64 pixels wide, 8 x 8 cells, characters 65-80: two rows of eight cells. Cell k has one
  // pixel set at (k % 8, k / 8) of the cell.
  base::Surface bitmap(64, 16);
  for (int k = 0; k < 16; ++k) {
    const int left = (k % 8) * 8;
    const int top = (k / 8) * 8;
    bitmap.Row(top + k / 8)[left + k % 8] = 5;
  }
  const Font font = Font::FromSurface(bitmap, 8, 8, 65, 80);
  ASSERT_FALSE(font.DrawsNothing());
  for (int k = 0; k < 16; ++k) {
    std::vector<uint8_t> expected(8, 0);
    expected[k / 8] = static_cast<uint8_t>(0x80u >> (k % 8));
    EXPECT_EQ(GlyphBytes(font, static_cast<uint8_t>(65 + k)), expected) << k;
  }
  // Uncovered characters show glyph 0, the first character's.
  EXPECT_EQ(GlyphBytes(font, 64), GlyphBytes(font, 65));
  EXPECT_EQ(GlyphBytes(font, 255), GlyphBytes(font, 65));
}

TEST(FontFromBitmap, WideGlyphsUseSeveralBytesPerRow) {
  const base::Surface bitmap = Bitmap({"#........#"});
  const Font font = Font::FromSurface(bitmap, 10, 1, 0, 0);
  EXPECT_EQ(font.BytesPerRow(), 2);
  EXPECT_EQ(GlyphBytes(font, 0), (std::vector<uint8_t>{0x80, 0x40}));
}

TEST(FontFromBitmap, MissingPixelsOfATooSmallBitmapAreClear) {
  // 3 pixels wide, 2 high; 2 x 2 cells. Cell 0 is (0,0); cell 1 starts at column 2 and crosses
  // the right edge, going on in the next pixel row; cell 2 starts at row 2, below the bitmap.
  const base::Surface bitmap = Bitmap({
      "#.#",
      "##.",
  });
  const Font font = Font::FromSurface(bitmap, 2, 2, 0, 2);
  EXPECT_EQ(GlyphBytes(font, 0), (std::vector<uint8_t>{0x80, 0xC0}));
  // Row 0 of cell 1: pixels (2,0) and (0,1); row 1: (2,1) and past the end.
  EXPECT_EQ(GlyphBytes(font, 1), (std::vector<uint8_t>{0xC0, 0x00}));
  EXPECT_EQ(GlyphBytes(font, 2), (std::vector<uint8_t>{0x00, 0x00}));
  // An empty bitmap gives clear glyphs.
  const Font empty = Font::FromSurface(base::Surface(), 8, 8, 32, 40);
  ASSERT_FALSE(empty.DrawsNothing());
  EXPECT_EQ(GlyphBytes(empty, 33), std::vector<uint8_t>(8, 0));
}

TEST(FontFromBitmap, SizesWithoutCellsDrawNothing) {
  const base::Surface bitmap(16, 16, 1);
  struct Case {
    int width, height, first, last;
  };
  for (const Case c : {Case{0, 8, 32, 40}, Case{8, 0, 32, 40}, Case{-8, 8, 32, 40}, Case{8, -1, 32, 40},
                       Case{8, 8, 40, 32}, Case{100000, 8, 32, 40}, Case{8, 1 << 30, 32, 40}}) {
    const Font font = Font::FromSurface(bitmap, c.width, c.height, c.first, c.last);
    EXPECT_TRUE(font.DrawsNothing()) << c.width << " " << c.height;
    EXPECT_TRUE(font.Glyph('A').empty());
    base::Surface target(4, 4, 3);
    DrawText(target, 0, 0, "AB", font, 1, 2, 128);
    EXPECT_EQ(Picture(target), Picture(base::Surface(4, 4, 3)));
  }
}

TEST(FontFromBitmap, FarRangesKeepOnlyWhatCharactersReach) {
  // A range from far below 0: code 0 is glyph 2^31 - 1, far past the bitmap, so clear. A range
  // reaching far above 255: only the glyphs of codes up to 255 are read.
  const base::Surface bitmap(8, 8, 1);
  const Font font = Font::FromSurface(bitmap, 8, 8, -2147483647, 255);
  ASSERT_FALSE(font.DrawsNothing());
  EXPECT_EQ(GlyphBytes(font, 0), std::vector<uint8_t>(8, 0));
  const Font above = Font::FromSurface(bitmap, 8, 8, 250, 2147483647);
  EXPECT_EQ(GlyphBytes(above, 250), std::vector<uint8_t>(8, 0xFF));
  EXPECT_EQ(GlyphBytes(above, 251), std::vector<uint8_t>(8, 0));
}

// A 3 x 2 glyph "#.#" / ".#." for 'A' drawn on a surface of 9s in each colour mode.
TEST(DrawText, ThreeColourModes) {
  const Font font = Font::FromSurface(Bitmap({"#.#", ".#."}), 3, 2, 'A', 'A');
  struct Case {
    uint8_t colour, back, transparent;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1, 2, 128, {"121", "212"}},  // both
      {1, 2, 2, {"191", "919"}},    // background transparent: letters only
      {1, 2, 1, {"929", "292"}},    // text transparent: background only
      {1, 1, 1, {"919", "191"}},    // both transparent: the text rule wins, background drawn
  };
  for (const Case& c : cases) {
    base::Surface target(3, 2, 9);
    DrawText(target, 0, 0, "A", font, c.colour, c.back, c.transparent);
    EXPECT_EQ(Picture(target), c.expected) << int{c.colour} << int{c.back} << int{c.transparent};
  }
}

TEST(DrawText, ClipsAtEveryEdgeAndNeverWritesOutside) {
  const Font font = Font::FromSurface(Bitmap({"##", "#."}), 2, 2, 'A', 'A');
  struct Case {
    int x, y;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, 0, {"1111", "1212", "...."}},
      {-1, -1, {"212.", "....", "...."}},  // the first column and row are cut off
      {3, 2, {"....", "....", "...1"}},
      {4, 0, {"....", "....", "...."}},    // right of the surface
      {-4, 0, {"....", "....", "...."}},   // left of it
      {0, 3, {"....", "....", "...."}},    // below
      {0, -2, {"....", "....", "...."}},   // above
  };
  for (const Case& c : cases) {
    // The target is a view into a larger buffer whose border must stay untouched.
    base::Surface memory(6, 5, 7);
    base::Surface target = base::Surface::View(memory.Row(1) + 1, 4, 3, memory.Pitch());
    target.Fill(target.Bounds(), 0);
    DrawText(target, c.x, c.y, "AA", font, 1, 2, 128);
    EXPECT_EQ(Picture(target), c.expected) << c.x << "," << c.y;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        if (y == 0 || y == 4 || x == 0 || x == 5) {
          EXPECT_EQ(memory.At(x, y), 7) << x << "," << y;
        }
      }
    }
  }
}

TEST(TextState, ResetKeepsTheFont) {
  TextState state;
  state.SetColour(1);
  state.SetBackColour(2);
  state.SetTransparentColour(3);
  state.SetFont(base::Surface(8, 8, 1), 4, 4, 65, 70);
  state.ResetForWindow(10, 20);
  EXPECT_EQ(state.Colour(), 7);
  EXPECT_EQ(state.BackColour(), 0);
  EXPECT_EQ(state.TransparentColour(), 128);
  EXPECT_EQ(state.CursorX(), 10);
  EXPECT_EQ(state.CursorY(), 20);
  EXPECT_EQ(state.CurrentFont().Width(), 4);
  state.UseBuiltInFont();
  EXPECT_EQ(&state.CurrentFont(), &Font::BuiltIn());
}

}  // namespace
}  // namespace player
