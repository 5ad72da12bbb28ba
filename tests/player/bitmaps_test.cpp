// The BITMAP commands run as scripts; pictures are compared pixel for pixel with small images
// written as text ('.' is 0, digits and letters 1-35).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "player/bitmaps.h"

namespace player {
namespace {

using testing::CommandErrorText;
using testing::ScriptRunner;

// Message prefix expected whenever a command gets a number that names no live bitmap, whether it
// is outside 9000 to 9127 or names a slot that is not allocated, as the error cases below show.
constexpr std::string_view kBadFrame = "  Bad frame parameter:\r\n    ";

// Reverses the mapping in Paint, so 10 prints as 'a' and 35 as 'z'; values of 36 and above have no
// letter and show as '?', so they cannot pass for a smaller value.
char PixelChar(uint8_t value) {
  if (value == 0) return '.';
  if (value < 10) return static_cast<char>('0' + value);
  if (value < 36) return static_cast<char>('a' + value - 10);
  return '?';
}

// Builds one string per row, top row first, so a mismatch with the expected vector prints as a
// readable picture.
std::vector<std::string> Picture(const Bitmap& bitmap) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.pixels.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.pixels.Width(); ++x) row += PixelChar(bitmap.pixels.At(x, y));
    rows.push_back(row);
  }
  return rows;
}

// Fills a bitmap from a picture written as text.
void Paint(Bitmap& bitmap, const std::vector<std::string>& rows) {
  // Walks the bitmap's own size, so the text must have at least Height rows of at least Width
  // characters; extra text is ignored.
  for (int y = 0; y < bitmap.pixels.Height(); ++y) {
    for (int x = 0; x < bitmap.pixels.Width(); ++x) {
      const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // Anything above '9' is read as a lowercase letter counted from 'a' as 10, so 'a' gives 10;
      // uppercase letters are not part of the format.
      bitmap.pixels.Row(y)[x] = c == '.' ? 0 : c <= '9' ? static_cast<uint8_t>(c - '0') : static_cast<uint8_t>(c - 'a' + 10);
    }
  }
}

// Names test cases after their `name` field.
struct CaseName {
  // Test names come from each case's `name`, which here is CamelCase and fits the
  // letters-digits-underscores rule that gtest requires of names.
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    return param.param.name;
  }
};

// A script drawing into bitmap B (9000, cleared to 0 first) and the picture it leaves.
struct DrawCase {
  // Shown as the test's name through CaseName and PrintTo.
  const char* name;
  // Width and height are passed to BITMAPALLOC before the script runs.
  int width;
  int height;
  // Runs after the allocation and a clear to 0, so every pixel the script does not touch reads
  // '.'.
  const char* script;
  // Rows top to bottom, one character per pixel, in the format of PixelChar.
  std::vector<std::string> expected;
};

// gtest prints a parameter with PrintTo when it reports a failure; printing only the name keeps
// the report to one word.
void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.name; }

class BitmapDrawingTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(BitmapDrawingTest, LeavesThePicture) {
  const DrawCase& c = GetParam();
  ScriptRunner runner;
  // The case script is appended after the allocation and clear, so it can use B at once; the first
  // allocation in a fresh runner takes slot 9000.
  const std::string script = "BITMAPALLOC B " + std::to_string(c.width) + " " + std::to_string(c.height) +
                             "\nBITMAPCLEAR B 0\n" + c.script;
  auto result = runner.Run(script);
  // Asserting first stops the test before Find(9000) is dereferenced if the script failed.
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(Picture(*BitmapTable::Of(runner.In()).Find(9000)), c.expected);
}

