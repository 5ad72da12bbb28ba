// The screen family: the window and its buffer, the display modes, the settings word, the key
// queue and button counters of the window, batching and the software pointer. Scripts run on
// the headless display; pictures are compared pixel for pixel.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "platform/events.h"
#include "player/palette.h"
#include "player/pointer.h"
#include "player/screen.h"

namespace player {
namespace {

using testing::CommandErrorText;
using testing::ScriptRunner;

// The buffer as rows of characters, each pixel through `legend` (index → character).
std::vector<std::string> BufferRows(Screen& screen, const std::map<uint8_t, char>& legend) {
  // Uses the screen's own width and height; any index missing from the legend shows as '?'.
  std::vector<std::string> rows;
  for (int y = 0; y < screen.Height(); ++y) {
    std::string row;
    for (int x = 0; x < screen.Width(); ++x) {
      auto found = legend.find(screen.Buffer().At(x, y));
      row += found == legend.end() ? '?' : found->second;
    }
    rows.push_back(row);
  }
  return rows;
}

// What the window shows, one character per pixel: '.' black, '#' the colour `lit`, '?' other.
std::vector<std::string> ShownRows(Screen& screen, base::Rgb lit) {
  // Fails the test, without stopping it, if no picture can be read; rows follow the image's own
  // size.
  platform::RgbImage image;
  EXPECT_TRUE(screen.Picture(image));
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const base::Rgb colour = image.At(x, y);
      row += colour == base::Rgb{} ? '.' : colour == lit ? '#' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// The SCREENGRAPHICS result and what SCREENWIDTH, SCREENHEIGHT and SCREENINFO report afterwards,
// all as variable text.
struct ModeCase {
  std::string script;
  std::string result, width, height, info;
};

// A refused request returns 0 and leaves the text size 80 x 25 with empty info, whether the size
// is negative, huge or wrong for the chosen mode. Mode 1 accepts 320 x 200 but reports height 204.
// After SCREENTEXT, R stays 1 while the size returns to 80 x 25.
TEST(ScreenWindow, ModesSizesAndNames) {
  const std::vector<ModeCase> cases = {
      // Automatic never picks a full-screen mode.
      {"SCREENGRAPHICS R 321 200", "1", "321", "200", "DIBSection"},
      // Mode 1 keeps rows 200 to 203 as well.
      {"SCREENSETTINGS 1\nSCREENGRAPHICS R 320 200", "1", "320", "204", "Full screen 320x240"},
      {"SCREENSETTINGS 1\nSCREENGRAPHICS R 320 240", "1", "320", "240", "Full screen 320x240"},
      {"SCREENSETTINGS 1\nSCREENGRAPHICS R 321 200", "0", "80", "25", ""},
      {"SCREENSETTINGS 2\nSCREENGRAPHICS R 100 50", "1", "100", "50", "Full screen 320x200"},
      {"SCREENSETTINGS 2\nSCREENGRAPHICS R 320 201", "0", "80", "25", ""},
      {"SCREENSETTINGS 3\nSCREENGRAPHICS R 10 10", "1", "10", "10", "Standard Windows DIBs"},
      {"SCREENSETTINGS 4\nSCREENGRAPHICS R 10 10", "1", "10", "10", "DIBSection"},
      {"SCREENGRAPHICS R -5 10", "0", "80", "25", ""},
      {"SCREENGRAPHICS R 10 -5", "0", "80", "25", ""},
      {"SCREENGRAPHICS R 100000 100000", "0", "80", "25", ""},
      {"SCREENGRAPHICS R 2147483647 1", "0", "80", "25", ""},
      // A window whose new buffer cannot be made stays, without a buffer.
      {"SCREENGRAPHICS R 8 8\nSCREENGRAPHICS R 100000 100000", "0", "80", "25", ""},
      {"SCREENGRAPHICS R 10 10\nSCREENTEXT", "1", "80", "25", ""},
      // The desktop's resolution is never switched; the window is as asked.
      {"SYSTEMDISPLAYRESOLUTION 2\nSYSTEMDISPLAYRESOLUTION 9\nSCREENGRAPHICS R 8 8", "1", "8", "8", "DIBSection"},
  };
  for (const ModeCase& c : cases) {
    ScriptRunner runner;
    // The same three queries are appended to every script, so each case is read the same way.
    auto run = runner.Run(c.script + "\nSCREENWIDTH W\nSCREENHEIGHT H\nSCREENINFO I\n");
    EXPECT_EQ(run.error, "") << c.script;
    EXPECT_EQ(run.Var("R"), c.result) << c.script;
    EXPECT_EQ(run.Var("W"), c.width) << c.script;
    EXPECT_EQ(run.Var("H"), c.height) << c.script;
    EXPECT_EQ(run.Var("I"), c.info) << c.script;
  }
}

// A zero size stops the script with an error, unlike a negative size, which only returns 0.
TEST(ScreenWindow, ZeroSizeAndMissingWindowStop) {
  ScriptRunner runner;
  EXPECT_EQ(runner.Run("SCREENGRAPHICS R 0 10").error,
            CommandErrorText("  Zero dimension in command:\r\n    ", "SCREENGRAPHICS R 0 10", 1));
  // The expected text is the window message without its first character, followed by the script
  // location.
  const std::string noWindow = std::string(kNoWindowMessage.substr(1)) +
                               "  In script file: test.ss  At line number: 1.\r\n";
  EXPECT_EQ(runner.Run("SCREENFADEOUTCLEAR 0").error, noWindow);
  EXPECT_EQ(runner.Run("SCREENWINDOWHPAL P").error, noWindow);
}

// Rows of a bottom-up buffer are still addressed from the top, and what is presented lands
// where it was drawn; a full-screen mode always presents the whole frame.
TEST(ScreenWindow, BottomUpBufferShowsRowsInPlace) {
  ScriptRunner runner;
  runner.Run("SCREENSETTINGS 2\nSCREENGRAPHICS R 4 3");
  Screen& screen = Screen::Of(runner.In());
  EXPECT_LT(screen.Buffer().Pitch(), 0);
  // Writes straight into rows 0 and 2; Row counts from the top even though the pitch is negative.
  screen.Buffer().Row(0)[1] = 63;
  screen.Buffer().Row(2)[3] = 63;
  // Only (1,0) is asked for, yet kPresentedAll comes back and (3,2) shows too, because this mode
  // presents the whole frame.
  EXPECT_EQ(screen.Present({1, 0, 1, 1}), kPresentedAll);
  EXPECT_EQ(ShownRows(screen, {63, 63, 63}), (std::vector<std::string>{".#..", "....", "...#"}));
}

// The buffer is filled with 63 and presented, so a later black window proves the buffer was
// cleared and presented again.
TEST(ScreenWindow, SmallerRequestKeepsTheBufferClearsItAndCentresTheOrigin) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 40 20");
  Screen& screen = Screen::Of(runner.In());
  screen.Buffer().Fill(screen.Buffer().Bounds(), 63);
  screen.PresentAll();
  auto run = runner.Run("SCREENGRAPHICS R 21 10\nSCREENWIDTH W\nSCREENHEIGHT H");
  EXPECT_EQ(run.Var("R"), "1");
  EXPECT_EQ(run.Var("W"), "40");
  EXPECT_EQ(run.Var("H"), "20");
  // The origin centres the request in the kept buffer: (40 - 21) / 2 = 9 with integer division,
  // and (20 - 10) / 2 = 5.
  EXPECT_EQ(screen.OriginX(), 9);
  EXPECT_EQ(screen.OriginY(), 5);
  for (const std::string& row : ShownRows(screen, {63, 63, 63})) EXPECT_EQ(row, std::string(40, '.'));
  // A larger request makes a new buffer with the origin back at the corner.
  runner.Run("SCREENGRAPHICS R 50 20");
  EXPECT_EQ(screen.Width(), 50);
  EXPECT_EQ(screen.OriginX(), 0);
}

struct SettingsCase {
  std::string script;
  uint32_t settings;
};

// Whole words are compared. SCREENSETTINGS 4 followed by 0 gives 0x2118, not the 0x2018 of
// SCREENSETTINGS 0 alone, so a later SCREENSETTINGS keeps part of what an earlier one set.
TEST(ScreenWindow, SettingsWordFromCommands) {
  const std::vector<SettingsCase> cases = {
      {"", 0x2000},
      {"SCREENWINDOWBORDER 1", 0xE000},
      {"SCREENWINDOWBORDER 2", 0x6200},
      // The caption stays off until a title is given without a window.
      {"SCREENWINDOWBORDER 2\nSCREENWINDOWBORDER 0", 0x2200},
      {"SCREENWINDOWBORDER 2\nSCREENWINDOWTITLE \"Hello\"", 0x6000},
      {"SCREENWINDOWTITLE \"\"", 0x2200},
      {"SCREENGRAPHICS R 8 8\nSCREENWINDOWTITLE \"\"", 0x2000},
      {"SCREENSETTINGS 0", 0x2018},
      {"SCREENSETTINGS 1", 0x2116},
      {"SCREENSETTINGS 34", 0x2137},
      {"SCREENSETTINGS 4\nSCREENSETTINGS 0", 0x2118},
      {"SCREENSETTINGS 4\nSCREENSETTINGS 9", 0x2119},
  };
  for (const SettingsCase& c : cases) {
    ScriptRunner runner;
    EXPECT_EQ(runner.Run(c.script).error, "") << c.script;
    EXPECT_EQ(Screen::Of(runner.In()).Settings(), c.settings) << c.script;
  }
}

TEST(ScreenWindow, StylePositionAndTitleReachTheWindow) {
  ScriptRunner runner;
  // Style, position and title are all given before the window exists and must be applied when
  // SCREENGRAPHICS creates it.
  runner.Run("SCREENWINDOWBORDER 1\nSCREENWINDOWPOS 30 40\nSCREENWINDOWTITLE \"Demo\"\nSCREENGRAPHICS R 8 8");
  Screen& screen = Screen::Of(runner.In());
  platform::DisplayConfig config = screen.Display().Config();
  EXPECT_TRUE(config.style.caption);
  EXPECT_FALSE(config.style.dialogFrame);
  EXPECT_TRUE(config.style.thinBorder);
  EXPECT_FALSE(config.style.fullScreen);
  EXPECT_EQ(config.title, "Demo");
  EXPECT_EQ(config.x, 30);
  // Given after creation, these must update the existing window.
  runner.Run("SCREENWINDOWPOS 5 6\nSCREENWINDOWTITLE \"Other\"");
  config = screen.Display().Config();
  EXPECT_EQ(config.x, 5);
  EXPECT_EQ(config.y, 6);
  EXPECT_EQ(config.title, "Other");
}

TEST(ScreenWindow, HandlesWhileAWindowExists) {
  ScriptRunner runner;
  // Handles read 0 before the window exists and again after SCREENTEXT. While the window exists,
  // the palette handle differs from the window handle, and the window reports focus.
  auto run = runner.Run("SCREENWINDOWHWND A\nSCREENGRAPHICS R 8 8\nSCREENWINDOWHWND B\nSCREENWINDOWHPAL P\n"
                        "SCREENWINDOWHASFOCUS F\nSCREENTEXT\nSCREENWINDOWHWND C\nSCREENWINDOWHASFOCUS G");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("A"), "0");
  EXPECT_NE(run.Var("B"), "0");
  EXPECT_NE(run.Var("P"), "0");
  EXPECT_NE(run.Var("P"), run.Var("B"));
  EXPECT_EQ(run.Var("F"), "1");
  EXPECT_EQ(run.Var("C"), "0");
  EXPECT_EQ(run.Var("G"), "0");
}

// ---- input --------------------------------------------------------------------------------

struct KeyCase {
  std::string keys;
  std::vector<uint8_t> codes;
};

// Function keys run in blocks of ten: F1 to F10 from 208, shift from 218, control from 228. ALT F1
// is 238, so ALT F4 is 238 + 3 = 241, the code the close box queues.
TEST(ScreenInput, KeyTableOfTheWindow) {
  const std::vector<KeyCase> cases = {
      {"ENTER,ESCAPE,BACKSPACE,SPACE,a,Z,#200", {13, 27, 8, 32, 'a', 'Z', 200}},
      {"TAB,BACKTAB", {9, 137}},
      {"PAGEUP,PAGEDOWN,END,HOME,LEFT,UP,RIGHT,DOWN,INSERT,DELETE",
       {161, 162, 163, 164, 165, 166, 167, 168, 173, 174}},
      {"F1,F10,SHIFT F1,SHIFT F10,CONTROL F1,CONTROL F10", {208, 217, 218, 227, 228, 237}},
      {"ALT F1,ALT F9,ALT F10", {238, 246, 247}},
      // The close box queues ALT F4's code; clicks go to the counters instead.
      {"CLOSE,LEFT MOUSE@1:1,RIGHT MOUSE", {241}},
  };
  for (const KeyCase& c : cases) {
    ScriptRunner runner;
    runner.Run("SCREENGRAPHICS R 8 8");
    Screen& screen = Screen::Of(runner.In());
    std::string error;
    ASSERT_TRUE(screen.Events().InjectKeyList(c.keys, error)) << error;
    screen.PumpMessages();
    std::vector<uint8_t> codes;
    // Takes keys until the queue is empty, so any code queued by the mouse entries would show up
    // in the list.
    for (uint8_t code = 0; screen.TakeKey(code);) codes.push_back(code);
    EXPECT_EQ(codes, c.codes) << c.keys;
    // Even the close box must leave the window open; only its key code is queued.
    EXPECT_TRUE(screen.HasWindow()) << c.keys;
  }
}

TEST(ScreenInput, QueueHoldsSixtyFourKeysAndCountsReleases) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 8 8");
  Screen& screen = Screen::Of(runner.In());
  std::string keys;
  // Seventy comma-separated digit keys cycling '0' to '9', more than the queue holds.
  for (int i = 0; i < 70; ++i) keys += std::string(i == 0 ? "" : ",") + static_cast<char>('0' + i % 10);
  keys += ",LEFT MOUSE,LEFT MOUSE,RIGHT MOUSE";
  std::string error;
  ASSERT_TRUE(screen.Events().InjectKeyList(keys, error)) << error;
  screen.PumpMessages();
  EXPECT_EQ(screen.KeyCount(), kKeyQueueSize);
  uint8_t code = 0;
  for (size_t i = 0; i < kKeyQueueSize; ++i) ASSERT_TRUE(screen.TakeKey(code));
  // The 64th key has i = 63, and 63 % 10 = 3.
  EXPECT_EQ(code, '3');  // the 64th key; the 65th and later were lost
  EXPECT_FALSE(screen.TakeKey(code));
  // Mouse releases go to their own counters and use no queue slots; taking one lowers the count
  // until none is left.
  EXPECT_EQ(screen.LeftReleases(), 2);
  EXPECT_EQ(screen.RightReleases(), 1);
  EXPECT_TRUE(screen.TakeLeftRelease());
  EXPECT_TRUE(screen.TakeLeftRelease());
  EXPECT_FALSE(screen.TakeLeftRelease());
}

