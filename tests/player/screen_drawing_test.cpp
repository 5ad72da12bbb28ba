// The screen drawing commands and the bitmap commands that meet the screen, run as scripts on
// the headless display. Each case checks the screen buffer and what was presented: the buffer
// is filled with 1 without presenting before the case runs, so the window shows black
// wherever the case presented nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "player/bitmaps.h"
#include "player/palette.h"
#include "player/screen.h"
#include "temp_folder.h"

namespace player {
namespace {

using testing::ScriptRunner;

// The whole error expected when a one-line script named test.ss uses a screen command before any
// window exists, including the leading space and the closing CRLF.
constexpr std::string_view kNoWindow =
    " A window hasn't been created yet (use ScreenGraphics first).\r\n  In script file: test.ss  At line number: 1.\r\n";

// What Look reports about one screen: the buffer drawn as text, plus the boxes and counts that say
// what changed and what reached the window.
struct Picture {
  std::vector<std::string> rows;  // small screens: the buffer, '-' the untouched 1, '.' 0
  base::Rect changed;             // bounding box of the pixels that are no longer 1
  // Kept apart from the box so an outline and a solid block can be told apart: SCREENBOX 1 0 4 3
  // has a 4 x 3 box of area 12 but only 10 changed pixels.
  int changedCount = 0;
  // The cases expect this to be a whole rectangle, so the untouched index 1 must show as non-black
  // wherever it is presented; only never-presented pixels stay black.
  base::Rect presented;           // bounding box of what the window shows
  int presentedCount = 0;
};

// Maps 1 to '-', 0 to '.', 2 to 9 to their digit, and 10 and above to '?'. Case tables can only
// tell colours below 10 apart.
char PixelChar(uint8_t value) { return value == 1 ? '-' : value == 0 ? '.' : value < 10 ? static_cast<char>('0' + value) : '?'; }

// A count of zero means the box holds nothing yet, so the first pixel starts it instead of being
// joined to a default box.
void Grow(base::Rect& box, int& count, int x, int y) {
  box = count == 0 ? base::Rect{x, y, 1, 1} : base::Union(box, {x, y, 1, 1});
  ++count;
}

// Reads the presented image before walking the buffer, then visits every pixel once for both
// boxes. Rows are built only when asked, so large screens skip the text.
Picture Look(Screen& screen, bool withRows) {
  Picture picture;
  platform::RgbImage shown;
  EXPECT_TRUE(screen.Picture(shown));
  const base::Surface& buffer = screen.Buffer();
  for (int y = 0; y < buffer.Height(); ++y) {
    std::string row;
    for (int x = 0; x < buffer.Width(); ++x) {
      row += PixelChar(buffer.At(x, y));
      if (buffer.At(x, y) != 1) Grow(picture.changed, picture.changedCount, x, y);
      // A pixel counts as presented when its shown colour is not black, which works because
      // OpenWindow left the whole window showing black.
      if (!(shown.At(x, y) == base::Rgb{})) Grow(picture.presented, picture.presentedCount, x, y);
    }
    if (withRows) picture.rows.push_back(row);
  }
  return picture;
}

// A window of width x height, cleared and presented once (which also shows the start
// palette), then its buffer filled with 1 without presenting.
void OpenWindow(ScriptRunner& runner, int width, int height) {
  // R receives the SCREENGRAPHICS result. The SCREENCLEAR 0 presents the full window once, so its
  // starting picture is black.
  const std::string script = "SCREENGRAPHICS R " + std::to_string(width) + " " + std::to_string(height) +
                             "\nSCREENCLEAR 0";
  ASSERT_EQ(runner.Run(script).error, "");
  Screen& screen = Screen::Of(runner.In());
  // Written straight into the buffer, so nothing is presented. The buffer now holds 1 while the
  // window still shows black, and a case can tell drawn pixels from presented ones.
  screen.Buffer().Fill(screen.Buffer().Bounds(), 1);
}

struct ScreenCase {
  const char* name;
  int width;
  int height;
  const char* script;
  // When this is empty, Look builds no rows and the test compares two empty vectors. Only the
  // boxes and counts then check the picture.
  std::vector<std::string> rows;  // empty: the screen is too large to write out
  base::Rect changed;
  // Number of pixels that differ from 1 after the script. It can be smaller than the area of
  // changed when the figure is an outline.
  int changedCount;
  base::Rect presented;  // always presented whole
};

// gtest uses this overload to print the parameter, so failure messages show the case name instead
// of raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class ScreenDrawingTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenDrawingTest, DrawsAndPresentsTheRectangle) {
  const ScreenCase& c = GetParam();
  ScriptRunner runner;
  OpenWindow(runner, c.width, c.height);
  ASSERT_EQ(runner.Run(c.script).error, "");
  // Rows are requested only when the case lists some, so 320 x 200 cases compare counts and boxes
  // alone.
  const Picture picture = Look(Screen::Of(runner.In()), !c.rows.empty());
  EXPECT_EQ(picture.rows, c.rows);
  EXPECT_EQ(picture.changed, c.changed);
  EXPECT_EQ(picture.changedCount, c.changedCount);
  EXPECT_EQ(picture.presented, c.presented);
  // Requiring the count to equal the area means every pixel inside the presented box is non-black,
  // not just the drawn ones.
  EXPECT_EQ(picture.presentedCount, c.presented.Area());
}

// Gives each instantiated test the case's own name. Names must therefore be unique and made of
// letters, digits and underscores.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    return param.param.name;
  }
};

