// The TEXT commands and BITMAPTEXT run as small scripts on a headless 320 x 200 screen; the
// pictures are compared pixel for pixel with the built-in font's own glyph table or with small
// fonts cut from bitmaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine_helpers.h"
#include "player/bitmaps.h"
#include "vocabulary/builtin_font.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {
namespace {

using base::kBuiltinFontFirst;
using base::kBuiltinFontGlyphs;
using base::kBuiltinFontHeight;
using base::kBuiltinFontLast;
using base::kBuiltinFontWidth;

using testing::CommandErrorText;
using testing::RunResult;
using testing::ScriptRunner;

// Rows of a rectangle of a surface, one character per pixel: '.' for 0, digits and letters
// for 1-35, '?' above.
std::vector<std::string> Picture(const base::Surface& surface, int x, int y, int width, int height) {
  std::vector<std::string> rows;
  for (int r = y; r < y + height; ++r) {
    std::string row;
    for (int c = x; c < x + width; ++c) {
      const uint8_t p = surface.At(c, r);
      // Each pixel value becomes one character, so 12 shows as 'c' and 35 as 'z', which keeps
      // failure messages readable.
      row += p == 0 ? '.' : p < 10 ? static_cast<char>('0' + p) : p < 36 ? static_cast<char>('a' + p - 10) : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// What the built-in font shows for `text`: set pixels `colour`, clear ones `back`, or the
// pixels of `under` (a character per pixel) where a colour is -1.
std::vector<std::string> BuiltinText(std::string_view text, int colour, int back, char under = '.') {
  std::vector<std::string> rows(kBuiltinFontHeight);
  auto pixel = [&](int value) {
    return value < 0 ? under : value == 0 ? '.' : static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
  };
  for (char c : text) {
    const auto code = static_cast<uint8_t>(c);
    // Codes outside kBuiltinFontFirst to kBuiltinFontLast draw glyph 0. All other codes index the
    // table from kBuiltinFontFirst.
    const int glyph = code >= kBuiltinFontFirst && code <= kBuiltinFontLast ? code - kBuiltinFontFirst : 0;
    for (int r = 0; r < kBuiltinFontHeight; ++r) {
      // Each glyph takes kBuiltinFontHeight bytes, one per row, and bit 0x80 is the leftmost of
      // the row's 8 pixels.
      const uint8_t bits = kBuiltinFontGlyphs[static_cast<size_t>(glyph * kBuiltinFontHeight + r)];
      for (int i = 0; i < 8; ++i) rows[static_cast<size_t>(r)] += pixel((bits & (0x80 >> i)) != 0 ? colour : back);
    }
  }
  return rows;
}

std::vector<std::string> Blank(int width, int height, char fill = '.') {
  return std::vector<std::string>(static_cast<size_t>(height), std::string(static_cast<size_t>(width), fill));
}

class TextCommands : public ::testing::Test {
 protected:
  // SCREENGRAPHICS sets R to 1 when the window opens. SetUp calls this, so every test starts with
  // a 320 x 200 window.
  void OpenWindow() { ASSERT_EQ(Run("SCREENGRAPHICS R 320 200").Var("R"), "1"); }

  void SetUp() override { OpenWindow(); }

  RunResult Run(std::string_view script) {
    RunResult result = runner_.Run(script);
    EXPECT_EQ(result.error, "") << script;
    return result;
  }
  base::Surface& Buffer() { return Screen::Of(runner_.In()).Buffer(); }
  TextState& Text() { return TextState::Of(runner_.In()); }
  // A bitmap in slot 9000 drawn from rows of '#' (1) and '.' (0).
  void MakeBitmap(const std::vector<std::string>& rows) {
    // The tests take the first allocation in a new runner to land in slot 9000, which the scripts
    // below name directly.
    const int number = BitmapTable::Of(runner_.In()).Allocate(static_cast<int>(rows[0].size()),
                                                              static_cast<int>(rows.size()));
    ASSERT_EQ(number, 9000);
    Bitmap& bitmap = *BitmapTable::Of(runner_.In()).Find(number);
    for (int y = 0; y < bitmap.height; ++y) {
      for (int x = 0; x < bitmap.width; ++x) bitmap.pixels.Row(y)[x] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
    }
  }
  std::string Printed() const { return printed_; }
  void CapturePrinting() {
    // Text bound for the printer is appended to printed_. The callback holds this, so it is valid
    // only while the fixture lives.
    Text().SetPrintOutput([this](std::string_view text) { printed_.append(text); });
  }

  ScriptRunner runner_;
  std::string printed_;
};

TEST_F(TextCommands, TextIsCutAtTheRightEdgeAndTheLineBreakGoesToTheLeftMargin) {
  // From x 300 the 20 columns left fit A at 300 and B at 308. C would need 316 to 323, so it and
  // the rest are cut and the last 4 columns stay 0. The line break still moves the cursor to 0,
  // 16.
  RunResult result = Run("TEXTBACKCOLOR 5\nTEXTSETXY 300 0\nTEXT \"ABCDEF\"\nTEXTX X\nTEXTY Y");
  EXPECT_EQ(Picture(Buffer(), 300, 0, 20, 16), [] {
    auto rows = BuiltinText("AB", 7, 5);
    for (auto& row : rows) row += "....";
    return rows;
  }());
  EXPECT_EQ(result.Var("X"), "0");
  EXPECT_EQ(result.Var("Y"), "16");
}

TEST_F(TextCommands, ColourModes) {
  struct Case {
    std::string_view script;
    int colour, back;  // -1: the pixel underneath (9) shows
  };
  // A back colour equal to the transparent colour lets the 9 underneath show. 128 is the default
  // transparent colour, so TEXTCOLOR 128 makes the letters transparent. 259 is 256 + 3 and 261 is
  // 256 + 5.
  const Case cases[] = {
      {"TEXTCOLOR 3\nTEXTBACKCOLOR 5", 3, 5},
      {"TEXTCOLOR 3\nTEXTBACKCOLOR 200\nTEXTTRANSCOLOR 200", 3, -1},
      {"TEXTCOLOR 128\nTEXTBACKCOLOR 5", -1, 5},  // only the background around the letters
      {"TEXTCOLOR 259\nTEXTBACKCOLOR 261", 3, 5},  // the low byte counts
  };
  for (const Case& c : cases) {
    Buffer().Fill(Buffer().Bounds(), 9);
    Text().ResetForWindow(0, 0);
    Run(std::string(c.script) + "\nTEXTNOCR \"Hg\"");
    EXPECT_EQ(Picture(Buffer(), 0, 0, 16, 16), BuiltinText("Hg", c.colour, c.back, '9')) << c.script;
    // TEXTNOCR adds no line break, and nothing is drawn past the two 8-pixel cells, so column 16
    // keeps the fill.
    EXPECT_EQ(Picture(Buffer(), 16, 0, 1, 16), Blank(1, 16, '9'));
  }
}

TEST_F(TextCommands, CharactersOutsideTheFontShowGlyphZero) {
  Text().TextOut(runner_.In(), "\xC8\xAA");
  EXPECT_EQ(Picture(Buffer(), 0, 0, 8, 16), Blank(8, 16));  // 200: the space
  // 170 is covered: glyph 138 of the table.
  std::vector<std::string> expected(16);
  for (int r = 0; r < 16; ++r) {
    for (int i = 0; i < 8; ++i) expected[static_cast<size_t>(r)] += (kBuiltinFontGlyphs[138 * 16 + r] & (0x80 >> i)) ? '7' : '.';
  }
  EXPECT_EQ(Picture(Buffer(), 8, 0, 8, 16), expected);
}

TEST_F(TextCommands, BackspaceErasesTheCellToTheLeft) {
  struct Case {
    int startX;
    int erasedX;
  };
  // A backspace steps back one 8-pixel cell but never past x 0: 20 goes to 12, while 5 and 0 both
  // go to 0. The cell at the new cursor is filled with back colour 4, and the text after the
  // backspace is not drawn.
  for (const Case c : {Case{20, 12}, Case{5, 0}, Case{0, 0}}) {
    Buffer().Fill(Buffer().Bounds(), 9);
    Text().ResetForWindow(0, 0);
    Text().SetBackColour(4);
    Text().MoveCursor(c.startX, 10);
    Text().TextOut(runner_.In(), "\bignored");
    EXPECT_EQ(Text().CursorX(), c.erasedX);
    EXPECT_EQ(Text().CursorY(), 10);
    EXPECT_EQ(Picture(Buffer(), c.erasedX, 10, 8, 16), Blank(8, 16, '4')) << c.startX;
    EXPECT_EQ(Picture(Buffer(), c.erasedX + 8, 10, 1, 16), Blank(1, 16, '9'));
  }
}

TEST_F(TextCommands, LineFeedNeedsRoomForAWholeLine) {
  struct Case {
    int y;
    int after;
  };
  // A line feed moves down 16 only if a whole line still fits below the new row. From 168 the next
  // line spans 184 to 199. From 169 it would reach 200, so the cursor stays at 40, 169.
  for (const Case c : {Case{0, 16}, Case{168, 184}, Case{169, 169}, Case{190, 190}}) {
    Text().MoveCursor(40, c.y);
    Text().TextOut(runner_.In(), "\nrest ignored");
    EXPECT_EQ(Text().CursorX(), c.y == c.after ? 40 : 0);
    EXPECT_EQ(Text().CursorY(), c.after);
  }
}

TEST_F(TextCommands, TextNearOrPastAnEdgeIsClipped) {
  // At the bottom only the rows on the screen are drawn; right of or outside the screen
  // nothing is, and the cursor does not move.
  Run("TEXTBACKCOLOR 2\nTEXTSETXY 0 190\nTEXTNOCR \"A\"");
  EXPECT_EQ(Picture(Buffer(), 0, 190, 8, 10), [] {
    auto rows = BuiltinText("A", 7, 2);
    rows.resize(10);
    return rows;
  }());
  struct Case {
    int x, y;
    int afterX;
  };
  // A cell that would cross the right edge, or that starts at or past x 320, draws nothing and
  // leaves the cursor. A cell starting left of 0, at y 200 or above the top also draws nothing,
  // yet the cursor moves 8. At 2147483647 the cursor stays put.
  for (const Case c : {Case{315, 0, 315}, Case{320, 0, 320}, Case{400, 50, 400}, Case{-4, 50, 4},
                       Case{0, 200, 8}, Case{0, -3, 8}, Case{2147483647, 0, 2147483647}}) {
    Buffer().Fill(Buffer().Bounds(), 0);
    Text().MoveCursor(c.x, c.y);
    Text().TextOut(runner_.In(), "A");
    EXPECT_EQ(Text().CursorX(), c.afterX) << c.x << "," << c.y;
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) drawn += Buffer().At(x, y) != 0;
    }
    EXPECT_EQ(drawn, 0) << c.x << "," << c.y;
  }
}

TEST_F(TextCommands, CursorIsRelativeToTheDrawingOrigin) {
  // With the origin at 50, 20, TEXTSETXY 1 2 puts the cursor at screen 51, 22, while TEXTX and
  // TEXTY report 1 and 2. CursorX and CursorY read screen coordinates, so after TEXT's line break
  // CursorY is 22 + 16 = 38.
  Screen::Of(runner_.In()).SetOrigin(50, 20);
  RunResult result = Run("TEXTSETXY 1 2\nTEXTX X\nTEXTY Y\nTEXTNOCR \"A\"\nTEXTX X2\nTEXT 1\nTEXTX X3");
  EXPECT_EQ(Text().CursorY(), 38);
  EXPECT_EQ(result.Var("X"), "1");
  EXPECT_EQ(result.Var("Y"), "2");
  EXPECT_EQ(result.Var("X2"), "9");
  EXPECT_EQ(result.Var("X3"), "0");  // the line break returns to the origin
  EXPECT_EQ(Picture(Buffer(), 51, 22, 8, 16), BuiltinText("A", 7, 0));
}

TEST_F(TextCommands, NewWindowsResetTheColoursAndKeepTheFont) {
  MakeBitmap({"##", "##"});
  // A new SCREENGRAPHICS window and SCREENTEXT both reset the colours to 7, 0 and 128 and the
  // cursor to 0, 0. The 2-pixel font cut from bitmap 9000 stays current.
  for (std::string_view again : {"SCREENGRAPHICS R 320 200", "SCREENTEXT"}) {
    Run("TEXTCOLOR 1\nTEXTBACKCOLOR 2\nTEXTTRANSCOLOR 3\nTEXTSETXY 30 40\nTEXTFONTFROMBITMAP 9000 2 2 65 66\n" +
        std::string(again));
    EXPECT_EQ(Text().Colour(), 7) << again;
    EXPECT_EQ(Text().BackColour(), 0);
    EXPECT_EQ(Text().TransparentColour(), 128);
    EXPECT_EQ(Text().CursorX(), 0);
    EXPECT_EQ(Text().CursorY(), 0);
    EXPECT_EQ(Text().CurrentFont().Width(), 2);
  }
  // The origin moves the cursor with it.
  OpenWindow();
  // After the origin moves, the cursor sits at screen 50, 20 while TEXTX and TEXTY read 0.
  RunResult result = Run("SCREENADJUSTXY 50 20\nTEXTX X\nTEXTY Y");
  EXPECT_EQ(result.Var("X"), "0");
  EXPECT_EQ(result.Var("Y"), "0");
  EXPECT_EQ(Text().CursorX(), 50);
  EXPECT_EQ(Text().CursorY(), 20);
}

TEST_F(TextCommands, FontFromBitmap) {
  // 4 pixels wide, cells of 2 x 2 for the characters 65-68: two rows of two cells.
  MakeBitmap({
      "#..#",
      "#.##",
      "##..",
      ".#.#",
  });
  // Cells are taken left to right, then top to bottom: A and B from the top two rows, C and D from
  // the bottom. Z lies outside 65 to 68 and is drawn with A's cell. Five 2-pixel cells leave the
  // cursor at 10, and only 2 rows are touched.
  Run("TEXTCOLOR 1\nTEXTBACKCOLOR 2\nTEXTFONTFROMBITMAP 9000 2 2 65 68\nTEXTNOCR \"ABCDZ\"");
  EXPECT_EQ(Picture(Buffer(), 0, 0, 11, 3), (std::vector<std::string>{
                                                "1221112212.",
                                                "1211212112.",
                                                "...........",
                                            }));
  EXPECT_EQ(Text().CursorX(), 10);
  // Bitmap 0 brings the built-in font back; the four sizes may be of any kind.
  Run("TEXTFONTFROMBITMAP 0 \"a\" b 1 2\nTEXTNOCR \"A\"");
  EXPECT_EQ(Picture(Buffer(), 10, 0, 8, 16), BuiltinText("A", 1, 2));
}

TEST_F(TextCommands, FontsWithoutCellsDrawNothing) {
  MakeBitmap({"##", "##"});
  // Zero, negative or 100000-pixel cells give a font with no cells. The text with back colour 3,
  // the backspace and BITMAPTEXT must then leave every pixel at 0.
  for (std::string_view sizes : {"0 8", "8 0", "-8 8", "8 -2", "100000 8"}) {
    Buffer().Fill(Buffer().Bounds(), 0);
    Text().MoveCursor(40, 40);
    Run("TEXTBACKCOLOR 3\nTEXTFONTFROMBITMAP 9000 " + std::string(sizes) + " 65 90\nTEXTNOCR \"AB\"");
    Text().TextOut(runner_.In(), "\b");
    Run("BITMAPTEXT 9000 0 0 \"A\"");
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) drawn += Buffer().At(x, y) != 0;
    }
    EXPECT_EQ(drawn, 0) << sizes;
  }
}