TEST(ScreenInput, QuitEndsTheWindowAndKeepsItsPicture) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 3 1");
  Screen& screen = Screen::Of(runner.In());
  screen.Buffer().Row(0)[1] = 63;
  screen.PresentAll();
  platform::InputEvent quit;
  quit.type = platform::EventType::Quit;
  screen.Events().Inject(quit);
  screen.PumpMessages();
  // Quit removes the window, so SCREENWIDTH falls back to 80, but the last presented picture can
  // still be read.
  EXPECT_FALSE(screen.WindowExists());
  EXPECT_EQ(runner.Run("SCREENWIDTH W").Var("W"), "80");
  EXPECT_EQ(ShownRows(screen, {63, 63, 63}), (std::vector<std::string>{".#."}));
}

TEST(ScreenInput, AutoPauseWaitsForTheFocus) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 8 8\nSCREENWINDOWAUTOPAUSE 1");
  Screen& screen = Screen::Of(runner.In());
  std::string error;
  ASSERT_TRUE(screen.Events().InjectKeyList("FOCUS OFF", error));
  screen.PumpMessages();
  EXPECT_FALSE(screen.HasFocus());
  // The wait handles these queued events in order, so the 'a' that arrives before focus returns is
  // still queued.
  ASSERT_TRUE(screen.Events().InjectKeyList("DELAY,a,FOCUS ON", error));
  screen.WaitWhileInactive();
  EXPECT_TRUE(screen.HasFocus());
  EXPECT_EQ(screen.KeyCount(), 1u);
  // Nothing left that could bring the focus back: the wait gives up instead of hanging.
  ASSERT_TRUE(screen.Events().InjectKeyList("FOCUS OFF", error));
  screen.PumpMessages();
  // With no event queued, the wait must return while the window is still inactive.
  screen.WaitWhileInactive();
  EXPECT_FALSE(screen.HasFocus());
}