// Worked traces. SetPixelAfterAdjust puts pixel (0,0) at (50,20) because of the origin.
// BoxPastTheEdgeIsClipped spans columns 6 to 9 and rows 2 to 5, leaving the top edge at
// (6,2),(7,2) and the left edge at (6,3), so 3 pixels. FilledBoxIsCutAtTheEdges keeps columns 310
// to 319 and rows 190 to 199, giving 10 x 10 = 100. A filled box starting at x = -1 draws nothing
// rather than being cut.
INSTANTIATE_TEST_SUITE_P(
    Commands, ScreenDrawingTest,
    ::testing::Values(
        ScreenCase{"ClearPresentsAll", 4, 2, "SCREENCLEAR 3", {"3333", "3333"}, {0, 0, 4, 2}, 8, {0, 0, 4, 2}},
        ScreenCase{"SetPixelAfterAdjust", 320, 200, "SCREENADJUSTXY 50 20\nSCREENSETPIXEL 0 0 7", {}, {50, 20, 1, 1}, 1,
                   {50, 20, 1, 1}},
        ScreenCase{"SetPixelOutsideDrawsNothing", 4, 2, "SCREENSETPIXEL 4 0 7\nSCREENSETPIXEL -1 0 7",
                   {"----", "----"}, {}, 0, {}},
        ScreenCase{"BoxOfOneIsOnePixel", 8, 4, "SCREENBOX 1 1 1 1 7",
                   {"--------", "-7------", "--------", "--------"}, {1, 1, 1, 1}, 1, {1, 1, 1, 1}},
        ScreenCase{"BoxCoversWidthByHeight", 8, 4, "SCREENBOX 1 0 4 3 7",
                   {"-7777---", "-7--7---", "-7777---", "--------"}, {1, 0, 4, 3}, 10, {1, 0, 4, 3}},
        ScreenCase{"BoxPastTheEdgeIsClipped", 8, 4, "SCREENBOX 6 2 4 4 7",
                   {"--------", "--------", "------77", "------7-"}, {6, 2, 2, 2}, 3, {6, 2, 2, 2}},
        // Lines through the corners of a box of size 0: what they draw is what is presented.
        ScreenCase{"BoxOfZeroPresentsItsLines", 8, 4, "SCREENBOX 2 2 0 0 7",
                   {"--------", "-77-----", "-77-----", "--------"}, {1, 1, 2, 2}, 4, {1, 1, 2, 2}},
        ScreenCase{"FilledBoxIsCutAtTheEdges", 320, 200, "SCREENFILLEDBOX 310 190 20 20 7", {}, {310, 190, 10, 10},
                   100, {310, 190, 10, 10}},
        ScreenCase{"FilledBoxLeftOfTheScreenDrawsNothing", 320, 200, "SCREENFILLEDBOX -1 10 20 20 7", {}, {}, 0, {}},
        ScreenCase{"FilledBoxWithOrigin", 8, 4, "SCREENADJUSTXY 2 1\nSCREENFILLEDBOX 0 0 2 2 5",
                   {"--------", "--55----", "--55----", "--------"}, {2, 1, 2, 2}, 4, {2, 1, 2, 2}},
        ScreenCase{"LineEndsClampToTheLastColumn", 320, 200, "SCREENLINE -5 3 400 3 7", {}, {319, 3, 1, 1}, 1,
                   {319, 3, 1, 1}},
        ScreenCase{"LineFollowsTheRule", 8, 6, "SCREENLINE 7 5 0 0 7",
                   {"7-------", "-77-----", "---7----", "----7---", "-----77-", "-------7"}, {0, 0, 8, 6}, 8,
                   {0, 0, 8, 6}},
        ScreenCase{"LineFromTheOrigin", 8, 3, "SCREENADJUSTXY 2 1\nSCREENLINE 0 0 2 0 4",
                   {"--------", "--444---", "--------"}, {2, 1, 3, 1}, 3, {2, 1, 3, 1}}),
    CaseName());

