// The palette family: locks, entry 0 forced black, both fades (their steps and their timing on
// the virtual clock), and the brightest and darkest entries.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "platform/clock.h"
#include "player/palette.h"
#include "player/palette_index.h"
#include "player/screen.h"

namespace player {
namespace {

using testing::ScriptRunner;
using Entry = std::array<int, 3>;

// Reads entry `index` as three consecutive bytes of the current palette; nothing checks the index,
// so it must lie inside the table.
Entry EntryOf(ScreenPalette& palette, int index) {
  const auto* p = &palette.Current()[static_cast<size_t>(3 * index)];
  return {p[0], p[1], p[2]};
}

struct EntryCase {
  std::string script;
  int index;
  Entry expected;
};

// Locks set before SCREENGRAPHICS keep the entries' earlier black when the start palette is
// loaded; a third number of 1 locks and 0 unlocks. A start of -5 with count 10 covers only entries
// 0-4, a negative count locks nothing, and a start of 256 locks nothing. The fade cases use speed
// 0, so no time passes.
TEST(Palette, StartPaletteLocksAndFadeOut) {
  const std::vector<EntryCase> cases = {
      {"SCREENGRAPHICS R 4 4", 5, {5, 5, 5}},
      {"SCREENGRAPHICS R 4 4", 70, {6, 0, 0}},
      {"SCREENGRAPHICS R 4 4", 130, {0, 2, 0}},
      {"SCREENGRAPHICS R 4 4", 255, {0, 0, 63}},
      // Entries 250-255 only; locked entries keep their colour.
      {"SCREENPALETTELOCK 250 10 1\nSCREENGRAPHICS R 4 4", 249, {0, 0, 57}},
      {"SCREENPALETTELOCK 250 10 1\nSCREENGRAPHICS R 4 4", 255, {0, 0, 0}},
      {"SCREENPALETTELOCK 250 10 1\nSCREENPALETTELOCK 252 1 0\nSCREENGRAPHICS R 4 4", 252, {0, 0, 60}},
      // Values outside the table lock only what lies inside it.
      {"SCREENPALETTELOCK -5 10 1\nSCREENGRAPHICS R 4 4", 4, {0, 0, 0}},
      {"SCREENPALETTELOCK -5 10 1\nSCREENGRAPHICS R 4 4", 5, {5, 5, 5}},
      {"SCREENPALETTELOCK 10 -3 1\nSCREENGRAPHICS R 4 4", 10, {10, 10, 10}},
      {"SCREENPALETTELOCK 256 1 1\nSCREENGRAPHICS R 4 4", 255, {0, 0, 63}},
      // The fade lowers every unlocked byte by 64.
      {"SCREENGRAPHICS R 4 4\nSCREENFADESPEED 0\nSCREENFADEOUTCLEAR 0", 63, {0, 0, 0}},
      {"SCREENGRAPHICS R 4 4\nSCREENPALETTELOCK 70 1 1\nSCREENFADESPEED 0\nSCREENFADEOUTCLEAR 0", 70, {6, 0, 0}},
  };
  // Each case gets its own runner, so locks and fades from one case never reach the next.
  for (const EntryCase& c : cases) {
    ScriptRunner runner;
    EXPECT_EQ(runner.Run(c.script).error, "") << c.script;
    EXPECT_EQ(EntryOf(ScreenPalette::Of(runner.In()), c.index), c.expected) << c.script;
  }
}

// Entry 10 (bytes 30-32) is set to (200, 100, 2). Sixteen steps of 4 take 64 off each byte, giving
// 136 and 36, and the 2 stops at 0 instead of wrapping. The whole fade counts as one palette
// change, and the clear fills the screen with colour 7, checked at (3, 3).
TEST(Palette, FadeOutLowersByAStepOfFourSixteenTimes) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 4 4\nSCREENFADESPEED 0");
  ScreenPalette& palette = ScreenPalette::Of(runner.In());
  std::array<uint8_t, kPaletteBytes> colours{};
  colours[30] = 200;
  colours[31] = 100;
  colours[32] = 2;
  palette.Merge(colours.data());
  const uint32_t changes = palette.ChangeCount();
  EXPECT_EQ(runner.Run("SCREENFADEOUTCLEAR 7").error, "");
  EXPECT_EQ(EntryOf(palette, 10), (Entry{136, 36, 0}));
  EXPECT_EQ(palette.ChangeCount(), changes + 1);
  EXPECT_EQ(Screen::Of(runner.In()).Buffer().At(3, 3), 7);
}

// Forcing blackens entry 0 at once and makes later merges leave it black. Releasing it keeps the
// black, and only a further merge brings back the 9s.
TEST(Palette, ZeroBlackLocksEntryZeroUntilReleased) {
  ScriptRunner runner;
  ScreenPalette& palette = ScreenPalette::Of(runner.In());
  std::array<uint8_t, kPaletteBytes> colours{};
  colours[0] = colours[1] = colours[2] = 9;
  palette.Merge(colours.data());
  runner.Run("SCREENFORCEPALETTEZEROBLACK 1");
  EXPECT_EQ(EntryOf(palette, 0), (Entry{0, 0, 0}));
  palette.Merge(colours.data());
  EXPECT_EQ(EntryOf(palette, 0), (Entry{0, 0, 0}));
  runner.Run("SCREENFORCEPALETTEZEROBLACK 0");
  EXPECT_EQ(EntryOf(palette, 0), (Entry{0, 0, 0}));  // released, not restored
  palette.Merge(colours.data());
  EXPECT_EQ(EntryOf(palette, 0), (Entry{9, 9, 9}));
}

// Sees the current palette's entry 1 each time a fade step waits.
class StepRecorder : public EngineDisplay {
 public:
  // Records nothing until machine is set, which can only happen after the Machine has been built
  // around this display.
  void Service() override {
    if (machine != nullptr) seen.push_back(EntryOf(ScreenPalette::Of(*machine), 1));
  }
  Machine* machine = nullptr;
  std::vector<Entry> seen;
};

// The target for entry 1 is (63, 64, 200). The first wait shows each byte lowered by 63 and
// clamped at 0, giving (0, 1, 137); the amount shrinks by 4 each step down to 3, giving (60, 61,
// 197) at the last wait. The exact target is set only after the last wait, and the fade counts as
// one change.
TEST(Palette, FadeInStepsFromBlackToTheTarget) {
  StepRecorder recorder;
  Machine machine(&recorder);
  recorder.machine = &machine;
  machine.RunScriptText("test.ss", "SCREENGRAPHICS R 4 4\nSCREENFADESPEED 0");
  std::array<uint8_t, kPaletteBytes> target{};
  target[3] = 63;
  target[4] = 64;
  target[5] = 200;
  // Drops what was recorded while the set-up script ran, so only FadeIn's waits are counted.
  recorder.seen.clear();
  ScreenPalette& palette = ScreenPalette::Of(machine);
  const uint32_t changes = palette.ChangeCount();
  palette.FadeIn(machine, target.data());
  ASSERT_EQ(recorder.seen.size(), static_cast<size_t>(kFadeSteps));
  EXPECT_EQ(recorder.seen.front(), (Entry{0, 1, 137}));
  EXPECT_EQ(recorder.seen.back(), (Entry{60, 61, 197}));
  EXPECT_EQ(EntryOf(palette, 1), (Entry{63, 64, 200}));
  EXPECT_EQ(palette.ChangeCount(), changes + 1);
}

// Runs each test of this fixture on the virtual clock and goes back to the real clock afterwards,
// even when a check fails.
class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseVirtualClock(true); }
  void TearDown() override { platform::UseVirtualClock(false); }
};