// ---- presenting -----------------------------------------------------------------------------

TEST(ScreenPresent, BatchBeyondCapacityIsPresentedAtOnce) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 64 8");
  Screen& screen = Screen::Of(runner.In());
  // The expected rows below rely on the capacity of a 64 x 8 window being exactly the minimum.
  ASSERT_EQ(screen.BatchCapacity(), kMinBatchCapacity);
  screen.BeginBatch();
  for (int x = 0; x < 20; ++x) {
    screen.Buffer().Row(0)[x] = 63;
    EXPECT_EQ(screen.Present({x, 0, 1, 1}), 0);
  }
  const std::string lit20 = std::string(20, '#') + std::string(44, '.');
  // Only columns 16 to 19 show after twenty presents: the first sixteen rectangles stay held, and
  // the ones beyond are presented at once.
  EXPECT_EQ(ShownRows(screen, {63, 63, 63})[0], std::string(16, '.') + "####" + std::string(44, '.'));
  screen.FlushBatch();
  EXPECT_EQ(ShownRows(screen, {63, 63, 63})[0], lit20);
}

TEST(ScreenPresent, PaletteChangeMakesTheNextPresentationRedrawAll) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 4 1");
  Screen& screen = Screen::Of(runner.In());
  screen.Buffer().Fill(screen.Buffer().Bounds(), 63);
  // An ordinary present returns 0 and shows only its rectangle.
  EXPECT_EQ(screen.Present({0, 0, 1, 1}), 0);
  EXPECT_EQ(ShownRows(screen, {63, 63, 63})[0], "#...");
  runner.Run("SCREENFORCEPALETTEZEROBLACK 1");
  // The palette change makes this present redraw everything, reported as kPresentedAll. The one
  // after returns 0 again.
  EXPECT_EQ(screen.Present({0, 0, 1, 1}), kPresentedAll);
  EXPECT_EQ(ShownRows(screen, {63, 63, 63})[0], "####");
  EXPECT_EQ(screen.Present({0, 0, 1, 1}), 0);
}