// With origin (1,1), P reads buffer (3,2), which holds 9. Q reads (1,1), still the fill value 1. O
// reads (-1,1), which is off the screen and so yields 0.
TEST(ScreenDrawingTest, GetPixelReadsTheBufferAndZeroOutside) {
  ScriptRunner runner;
  OpenWindow(runner, 8, 4);
  auto result = runner.Run(
      "SCREENSETPIXEL 3 2 9\nSCREENADJUSTXY 1 1\nSCREENGETPIXEL P 2 1\nSCREENGETPIXEL Q 0 0\nSCREENGETPIXEL O -2 0");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.Var("P"), "9");
  EXPECT_EQ(result.Var("Q"), "1");
  EXPECT_EQ(result.Var("O"), "0");
}

// Every drawing command but SCREENADJUSTXY needs a window, checked before its parameters.
TEST(ScreenDrawingTest, CommandsNeedAWindow) {
  // Each command is given no parameters, so getting the window error instead of a parameter error
  // shows the window check comes first.
  for (const char* script : {"SCREENCLEAR", "SCREENSETPIXEL", "SCREENGETPIXEL", "SCREENLINE", "SCREENBOX",
                             "SCREENFILLEDBOX", "BITMAPTOSCREEN", "BITMAPTOSCREENTRANS", "BITMAPTOSCREENMASK",
                             "BITMAPTOSCREENMERGE", "BITMAPFROMSCREEN", "BITMAPLIST"}) {
    ScriptRunner runner;
    EXPECT_EQ(runner.Run(script).error, kNoWindow) << script;
  }
  // A fresh runner with no window: SCREENADJUSTXY succeeds and still records the origin.
  ScriptRunner runner;
  EXPECT_EQ(runner.Run("SCREENADJUSTXY 3 4").error, "");
  EXPECT_EQ(Screen::Of(runner.In()).OriginX(), 3);
}