// As a worked example, BoxPastTheEdgesIsClipped draws the outline from (3,2) to (8,7), so only
// column 3 and row 2 are visible; the box at (-2,-2) of size 3 ends at column 1 and row 1. In
// SetPixelCutsToTheLastColumnAndRow, the colour 260 reads back as 4.
INSTANTIATE_TEST_SUITE_P(
    Figures, BitmapDrawingTest,
    ::testing::Values(
        // A box of size 0 x 0 is its corner; 1 x 1 covers two columns and two rows.
        DrawCase{"BoxOfSizeZero", 5, 3, "BITMAPBOX B 2 1 0 0 7", {".....", "..7..", "....."}},
        DrawCase{"BoxOfSizeOne", 5, 3, "BITMAPBOX B 1 1 1 1 7", {".....", ".77..", ".77.."}},
        DrawCase{"BoxPastTheEdgesIsClipped", 5, 4, "BITMAPBOX B 3 2 5 5 7\nBITMAPBOX B -2 -2 3 3 8",
                 {".8...", "88...", "...77", "...7."}},
        DrawCase{"FilledBoxIsClipped", 5, 4, "BITMAPFILLEDBOX B 3 2 5 5 6\nBITMAPFILLEDBOX B -1 -1 2 2 5",
                 {"5....", ".....", "...66", "...66"}},
        DrawCase{"FilledBoxOfSizeZeroDrawsNothing", 3, 2, "BITMAPFILLEDBOX B 1 1 0 4 6\nBITMAPFILLEDBOX B 1 1 -3 4 6",
                 {"...", "..."}},
        // The line runs from its upper end whichever way it is given.
        DrawCase{"LineRoundsFromTheUpperEnd", 5, 2, "BITMAPLINE B 0 0 4 1 5", {"55...", "..555"}},
        DrawCase{"ReversedLineIsTheSame", 5, 2, "BITMAPLINE B 4 1 0 0 5", {"55...", "..555"}},
        DrawCase{"LineIsClipped", 5, 4, "BITMAPLINE B -2 -2 6 6 3\nBITMAPLINE B 4 -1 4 9 2",
                 {"3...2", ".3..2", "..3.2", "...32"}},
        // Coordinates past the last column or row, and negative ones, address the last one.
        DrawCase{"SetPixelCutsToTheLastColumnAndRow", 4, 3,
                 "BITMAPSETPIXEL B -1 0 1\nBITMAPSETPIXEL B 0 -1 2\nBITMAPSETPIXEL B 99 1 3\nBITMAPSETPIXEL B 1 1 260",
                 {"...1", ".4.3", "2..."}},
        DrawCase{"ClearAndChangeColor", 3, 2, "BITMAPCLEAR B 4\nBITMAPSETPIXEL B 1 1 5\nBITMAPCHANGECOLOR B 4 9",
                 {"999", "959"}}),
    CaseName());

// The coordinates -1 -1 clamp to the last column and row, (2,1), where 200 was set; (0,0) still
// holds the cleared 1.
TEST(BitmapCommandsTest, GetPixelReadsTheClampedPixel) {
  ScriptRunner runner;
  auto result = runner.Run(
      "BITMAPALLOC B 3 2\nBITMAPCLEAR B 1\nBITMAPSETPIXEL B 2 1 200\n"
      "BITMAPGETPIXEL P B -1 -1\nBITMAPGETPIXEL Q B 0 0\nBITMAPWIDTH W B\nBITMAPHEIGHT H B");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.Var("P"), "200");
  EXPECT_EQ(result.Var("Q"), "1");
  EXPECT_EQ(result.Var("W"), "3");
  EXPECT_EQ(result.Var("H"), "2");
}

// ---- bitmap to bitmap ------------------------------------------------------------------------

const std::vector<std::string> kSource = {"123", "456"};
// '.' is 0, so with key 0 only the '1' cells let the source through.
const std::vector<std::string> kMask = {"1.1", ".1."};  // key 0: copy where the mask is set