// ---- the software pointer ---------------------------------------------------------------------

TEST(ScreenPointer, ArrowIsDrawnFromTheDarkestAndBrightestAndTakenAwayAgain) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 14 22");
  Screen& screen = Screen::Of(runner.In());
  // Fill value 9 is neither colour of the arrow, so every arrow pixel stands out in the rows.
  screen.Buffer().Fill(screen.Buffer().Bounds(), 9);
  // The start palette: black (0) is the darkest, grey 63 the brightest; transparent is 1.
  screen.SetPointerPosition(3, 2);
  screen.DrawPointer();
  const std::vector<std::string> expected = {
      "..............", "..............", "...#..........", "...##.........", "...#o#........",
      "...#oo#.......", "...#ooo#......", "...#oooo#.....", "...#ooooo#....", "...#oooooo#...",
      "...#ooooooo#..", "...#oooooooo#.", "...#ooooo####.", "...#oo#oo#....", "...#o#.#oo#...",
      "...##..#oo#...", "........#oo#..", "........#oo#..", ".........#oo#.", ".........#oo#.",
      "..........##..", "..............",
  };
  EXPECT_EQ(BufferRows(screen, {{9, '.'}, {0, '#'}, {63, 'o'}}), expected);
  // Where the window shows it: the drawn rectangle was presented.
  EXPECT_EQ(ShownRows(screen, {63, 63, 63})[5], "....##.??????.");
  // Far right and down: the arrow is kept inside the screen.
  screen.SetPointerPosition(100, 100);
  // The position is clamped so the arrow stays whole: x = 14 - kArrowWidth, not 100.
  EXPECT_EQ(screen.PointerX(), 14 - kArrowWidth);
  EXPECT_EQ(screen.PointerY(), 22 - kArrowHeight);
  screen.HidePointer();
  // Hiding puts back the 9s that were under the arrow.
  for (const std::string& row : BufferRows(screen, {{9, '.'}})) EXPECT_EQ(row, std::string(14, '.'));
  EXPECT_FALSE(screen.Pointer().Drawn());
}