TEST_F(TextCommands, BitmapTextIsClippedToTheBitmap) {
  MakeBitmap({"#...", "....", "....", "...."});
  // At 3, 3 only the top-left pixel of the first A lies inside the 4 x 4 bitmap, so it gets colour
  // 1. The second A at 5, 3 is wholly outside. At -1, -1 only A's clear bottom-right pixel lands
  // on 0, 0, as colour 2.
  Run("TEXTCOLOR 1\nTEXTBACKCOLOR 2\nTEXTFONTFROMBITMAP 9000 2 2 65 65\nBITMAPTEXT 9000 3 3 \"AA\"\n"
      "BITMAPTEXT 9000 -1 -1 \"A\"");
  const Bitmap& bitmap = *BitmapTable::Of(runner_.In()).Find(9000);
  // The font was cut before the bitmap changed: A is "#." / "..".
  EXPECT_EQ(Picture(bitmap.pixels, 0, 0, 4, 4), (std::vector<std::string>{
                                                    "2...",
                                                    "....",
                                                    "....",
                                                    "...1",
                                                }));
}

TEST_F(TextCommands, TextBlocks) {
  CapturePrinting();
  struct Case {
    std::string_view script;
    std::string_view printed;
    std::string_view r;  // R after the run
  };
  // In the first case %N% becomes 42 and the unset %M% becomes nothing. Lines keep their spaces
  // and #, and an indented, lowercase textend still closes the block, so VARSET R 1 runs.
  const Case cases[] = {
      {"VARSET N 42\nTEXTBEGIN\nN=%N%, %M%.\n  indented # kept\n textend\nVARSET R 1",
       "N=42, .\r\n  indented # kept\r\n", "1"},
      // Without TEXTEND the block runs to the end and ends the script.
      {"VARSET R 1\nTEXTBEGIN\nhello\nVARSET R 2", "hello\r\nVARSET R 2\r\n", "1"},
      // A TEXTBEGIN after IF or ";" has no lines of its own.
      {"IF 1 = 1 TEXTBEGIN\nVARSET R 3", "", "3"},
      {"VARSET R 4 ; TEXTBEGIN\nVARSET R 5", "", "5"},
      {"TEXT \"Hello\"\nTEXTNOCR \"A\"\nTEXTNOCR B\nVARSET R 6", "Hello\r\nA", "6"},
  };
  for (const Case& c : cases) {
    printed_.clear();
    // The runner keeps its variables between runs, so R is cleared to show whether each case
    // reached its own VARSET.
    runner_.In().Variables().Set("R", "");
    RunResult result = Run(c.script);
    EXPECT_EQ(Printed(), c.printed) << c.script;
    EXPECT_EQ(result.Var("R"), c.r) << c.script;
  }
  // While printing nothing is drawn.
  int drawn = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) drawn += Buffer().At(x, y) != 0;
  }
  EXPECT_EQ(drawn, 0);
}