// The pointer is hidden where a figure would cover it, and stays where none does.
TEST(ScreenDrawingTest, HidesThePointerUnderAFigure) {
  ScriptRunner runner;
  OpenWindow(runner, 40, 30);
  Screen& screen = Screen::Of(runner.In());
  // The pointer can only be drawn when a mouse is reported, so the test stops here otherwise.
  if (!screen.MousePresent()) GTEST_SKIP() << "no mouse";
  screen.SetPointerPosition(20, 5);
  screen.DrawPointer();
  ASSERT_TRUE(screen.Pointer().Drawn());
  // The filled box covers columns 0 to 4 and the line lies on row 29. Neither reaches the pointer
  // at (20,5), so it must stay drawn.
  ASSERT_EQ(runner.Run("SCREENFILLEDBOX 0 0 5 5 3\nSCREENLINE 0 29 39 29 3").error, "");
  EXPECT_TRUE(screen.Pointer().Drawn());
  // This outline spans columns 18 to 21 and rows 3 to 6, which covers the pointer position (20,5).
  ASSERT_EQ(runner.Run("SCREENBOX 18 3 4 4 3").error, "");
  EXPECT_FALSE(screen.Pointer().Drawn());
  // The box is drawn in full where the pointer was.
  EXPECT_EQ(screen.Buffer().At(21, 4), 3);
}

// ---- bitmaps and the screen -------------------------------------------------------------------

struct BlockCase {
  const char* name;
  const char* script;  // B: 3 x 2 bitmap "123/456"; M: 3 x 2 mask "5.5/.5."; screen 6 x 3
  std::vector<std::string> rows;
  base::Rect presented;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class BitmapScreenTest : public ::testing::TestWithParam<BlockCase> {};

// Shared setup: B holds 1 to 6 row by row. M is cleared to 0 with 5 at (0,0), (2,0) and (1,1).
// WIDE is 4 x 2 and so does not match B.
TEST_P(BitmapScreenTest, PutsTheBlock) {
  ScriptRunner runner;
  OpenWindow(runner, 6, 3);
  ASSERT_EQ(runner.Run("BITMAPALLOC B 3 2\nBITMAPALLOC M 3 2\nBITMAPALLOC WIDE 4 2\n"
                       "BITMAPSETPIXEL B 0 0 1\nBITMAPSETPIXEL B 1 0 2\nBITMAPSETPIXEL B 2 0 3\n"
                       "BITMAPSETPIXEL B 0 1 4\nBITMAPSETPIXEL B 1 1 5\nBITMAPSETPIXEL B 2 1 6\n"
                       "BITMAPCLEAR M 0\nBITMAPSETPIXEL M 0 0 5\nBITMAPSETPIXEL M 2 0 5\nBITMAPSETPIXEL M 1 1 5")
                .error,
            "");
  // Each case runs after the setup, on a buffer of 1 that still shows black.
  ASSERT_EQ(runner.Run(GetParam().script).error, "");
  const Picture picture = Look(Screen::Of(runner.In()), true);
  EXPECT_EQ(picture.rows, GetParam().rows);
  EXPECT_EQ(picture.presented, GetParam().presented);
  EXPECT_EQ(picture.presentedCount, GetParam().presented.Area());
}

// Because 1 is also the untouched value, B's first pixel shows as '-' wherever it lands.
// CutAtTheRightAndBottom at (4,2) keeps only row 0 of B, columns 4 and 5, holding 1 and 2, hence
// "-----2". Masked writes only where M is non-zero. In Merged, only (0,0) differs from Plain: B
// holds 1 there, M holds 5, and 5 is what lands. A mask of another size puts and presents nothing.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BitmapScreenTest,
    ::testing::Values(
        BlockCase{"Plain", "BITMAPTOSCREEN B 1 1", {"------", "--23--", "-456--"}, {1, 1, 3, 2}},
        BlockCase{"WithOrigin", "SCREENADJUSTXY 2 0\nBITMAPTOSCREEN B 0 0", {"---23-", "--456-", "------"},
                  {2, 0, 3, 2}},
        BlockCase{"CutAtTheRightAndBottom", "BITMAPTOSCREEN B 4 2", {"------", "------", "-----2"}, {4, 2, 2, 1}},
        BlockCase{"NegativePositionPutsNothing", "BITMAPTOSCREEN B -1 0\nBITMAPTOSCREEN B 0 -1",
                  {"------", "------", "------"}, {}},
        BlockCase{"Transparent", "BITMAPTOSCREENTRANS B 0 0 5", {"-23---", "4-6---", "------"}, {0, 0, 3, 2}},
        BlockCase{"Masked", "BITMAPTOSCREENMASK B M 0 0 0", {"--3---", "-5----", "------"}, {0, 0, 3, 2}},
        BlockCase{"Merged", "BITMAPTOSCREENMERGE B M 0 0 1", {"523---", "456---", "------"}, {0, 0, 3, 2}},
        BlockCase{"MaskOfAnotherSizePutsNothing", "BITMAPTOSCREENMASK B WIDE 0 0 0", {"------", "------", "------"},
                  {}}),
    CaseName());