TEST_F(VirtualClock, FadesTakeSixteenStepsOfTheFadeSpeed) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 4 4");
  ScreenPalette& palette = ScreenPalette::Of(runner.In());
  const std::array<uint8_t, kPaletteBytes> target{};
  struct TimingCase {
    int speed;
    uint32_t least, most;
  };
  // Speed 15 over sixteen steps gives 240 ms, with up to 5 ms allowed beyond that; speed 0 and a
  // negative speed take no time. The same bounds apply to FadeIn and to SCREENFADEOUTCLEAR.
  for (const TimingCase& c : {TimingCase{15, 240, 245}, TimingCase{0, 0, 0}, TimingCase{-20, 0, 0}}) {
    palette.SetFadeSpeed(c.speed);
    uint32_t start = platform::NowMilliseconds();
    palette.FadeIn(runner.In(), target.data());
    uint32_t took = platform::NowMilliseconds() - start;
    EXPECT_GE(took, c.least) << c.speed;
    EXPECT_LE(took, c.most) << c.speed;
    start = platform::NowMilliseconds();
    runner.Run("SCREENFADEOUTCLEAR 0");
    took = platform::NowMilliseconds() - start;
    EXPECT_GE(took, c.least) << c.speed;
    EXPECT_LE(took, c.most) << c.speed;
  }
}