TEST_F(TextCommands, TextBlockOnTheScreen) {
  // Each block line is drawn at the left margin below the one before, so two lines of 16 rows
  // leave the cursor at y 32.
  Run("VARSET N 7\nTEXTBEGIN\n%N%\nX\nTEXTEND");
  EXPECT_EQ(Picture(Buffer(), 0, 0, 8, 32), [] {
    auto rows = BuiltinText("7", 7, 0);
    auto second = BuiltinText("X", 7, 0);
    rows.insert(rows.end(), second.begin(), second.end());
    return rows;
  }());
  EXPECT_EQ(Text().CursorY(), 32);
}

TEST(TextCommandErrors, Messages) {
  const std::string noWindow =
      " A window hasn't been created yet (use ScreenGraphics first).\r\n  In script file: test.ss  At line number: 1.\r\n";
  struct Case {
    std::string_view script;
    bool window;
    std::string expected;
  };
  // TEXTFONTFROMBITMAP needs all five values even for bitmap 0, and BITMAPTEXT treats an empty
  // string as a missing parameter.
  const Case cases[] = {
      {"TEXT \"A\"", false, noWindow},
      {"TEXTNOCR \"A\"", false, noWindow},
      {"TEXTBEGIN\nTEXTEND", false, noWindow},
      {"TEXT", true, CommandErrorText("  Needed a parameter in command:\r\n    ", "TEXT ", 1)},
      {"TEXTCOLOR \"x\"", true, CommandErrorText("  Needed a number in command:\r\n    ", "TEXTCOLOR \"x\"", 1)},
      {"TEXTX \"x\"", true, CommandErrorText("  Needed a variable in command:\r\n    ", "TEXTX \"x\"", 1)},
      {"TEXTFONTFROMBITMAP 0 1 2 3", true,
       CommandErrorText("  Needed a parameter in command:\r\n    ", "TEXTFONTFROMBITMAP 0 1 2 3", 1)},
      {"TEXTFONTFROMBITMAP 9000 8 8 65 \"x\"", true,
       CommandErrorText("  Needed a number in command:\r\n    ", "TEXTFONTFROMBITMAP 9000 8 8 65 \"x\"", 1)},
      {"TEXTFONTFROMBITMAP 9001 8 8 65 80", true,
       CommandErrorText("  Bad frame parameter:\r\n    ", "TEXTFONTFROMBITMAP 9001 8 8 65 80", 1)},
      {"BITMAPTEXT 9000 0 0 \"\"", true,
       CommandErrorText("  Needed a parameter in command:\r\n    ", "BITMAPTEXT 9000 0 0 \"\"", 1)},
      {"BITMAPTEXT 9001 0 0 \"A\"", true,
       CommandErrorText("  Bad frame parameter:\r\n    ", "BITMAPTEXT 9001 0 0 \"A\"", 1)},
  };
  for (const Case& c : cases) {
    ScriptRunner runner;
    ASSERT_EQ(BitmapTable::Of(runner.In()).Allocate(8, 8), 9000);
    if (c.window) {
      ASSERT_TRUE(Screen::Of(runner.In()).CreateWindow(64, 64));
    }
    EXPECT_EQ(runner.Run(c.script).error, c.expected) << c.script;
  }
}

}  // namespace
}  // namespace player