// With origin (1,0), BITMAPFROMSCREEN B 3 1 reads from screen (4,1). B(0,0) gets (4,1), which is
// 1, and B(1,1) gets (5,2), which is 8. Column 2 maps to screen x = 6, which is outside, so it
// becomes 0 and overwrites the 9 from BITMAPCLEAR.
TEST(BitmapScreenTest, FromScreenReadsZeroOutsideTheScreen) {
  ScriptRunner runner;
  OpenWindow(runner, 6, 3);
  auto result = runner.Run(
      "SCREENSETPIXEL 5 2 8\nSCREENADJUSTXY 1 0\nBITMAPALLOC B 3 2\nBITMAPCLEAR B 9\nBITMAPFROMSCREEN B 3 1\n"
      "BITMAPGETPIXEL A B 0 0\nBITMAPGETPIXEL C B 1 1\nBITMAPGETPIXEL D B 2 0\nBITMAPGETPIXEL E B 2 1");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.Var("A"), "1");
  EXPECT_EQ(result.Var("C"), "8");
  EXPECT_EQ(result.Var("D"), "0");
  EXPECT_EQ(result.Var("E"), "0");
}

// ---- palettes ----------------------------------------------------------------------------------

TEST(BitmapScreenPaletteTest, SetPaletteMergesAndCountsOnlyAChange) {
  ScriptRunner runner;
  OpenWindow(runner, 4, 2);
  ScreenPalette& palette = ScreenPalette::Of(runner.In());
  // The counter is read after OpenWindow, so only the changes made by this test are measured.
  const uint32_t start = palette.ChangeCount();
  // The first BITMAPSETPALETTE comes from a bitmap given no palette yet. The second follows a
  // BITMAPGETPALETTE, so it sets the palette that is already current.
  ASSERT_EQ(runner.Run("BITMAPALLOC B 1 1\nBITMAPSETPALETTE B\nBITMAPGETPALETTE B\nBITMAPSETPALETTE B").error, "");
  EXPECT_EQ(palette.ChangeCount(), start) << "no palette, then the same palette";
  // Locks entry 2, so a bitmap palette that differs only there must leave the screen palette and
  // the counter alone.
  palette.Lock(2, 1, true);
  ASSERT_EQ(runner.Run("BITMAPSETPALETTEVALUE B 2 255").error, "");
  ASSERT_EQ(runner.Run("BITMAPSETPALETTE B").error, "");
  EXPECT_EQ(palette.ChangeCount(), start) << "only a locked entry differs";
  ASSERT_EQ(runner.Run("BITMAPSETPALETTEVALUE B 3 65280\nBITMAPSETPALETTE B").error, "");
  EXPECT_EQ(palette.ChangeCount(), start + 1);
  // The palette stores three bytes per entry, so entry 3 starts at index 9 and locked entry 2 at
  // index 6.
  EXPECT_EQ(palette.Current()[9], 0);
  EXPECT_EQ(palette.Current()[10], 255);
  EXPECT_NE(palette.Current()[6], 255) << "the locked entry kept its colour";
}