// 3302600 is 200 + 256 * 100 + 65536 * 50, with red in the low byte. After a fade to a bitmap
// given one value, its other entries such as 2 are black. Without BITMAPSETPALETTEVALUE, entry 2
// keeps the start colour (2, 2, 2).
TEST(Palette, FadeInToABitmapsPalette) {
  const std::string bitmap = "BITMAPALLOC B 2 2\nSCREENFADESPEED 0\n";
  const std::string colour = "BITMAPSETPALETTEVALUE B 1 3302600\n";  // (200, 100, 50)
  const std::vector<EntryCase> cases = {
      {"SCREENGRAPHICS R 4 4\n" + bitmap + colour + "BITMAPFADEINPALETTE B", 1, {200, 100, 50}},
      {"SCREENGRAPHICS R 4 4\n" + bitmap + colour + "BITMAPFADEINPALETTE B", 2, {0, 0, 0}},
      // A bitmap without a palette leaves the screen's alone.
      {"SCREENGRAPHICS R 4 4\n" + bitmap + "BITMAPFADEINPALETTE B", 2, {2, 2, 2}},
      // Without a window the palette is taken over at once.
      {bitmap + colour + "BITMAPFADEINPALETTE B", 1, {200, 100, 50}},
  };
  for (const EntryCase& c : cases) {
    ScriptRunner runner;
    EXPECT_EQ(runner.Run(c.script).error, "") << c.script;
    EXPECT_EQ(EntryOf(ScreenPalette::Of(runner.In()), c.index), c.expected) << c.script;
  }
  ScriptRunner runner;
  // A number that names no allocated bitmap is rejected as a bad frame parameter.
  EXPECT_EQ(runner.Run("BITMAPFADEINPALETTE 9000").error,
            testing::CommandErrorText("  Bad frame parameter:\r\n    ", "BITMAPFADEINPALETTE 9000", 1));
}

// entries overrides only the listed indices of a palette filled with 1s.
struct IndexCase {
  std::vector<std::pair<int, Entry>> entries;  // the rest are (1, 1, 1)
  int darkest, brightest;
};

TEST(Palette, BrightestAndDarkestIndex) {
  const std::vector<IndexCase> cases = {
      // All alike: the darkest is the first, the brightest the last.
      {{}, 0, 255},
      {{{3, {255, 255, 255}}, {9, {255, 255, 255}}, {4, {0, 0, 0}}, {7, {0, 0, 0}}}, 4, 9},
      // The darkest by its strongest component, the brightest by its weakest.
      {{{20, {10, 0, 0}}, {21, {0, 0, 0}}, {0, {5, 5, 5}}, {30, {255, 255, 0}}, {31, {100, 100, 100}}}, 21, 31},
      {{{0, {2, 2, 2}}, {1, {2, 1, 1}}, {2, {1, 2, 2}}}, 3, 0},
  };
  // In the last case entries 0-2 all have a strongest component of 2, so index 3, the first entry
  // left at 1, is darkest. Entry 0 is brightest as the only one whose weakest component is 2. In
  // the case before it, (255, 255, 0) loses to (100, 100, 100) because its weakest component is 0.
  for (size_t i = 0; i < cases.size(); ++i) {
    std::array<uint8_t, kPaletteBytes> palette{};
    palette.fill(1);
    for (const auto& [index, colour] : cases[i].entries) {
      for (int c = 0; c < 3; ++c) palette[static_cast<size_t>(3 * index + c)] = static_cast<uint8_t>(colour[c]);
    }
    EXPECT_EQ(DarkestIndex(palette.data()), cases[i].darkest) << i;
    EXPECT_EQ(BrightestIndex(palette.data()), cases[i].brightest) << i;
  }
  ScriptRunner runner;
  auto run = runner.Run("SCREENGRAPHICS R 4 4\nSCREENGETBRIGHTESTPALETTEINDEX B\nSCREENGETDARKESTPALETTEINDEX D");
  EXPECT_EQ(run.Var("B"), "63");
  EXPECT_EQ(run.Var("D"), "0");
}

}  // namespace
}  // namespace player