struct CopyCase {
  const char* name;
  const char* command;  // D: 5 x 4 destination of 'a'; S: kSource; M: kMask
  std::vector<std::string> expected;
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

class BitmapCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(BitmapCopyTest, CopiesIntoTheDestination) {
  ScriptRunner runner;
  // The allocation order gives D 9000, S 9001 and M 9002; the clear to 10 makes D read 'a'
  // everywhere.
  ASSERT_EQ(runner.Run("BITMAPALLOC D 5 4\nBITMAPALLOC S 3 2\nBITMAPALLOC M 3 2\nBITMAPCLEAR D 10").error, "");
  BitmapTable& table = BitmapTable::Of(runner.In());
  // Paints directly through the table; Paint relies on S and M being the 3 x 2 size that kSource
  // and kMask have.
  Paint(*table.Find(9001), kSource);
  Paint(*table.Find(9002), kMask);
  // The command refers to D, S and M, so the variables and bitmaps from the first Run must still
  // be in place for this second Run on the same runner.
  auto result = runner.Run(GetParam().command);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(Picture(*table.Find(9000)), GetParam().expected);
}

// Traced examples: Masked at (0,2) copies the source only where kMask is nonzero, giving "1a3" and
// "a5a". Merged at (2,0) with key 2 meets the source's 2 at (1,0) and takes the second bitmap's
// '.' there, giving "1.3". Transparent with key 5 leaves the 'a' under the 5.
INSTANTIATE_TEST_SUITE_P(
    Copies, BitmapCopyTest,
    ::testing::Values(
        CopyCase{"PasteInside", "BITMAPTOBITMAP D S 1 1", {"aaaaa", "a123a", "a456a", "aaaaa"}},
        CopyCase{"PastePastTheRightEdgeIsCut", "BITMAPTOBITMAP D S 3 3", {"aaaaa", "aaaaa", "aaaaa", "aaa12"}},
        CopyCase{"NegativePositionCopiesNothing", "BITMAPTOBITMAP D S -1 0", {"aaaaa", "aaaaa", "aaaaa", "aaaaa"}},
        CopyCase{"PositionPastTheEdgeCopiesNothing", "BITMAPTOBITMAP D S 5 0", {"aaaaa", "aaaaa", "aaaaa", "aaaaa"}},
        CopyCase{"Transparent", "BITMAPTOBITMAPTRANS D S 0 0 5", {"123aa", "4a6aa", "aaaaa", "aaaaa"}},
        CopyCase{"Masked", "BITMAPTOBITMAPMASK D S M 0 2 0", {"aaaaa", "aaaaa", "1a3aa", "a5aaa"}},
        // Where the source is the key, the second bitmap's pixel is taken.
        CopyCase{"Merged", "BITMAPTOBITMAPMERGE D S M 2 0 2", {"aa1.3", "aa456", "aaaaa", "aaaaa"}},
        CopyCase{"MaskOfAnotherSizeDoesNothing", "BITMAPTOBITMAPMASK D S D 0 0 0", {"aaaaa", "aaaaa", "aaaaa", "aaaaa"}},
        CopyCase{"MergeWithAnotherSizeDoesNothing", "BITMAPTOBITMAPMERGE D S D 0 0 0", {"aaaaa", "aaaaa", "aaaaa", "aaaaa"}},
        // Within one bitmap the source is read as it was before the copy.
        CopyCase{"OntoItself", "BITMAPSETPIXEL D 0 0 1\nBITMAPSETPIXEL D 1 0 2\nBITMAPTOBITMAP D D 1 0",
                 {"112aa", "aaaaa", "aaaaa", "aaaaa"}}),
    CaseName());

// The larger bitmap is the canvas: a small destination is filled from the large source at (x, y),
// a large destination gets the small source pasted at (x, y).
TEST(BitmapCopyTest, TheLargerBitmapIsTheCanvas) {
  ScriptRunner runner;
  ASSERT_EQ(runner.Run("BITMAPALLOC SMALL 10 10\nBITMAPALLOC LARGE 100 100\nBITMAPCLEAR SMALL 0").error, "");
  BitmapTable& table = BitmapTable::Of(runner.In());
  Bitmap& small = *table.Find(9000);
  Bitmap& large = *table.Find(9001);
  for (int y = 0; y < 100; ++y) {
    // Each pixel holds x + 3y truncated to a byte, so a copied pixel shows which source position
    // it came from.
    for (int x = 0; x < 100; ++x) large.pixels.Row(y)[x] = static_cast<uint8_t>(x + 3 * y);
  }
  ASSERT_EQ(runner.Run("BITMAPTOBITMAP SMALL LARGE 50 50").error, "");
  for (int y = 0; y < 10; ++y) {
    // Each small pixel (x,y) must equal the large pixel (50+x, 50+y).
    for (int x = 0; x < 10; ++x) ASSERT_EQ(small.pixels.At(x, y), static_cast<uint8_t>(50 + x + 3 * (50 + y)));
  }
  // Past the source's right edge the filled part narrows; the rest keeps its pixels.
  ASSERT_EQ(runner.Run("BITMAPCLEAR SMALL 0\nBITMAPTOBITMAP SMALL LARGE 96 0").error, "");
  // From 96, only source columns 96 to 99 exist, so small columns 0 to 3 are filled; column 3 is x
  // = 99, y = 0, which gives 99.
  EXPECT_EQ(small.pixels.At(3, 0), 99);
  EXPECT_EQ(small.pixels.At(4, 0), 0);

  // This time the destination is large, so the 10 x 10 source of 7 lands at (50,50) and everything
  // outside that square stays 0.
  ASSERT_EQ(runner.Run("BITMAPCLEAR SMALL 7\nBITMAPCLEAR LARGE 0\nBITMAPTOBITMAP LARGE SMALL 50 50").error, "");
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 50 && x < 60 && y >= 50 && y < 60;
      ASSERT_EQ(large.pixels.At(x, y), inside ? 7 : 0) << x << "," << y;
    }
  }
}