// Ties: the brightest is the higher of two whites, the darkest the lower of two blacks.
TEST(BitmapScreenPaletteTest, BrightestAndDarkestIndexOfABitmap) {
  ScriptRunner runner;
  auto result = runner.Run(
      "BITMAPALLOC B 1 1\nBITMAPGETBRIGHTESTPALETTEINDEX NONE B\n"
      "BITMAPSETPALETTEVALUE B 0 8421504\n"  // every other entry stays black
      "BITMAPSETPALETTEVALUE B 7 16777215\nBITMAPSETPALETTEVALUE B 9 16777215\n"
      "BITMAPGETBRIGHTESTPALETTEINDEX BRIGHT B\nBITMAPGETDARKESTPALETTEINDEX DARK B");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.Var("NONE"), "0");
  EXPECT_EQ(result.Var("BRIGHT"), "9");
  EXPECT_EQ(result.Var("DARK"), "1");
}

TEST(BitmapScreenPaletteTest, ListGoesToTheDebugFile) {
  quarn_test::TempFolder folder("bitmap-list");
  const std::string trace = (folder.Path() / "trace.txt").string();
  ScriptRunner runner;
  OpenWindow(runner, 4, 2);
  // Bitmaps are numbered from 9000 in allocation order, and a width of 0 is accepted. DEBUGFILE
  // comes before BITMAPLIST so the list goes to the file.
  ASSERT_EQ(runner.Run("BITMAPALLOC A 2 3\nBITMAPALLOC B 0 5\nDEBUGFILE \"" + trace + "\"\nBITMAPLIST\n").error, "");
  // Opened in binary so the CRLF line ends reach the search unchanged.
  std::ifstream in(trace, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\r\nNumber: 9000  Width: 2  Height: 3\r\nNumber: 9001  Width: 0  Height: 5\r\n"),
            std::string::npos)
      << text.str();
}

}  // namespace
}  // namespace player

namespace player {
namespace {

// Copies each row through Row(y), so the result is always top row first, whichever direction the
// buffer is stored in.
std::vector<uint8_t> ScreenRows(Screen& screen) {
  std::vector<uint8_t> pixels;
  const base::Surface& buffer = screen.Buffer();
  for (int y = 0; y < buffer.Height(); ++y) pixels.insert(pixels.end(), buffer.Row(y), buffer.Row(y) + buffer.Width());
  return pixels;
}

// A buffer stored bottom-up gets the same picture as one stored top-down.
TEST(ScreenDrawingTest, BottomUpBufferGetsTheSamePicture) {
  // The figures cover every drawing path and run past the right and bottom edges: the filled box
  // at (300,190), and the merge of the 20 x 10 block at (290,195).
  const std::string figures =
      "SCREENCLEAR 0\nSCREENLINE 3 5 60 40 7\nSCREENBOX 10 10 30 20 8\nSCREENFILLEDBOX 300 190 40 40 9\n"
      "BITMAPALLOC B 20 10\nBITMAPFROMSCREEN B 5 5\nBITMAPTOSCREEN B 250 150\nSCREENSETPIXEL 319 199 4\n"
      "BITMAPTOSCREENTRANS B 100 100 0\nBITMAPTOSCREENMERGE B B 290 195 0";
  ScriptRunner topDown;
  ASSERT_EQ(topDown.Run("SCREENGRAPHICS R 320 200\n" + figures).error, "");
  ScriptRunner bottomUp;
  // SCREENSETTINGS 2 is the setting that gives a bottom-up buffer; the pitch checks below confirm
  // that the two layouts really differ.
  ASSERT_EQ(bottomUp.Run("SCREENSETTINGS 2\nSCREENGRAPHICS R 320 200\n" + figures).error, "");
  Screen& upper = Screen::Of(topDown.In());
  Screen& lower = Screen::Of(bottomUp.In());
  ASSERT_GT(upper.Buffer().Pitch(), 0);
  ASSERT_LT(lower.Buffer().Pitch(), 0);
  EXPECT_EQ(ScreenRows(upper), ScreenRows(lower));
  // B was copied from (5,5), so screen (5,6) is B's row 1, column 0, and placing B at (250,150)
  // puts it at (250,151).
  EXPECT_EQ(upper.Buffer().At(250, 151), 7) << "the line's pixel (5, 6) came along with the block";
}

}  // namespace
}  // namespace player