TEST(ScreenPointer, TransparentIndexAvoidsTheArrowColours) {
  // The result is the lowest of 0, 1 and 2 that equals neither argument: (0,63) gives 1, (1,0)
  // gives 2, and (5,9) and (2,1) give 0.
  EXPECT_EQ(ArrowTransparentIndex(0, 63), 1);
  EXPECT_EQ(ArrowTransparentIndex(1, 0), 2);
  EXPECT_EQ(ArrowTransparentIndex(5, 9), 0);
  EXPECT_EQ(ArrowTransparentIndex(2, 1), 0);
}

TEST(ScreenPointer, HidesOnlyWhenADrawingTouchesIt) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 40 40");
  Screen& screen = Screen::Of(runner.In());
  screen.SetPointerPosition(10, 10);
  screen.DrawPointer();
  // This rectangle ends at column and row 9, one short of the pointer at (10,10), so lying next to
  // the pointer does not hide it.
  screen.HidePointerOver({0, 0, 10, 10});
  EXPECT_TRUE(screen.Pointer().Drawn());
  screen.HidePointerOver({19, 28, 5, 5});
  EXPECT_FALSE(screen.Pointer().Drawn());
}

// A mouse area's image has its own size and draws with index 0 as transparent; the arrow
// comes back coloured after a palette change.
TEST(ScreenPointer, AreaImagesAndRecolouring) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 6 3");
  Screen& screen = Screen::Of(runner.In());
  screen.Buffer().Fill(screen.Buffer().Bounds(), 9);
  base::Surface image(2, 2, 0);
  image.Row(0)[0] = 5;
  image.Row(1)[1] = 6;
  screen.Pointer().UseImage(image);
  // A 2 x 2 image is clamped to (6 - 2, 3 - 2) = (4,1). Its 5 lands at (4,1) and its 6 at (5,2),
  // while the zero pixels leave 9 showing.
  screen.SetPointerPosition(9, 9);
  screen.DrawPointer();
  EXPECT_EQ(BufferRows(screen, {{9, '.'}, {5, 'a'}, {6, 'b'}}),
            (std::vector<std::string>{"......", "....a.", ".....b"}));
  screen.HidePointer();
  screen.Pointer().UseArrow();
  // White at 200 is now the brightest entry.
  ScreenPalette& palette = ScreenPalette::Of(runner.In());
  // Bytes 600 to 602 belong to entry 200, since there are three bytes per entry. CountChange
  // records the change so the arrow is recoloured.
  palette.Current()[600] = palette.Current()[601] = palette.Current()[602] = 255;
  palette.CountChange();
  screen.SetPointerPosition(0, 0);
  screen.DrawPointer();
  // (1,2) is inside the arrow and takes the new brightest, 200. The outline at (0,2) keeps the
  // darkest, 0.
  EXPECT_EQ(screen.Buffer().At(1, 2), 200);
  EXPECT_EQ(screen.Buffer().At(0, 2), 0);
}

}  // namespace
}  // namespace player