// ---- the table -------------------------------------------------------------------------------

TEST(BitmapTableTest, SlotsRunOutAtTheHundredAndTwentyNinth) {
  ScriptRunner runner;
  std::string script;
  // Every allocation reuses B, so after 128 of them B holds the last slot, 9127.
  for (int i = 0; i < 128; ++i) script += "BITMAPALLOC B 1 1\n";
  // The 129th allocation finds no slot and stores 0; freeing 9040 through F opens one slot, and
  // the next allocation takes it.
  script += "VARSET LAST B\nBITMAPALLOC FULL 1 1\nVARSET F 9040\nBITMAPFREE F\nBITMAPALLOC AGAIN 2 2";
  auto result = runner.Run(script);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.Var("LAST"), "9127");
  EXPECT_EQ(result.Var("FULL"), "0");
  // BITMAPFREE empties the variable it was given.
  EXPECT_EQ(result.Var("F"), "");
  EXPECT_EQ(result.Var("AGAIN"), "9040");
}

// A negative width stores 0 with no error, while a width of 0 still takes slot 9000, and every
// command on that empty bitmap runs without error; GetPixel on it gives 0.
TEST(BitmapTableTest, SizesNegativeEmptyAndTooLarge) {
  ScriptRunner runner;
  auto result = runner.Run(
      "BITMAPALLOC N -1 5\nBITMAPALLOC Z 0 5\nBITMAPWIDTH W Z\nBITMAPHEIGHT H Z\nBITMAPCLEAR Z 3\n"
      "BITMAPSETPIXEL Z 0 0 3\nBITMAPGETPIXEL P Z 0 0\nBITMAPBOX Z 0 0 4 4 3\nBITMAPTOBITMAP Z Z 0 0");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.Var("N"), "0");
  EXPECT_EQ(result.Var("Z"), "9000");
  EXPECT_EQ(result.Var("W"), "0");
  EXPECT_EQ(result.Var("H"), "5");
  EXPECT_EQ(result.Var("P"), "0");

  result = runner.Run("BITMAPALLOC HUGE 100000 100000");
  EXPECT_EQ(result.error, CommandErrorText("  Bitmap too large in command:\r\n    ", "BITMAPALLOC HUGE 100000 100000", 1));
  EXPECT_EQ(result.Var("HUGE"), "");
}

struct ErrorCase {
  // The whole script, which PrintTo shows as the case's name.
  const char* script;
  // The expected message prefix; CommandErrorText adds the failing line and its one-based number.
  std::string_view message;
  const char* line;
  int lineNumber;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.script; }

class BitmapErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// No variable checks follow, because the error ends the script at the given line.
TEST_P(BitmapErrorTest, StopsTheScript) {
  ScriptRunner runner;
  auto result = runner.Run(GetParam().script);
  EXPECT_EQ(result.error, CommandErrorText(GetParam().message, GetParam().line, GetParam().lineNumber));
}

// 8999 and 9128 fall outside 9000 to 9127; 9000 is in range but not allocated in a fresh runner;
// 'B' in quotes is not a variable; BITMAPCLEAR B lacks its colour number; 9050 names no bitmap.
INSTANTIATE_TEST_SUITE_P(
    Errors, BitmapErrorTest,
    ::testing::Values(
        ErrorCase{"BITMAPCLEAR 8999 0", kBadFrame, "BITMAPCLEAR 8999 0", 1},
        ErrorCase{"BITMAPCLEAR 9128 0", kBadFrame, "BITMAPCLEAR 9128 0", 1},
        ErrorCase{"BITMAPCLEAR 9000 0", kBadFrame, "BITMAPCLEAR 9000 0", 1},
        // The second free finds an empty variable; a copy of the number finds an empty slot.
        ErrorCase{"BITMAPALLOC B 2 2\nBITMAPFREE B\nBITMAPFREE B", kBadFrame, "BITMAPFREE B", 3},
        ErrorCase{"BITMAPALLOC B 2 2\nVARSET C B\nBITMAPFREE B\nBITMAPFREE C", kBadFrame, "BITMAPFREE C", 4},
        ErrorCase{"BITMAPALLOC B 2 2\nBITMAPCLEAR B", "  Needed a number in command:\r\n    ", "BITMAPCLEAR B", 2},
        ErrorCase{"BITMAPALLOC 'B' 2 2", "  Needed a variable in command:\r\n    ", "BITMAPALLOC 'B' 2 2", 1},
        ErrorCase{"BITMAPALLOC B 2 2\nBITMAPTOBITMAPMASK B B 9050 0 0 0", kBadFrame,
                  "BITMAPTOBITMAPMASK B B 9050 0 0 0", 2}));

// ---- palettes --------------------------------------------------------------------------------

TEST(BitmapPaletteTest, ValuesAreRedGreenAndBlueInOneNumber) {
  // 197121 is 3*65536 + 2*256 + 1. Index 300 is ignored when set and reads 0. -1 reads back as
  // 16777215, all channels 255. BITMAPPALETTETOPALETTE copies the second bitmap's palette into the
  // first.
  ScriptRunner runner;
  auto result = runner.Run(
      "BITMAPALLOC A 1 1\nBITMAPALLOC B 1 1\n"
      "BITMAPGETPALETTEVALUE NONE A 3\n"
      "BITMAPSETPALETTEVALUE A 3 197121\nBITMAPGETPALETTEVALUE V A 3\nBITMAPGETPALETTEVALUE OTHER A 4\n"
      "BITMAPSETPALETTEVALUE A 300 5\nBITMAPGETPALETTEVALUE OUTSIDE A 300\n"
      "BITMAPSETPALETTEVALUE A 255 -1\nBITMAPGETPALETTEVALUE HIGH A 255\n"
      "BITMAPPALETTETOPALETTE B A\nBITMAPGETPALETTEVALUE COPIED B 3\n"
      "BITMAPALLOC C 1 1\nBITMAPPALETTETOPALETTE B C\nBITMAPGETPALETTEVALUE FREED B 3");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.Var("NONE"), "0");
  EXPECT_EQ(result.Var("V"), "197121");
  EXPECT_EQ(result.Var("OTHER"), "0");
  EXPECT_EQ(result.Var("OUTSIDE"), "0");
  EXPECT_EQ(result.Var("HIGH"), "16777215");
  EXPECT_EQ(result.Var("COPIED"), "197121");
  // C never got a palette, so copying from it leaves B with none, and index 3 reads 0.
  EXPECT_EQ(result.Var("FREED"), "0");
  const Bitmap& a = *BitmapTable::Of(runner.In()).Find(9000);
  // 197121 stored as {1, 2, 3} shows that red comes from the lowest byte.
  EXPECT_EQ((*a.palette)[3], (base::Rgb{1, 2, 3}));
  EXPECT_FALSE(BitmapTable::Of(runner.In()).Find(9001)->palette);
}

}  // namespace
}  // namespace player
