// The ANIMATION commands run as scripts on the headless screen, over small animations written
// by the encoder in each test. Each frame k of a test animation is filled with colour k + 1
// (except where a case paints it otherwise), so a pixel tells which frame is shown. A display
// that records the screen between commands and at every pass of the play loop shows what was
// played.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "file_bytes.h"
#include "platform/clock.h"
#include "player/animations.h"
#include "player/bitmaps.h"
#include "player/machine.h"
#include "player/palette.h"
#include "player/screen.h"
#include "quarn/writer.h"
#include "temp_folder.h"
#include "vocabulary/palette.h"

namespace player {
namespace {

using testing::CommandErrorText;

constexpr int kWidth = 16;
constexpr int kHeight = 8;

// Palette of frame `k`: entry i is (i, k, 255 - i) in 6-bit steps.
std::array<uint8_t, 768> FramePalette(int k) {
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(3 * i)] = base::Expand6(static_cast<uint8_t>(i >> 2));
    palette[static_cast<size_t>(3 * i + 1)] = base::Expand6(static_cast<uint8_t>(k));
    palette[static_cast<size_t>(3 * i + 2)] = base::Expand6(static_cast<uint8_t>(63 - (i >> 2)));
  }
  return palette;
}

struct AnimationRecipe {
  int frames = 10;
  bool ring = false;
  int width = kWidth;
  int height = kHeight;
  int paletteEvery = 0;  // a new palette every n frames (0: frame 0's only)
  // Paints frame k; by default the whole picture is k + 1.
  std::function<void(int, std::vector<uint8_t>&)> paint;
};

void WriteAnimation(const std::string& path, const AnimationRecipe& recipe) {
  quarn::WriterOptions options;
  options.width = static_cast<uint32_t>(recipe.width);
  options.height = static_cast<uint32_t>(recipe.height);
  options.frameRate = 100;
  options.ringFrame = recipe.ring;
  auto writer = quarn::QuarnWriter::Create(path, options);
  ASSERT_NE(writer, nullptr);
  std::vector<uint8_t> pixels(static_cast<size_t>(recipe.width * recipe.height));
  for (int k = 0; k < recipe.frames; ++k) {
    std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(k + 1));
    if (recipe.paint) recipe.paint(k, pixels);
    const int paletteFrame = recipe.paletteEvery == 0 ? 0 : k / recipe.paletteEvery * recipe.paletteEvery;
    ASSERT_TRUE(writer->AddFrame(pixels, FramePalette(paletteFrame)));
  }
  ASSERT_TRUE(writer->Close());
}

// What the screen showed at one moment.
struct Snapshot {
  std::vector<uint8_t> pixels;  // the buffer, rows from the top
  std::array<uint8_t, 768> palette{};
  uint32_t clock = 0;
};

// Records the screen whenever the machine services its display: between commands and once per
// pass of a play loop (and at every fade step).
class Recorder : public EngineDisplay {
 public:
  void Service() override {
    if (machine == nullptr || !recording) return;
    Screen& screen = Screen::Of(*machine);
    if (!screen.HasWindow()) return;
    Snapshot shot;
    for (int y = 0; y < screen.Height(); ++y) {
      const uint8_t* row = screen.Buffer().Row(y);
      shot.pixels.insert(shot.pixels.end(), row, row + screen.Width());
    }
    std::copy_n(ScreenPalette::Of(*machine).Current().data(), 768, shot.palette.data());
    shot.clock = platform::NowMilliseconds();
    shots.push_back(std::move(shot));
  }
  void ShowErrorBox(std::string_view, std::string_view text) override { error.assign(text); }

  Machine* machine = nullptr;
  bool recording = false;
  std::vector<Snapshot> shots;
  std::string error;
};

class AnimationTest : public ::testing::Test {
 protected:
  AnimationTest() : machine_(&recorder_) {
    recorder_.machine = &machine_;
    platform::UseVirtualClock(true);
  }
  ~AnimationTest() override { platform::UseVirtualClock(false); }

  std::string Make(const std::string& name, const AnimationRecipe& recipe = {}) {
    const std::string path = (folder_.Path() / name).string();
    WriteAnimation(path, recipe);
    return path;
  }

  // Runs a script; the error box text, empty when it ended normally.
  std::string Run(const std::string& text) {
    recorder_.error.clear();
    try {
      machine_.RunScriptText("test.ss", text);
    } catch (const ScriptAbort&) {
      machine_.AbandonScripts();
    }
    return recorder_.error;
  }
  std::string Var(std::string_view name) { return std::string(machine_.VarGet(name)); }
  Screen& TheScreen() { return Screen::Of(machine_); }
  uint8_t Pixel(int x, int y) { return TheScreen().Buffer().At(x, y); }
  void Clear(uint8_t colour) { TheScreen().Buffer().Fill(TheScreen().Buffer().Bounds(), colour); }
  // The picture of a bitmap as one value per pixel.
  std::vector<uint8_t> BitmapPixels(int number) {
    Bitmap* bitmap = BitmapTable::Of(machine_).Find(number);
    std::vector<uint8_t> pixels;
    if (bitmap == nullptr) return pixels;
    for (int y = 0; y < bitmap->pixels.Height(); ++y) {
      for (int x = 0; x < bitmap->pixels.Width(); ++x) pixels.push_back(bitmap->pixels.At(x, y));
    }
    return pixels;
  }
  // The frame colours the recorded passes showed at screen pixel (x, y), repeats merged.
  std::vector<int> ShownAt(int x, int y, int width) {
    std::vector<int> shown;
    for (const Snapshot& shot : recorder_.shots) {
      const int value = shot.pixels[static_cast<size_t>(y * width + x)];
      if (shown.empty() || shown.back() != value) shown.push_back(value);
    }
    return shown;
  }

  quarn_test::TempFolder folder_{"animations"};
  Recorder recorder_;
  Machine machine_;
};

std::vector<int> Sequence(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> values;
  for (auto [from, to] : runs) {
    for (int v = from; v <= to; ++v) values.push_back(v);
  }
  return values;
}

// ---- ANIMATIONPLAY ---------------------------------------------------------------------------

struct PlayCase {
  const char* name;
  bool ring;
  int count;
  std::vector<int> shown;  // frame colours at the animation's top-left pixel, repeats merged
  int lastFrame;           // the colour left on the screen
};

class PlayCountTest : public AnimationTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayCountTest, ShowsEveryFrameCountTimesAndStopsOnTheLast) {
  const PlayCase& c = GetParam();
  AnimationRecipe recipe;
  recipe.ring = c.ring;
  const std::string path = Make("a.qrn", recipe);
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  recorder_.recording = true;
  ASSERT_EQ(Run("ANIMATIONPLAY R 8 4 " + std::to_string(c.count) + " 0 \"" + path + "\"\n"), "");
  EXPECT_EQ(Var("R"), "1");
  // The first record is taken before the command, on the empty screen.
  std::vector<int> expected{0};
  expected.insert(expected.end(), c.shown.begin(), c.shown.end());
  EXPECT_EQ(ShownAt(8, 4, 32), expected);
  EXPECT_EQ(Pixel(8, 4), c.lastFrame);
  EXPECT_EQ(Pixel(7, 4), 0);
}

const PlayCase kPlayCases[] = {
    {"TwiceWithoutRing", false, 2, Sequence({{1, 10}, {1, 10}}), 10},
    {"TwiceWithRing", true, 2, Sequence({{1, 10}, {1, 10}}), 10},
    {"Once", false, 1, Sequence({{1, 10}}), 10},
    {"CountZeroShowsNothing", false, 0, {}, 0},
};

struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    return param.param.name;
  }
};

INSTANTIATE_TEST_SUITE_P(Counts, PlayCountTest, ::testing::ValuesIn(kPlayCases), CaseName());

TEST_F(AnimationTest, PlayIsPacedByTheFrameRateUnlessToldNotToWait) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  const uint32_t start = platform::NowMilliseconds();
  ASSERT_EQ(Run("ANIMATIONPLAY R 0 0 1 0 \"" + path + "\"\n"), "");
  const uint32_t paced = platform::NowMilliseconds() - start;
  EXPECT_GE(paced, 900u);
  EXPECT_LE(paced, 1100u);
  const uint32_t again = platform::NowMilliseconds();
  ASSERT_EQ(Run("ANIMATIONPLAY R 0 0 1 4 \"" + path + "\"\n"), "");
  EXPECT_LT(platform::NowMilliseconds() - again, 20u);
}

TEST_F(AnimationTest, PlayPositionsRoundCentreAndClipAtTheEdges) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  // x 13 is played at 12.
  ASSERT_EQ(Run("ANIMATIONPLAY R 13 1 1 4 \"" + path + "\"\n"), "");
  EXPECT_EQ(Pixel(11, 1), 0);
  EXPECT_EQ(Pixel(12, 1), 10);
  EXPECT_EQ(Pixel(27, 8), 10);
  Clear(0);
  ASSERT_EQ(Run("ANIMATIONPLAY R -1 -1 1 4 \"" + path + "\"\n"), "");
  EXPECT_EQ(Pixel(8, 4), 10);
  EXPECT_EQ(Pixel(7, 4), 0);
  EXPECT_EQ(Pixel(23, 11), 10);
  EXPECT_EQ(Pixel(23, 12), 0);
  // Reaching past the right and the left edge: the visible part is shown.
  Clear(0);
  ASSERT_EQ(Run("ANIMATIONPLAY R 24 0 1 4 \"" + path + "\"\n"), "");
  EXPECT_EQ(Pixel(23, 0), 0);
  EXPECT_EQ(Pixel(24, 0), 10);
  EXPECT_EQ(Pixel(31, 7), 10);
  Clear(0);
  ASSERT_EQ(Run("ANIMATIONPLAY R -8 12 1 4 \"" + path + "\"\n"), "");
  EXPECT_EQ(Pixel(7, 12), 10);
  EXPECT_EQ(Pixel(7, 15), 10);
  EXPECT_EQ(Pixel(8, 12), 0);
}

TEST_F(AnimationTest, PlayTakesTheAnimationsPaletteUnlessToldToIgnoreIt) {
  AnimationRecipe recipe;
  recipe.paletteEvery = 5;
  const std::string path = Make("a.qrn", recipe);
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\nANIMATIONPLAY R 0 0 1 516 \"" + path + "\"\n"), "");
  const auto start = ScreenPalette::StartPalette();
  EXPECT_TRUE(std::equal(start.begin(), start.end(), ScreenPalette::Of(machine_).Current().begin()));
  ASSERT_EQ(Run("ANIMATIONPLAY R 0 0 1 4 \"" + path + "\"\n"), "");
  const auto last = FramePalette(5);
  EXPECT_TRUE(std::equal(last.begin(), last.end(), ScreenPalette::Of(machine_).Current().begin()));
}

TEST_F(AnimationTest, FadesRunOnTheClockFromBlackAndDownAgain) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  recorder_.recording = true;
  const uint32_t start = platform::NowMilliseconds();
  ASSERT_EQ(Run("ANIMATIONPLAY R 0 0 1 100 \"" + path + "\"\n"), "");
  // Two fades of 16 steps of 15 ms; no pacing.
  const uint32_t took = platform::NowMilliseconds() - start;
  EXPECT_GE(took, 2 * 16 * 15u - 15);
  EXPECT_LE(took, 2 * 16 * 15u + 30);
  // The play starts from black; the first frame is on the screen before the palette is
  // whole, which brightens step by step to the animation's; the fade-out ends at black.
  const auto target = FramePalette(0);
  ASSERT_GE(recorder_.shots.size(), 3u);
  const auto& first = recorder_.shots[1].palette;
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint8_t v) { return v == 0; }));
  bool reachedTarget = false;
  bool frameBeforeTarget = false;
  int brightest = -1;
  for (const Snapshot& shot : recorder_.shots) {
    if (std::equal(target.begin(), target.end(), shot.palette.begin())) reachedTarget = true;
    if (reachedTarget) continue;
    if (shot.pixels[0] == 1) frameBeforeTarget = true;
    EXPECT_GE(shot.palette[3 * 255], brightest);  // never darker on the way up
    brightest = shot.palette[3 * 255];
  }
  EXPECT_TRUE(frameBeforeTarget);
  EXPECT_TRUE(reachedTarget);
  // The fade-out takes 16 steps of 4 off every component.
  const auto current = ScreenPalette::Of(machine_).Current();
  for (size_t i = 0; i < 768; ++i) EXPECT_LE(current[i], std::max(0, target[i] - 64)) << i;
}

// The background has colour 50; frames are colour k + 1 with a hole of the transparent colour
// (128) in columns 4-7.
TEST_F(AnimationTest, OverlayShowsTheBackgroundThroughAndRestoresIt) {
  AnimationRecipe recipe;
  recipe.frames = 3;
  recipe.paint = [](int, std::vector<uint8_t>& pixels) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 4; x < 8; ++x) pixels[static_cast<size_t>(y * kWidth + x)] = 128;
    }
  };
  const std::string path = Make("a.qrn", recipe);
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  Clear(50);
  const auto before = std::vector<uint8_t>(ScreenPalette::Of(machine_).Current().begin(),
                                           ScreenPalette::Of(machine_).Current().end());
  recorder_.recording = true;
  ASSERT_EQ(Run("ANIMATIONPLAY R 8 4 1 260 \"" + path + "\"\n"), "");
  recorder_.recording = false;
  // During play: frame pixels where the frame has them, the background through the hole.
  ASSERT_GE(recorder_.shots.size(), 3u);
  bool sawOverlay = false;
  for (const Snapshot& shot : recorder_.shots) {
    auto at = [&](int x, int y) { return shot.pixels[static_cast<size_t>(y * 32 + x)]; };
    if (at(8, 4) == 0 || at(8, 4) == 50) continue;
    sawOverlay = true;
    EXPECT_EQ(at(12, 4), 50);
    EXPECT_EQ(at(16, 4), at(8, 4));
    EXPECT_EQ(at(7, 4), 50);
  }
  EXPECT_TRUE(sawOverlay);
  // Afterwards: the background and the palette of before.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(x, y), 50) << x << "," << y;
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), ScreenPalette::Of(machine_).Current().begin()));
}

TEST_F(AnimationTest, SaveAndRestorePutsTheScreenBack) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  Clear(50);
  ASSERT_EQ(Run("ANIMATIONPLAY R 8 4 1 20 \"" + path + "\"\n"), "");
  EXPECT_EQ(Var("R"), "1");
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(x, y), 50) << x << "," << y;
  }
}

TEST_F(AnimationTest, EscapeStopsAPlayAndOtherKeysAreSwallowed) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  std::string error;
  ASSERT_TRUE(TheScreen().Events().InjectKeyList("x,y,ESCAPE,z", error)) << error;
  recorder_.recording = true;
  // Played for ever but for the keys.
  ASSERT_EQ(Run("ANIMATIONPLAY R 0 0 -1 132 \"" + path + "\"\n"), "");
  EXPECT_EQ(Var("R"), "1");
  // The keys before Escape each took one frame; the key after it is still queued.
  EXPECT_GE(Pixel(0, 0), 3);
  EXPECT_LE(Pixel(0, 0), 6);
  EXPECT_GE(TheScreen().KeyCount(), 1u);
}

// A frame without a key counts as a wait that timed out: each DELAY of the key list holds the
// keys after it back by one frame.
TEST_F(AnimationTest, ScriptedDelaysHoldKeysBackFrameByFrame) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  std::string error;
  ASSERT_TRUE(TheScreen().Events().InjectKeyList("DELAY,DELAY,ESCAPE", error)) << error;
  ASSERT_EQ(Run("ANIMATIONPLAY R 0 0 -1 132 \"" + path + "\"\n"), "");
  EXPECT_EQ(Pixel(0, 0), 3);
}

// With a sound track the play is paced by the sound's position, which the headless device
// moves with the clock.
TEST_F(AnimationTest, PlayWithSoundIsPacedByIt) {
  const std::string path = (folder_.Path() / "sound.qrn").string();
  quarn::WriterOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.frameRate = 100;
  options.trackFormat[0] = quarn::PlainTrackFormat(11025, 1, 8);
  auto writer = quarn::QuarnWriter::Create(path, options);
  ASSERT_NE(writer, nullptr);
  std::vector<uint8_t> pixels(kWidth * kHeight);
  const std::vector<uint8_t> pcm(1103, 0x80);
  for (int k = 0; k < 10; ++k) {
    std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(k + 1));
    ASSERT_TRUE(writer->AddFrame(pixels, FramePalette(0)));
    ASSERT_TRUE(writer->AddAudio(0, pcm));
  }
  ASSERT_TRUE(writer->Close());
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\n"), "");
  const uint32_t start = platform::NowMilliseconds();
  ASSERT_EQ(Run("ANIMATIONPLAY R 0 0 1 0 \"" + path + "\"\n"), "");
  const uint32_t took = platform::NowMilliseconds() - start;
  EXPECT_EQ(Var("R"), "1");
  EXPECT_EQ(Pixel(0, 0), 10);
  // A second of sound, plus the lead the sound output keeps before it starts the device.
  EXPECT_GE(took, 900u);
  EXPECT_LE(took, 2500u);
}

TEST_F(AnimationTest, PlayingAnOpenSlotLeavesItOpenOnItsLastFrame) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\nANIMATIONOPEN A 0 \"" + path + "\"\n"
                "ANIMATIONPLAY R 0 0 1 4 \" %A%\"\nANIMATIONPLAY S 0 0 1 4 A\n"),
            "");
  EXPECT_EQ(Var("A"), "3000");
  EXPECT_EQ(Var("R"), "1");
  EXPECT_EQ(Var("S"), "1");
  ASSERT_NE(AnimationTable::Of(machine_).Find(3000), nullptr);
  EXPECT_EQ(AnimationTable::Of(machine_).Find(3000)->anim->frameNumber, 9u);
}

// A seek past the last frame must not leave a play stepping for ever.
TEST_F(AnimationTest, PlayAfterASeekPastTheEndEnds) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\nANIMATIONOPEN A 0 \"" + path + "\"\nANIMATIONGOTO A 99999\n"
                "ANIMATIONPLAY R 0 0 1 4 A\n"),
            "");
  EXPECT_EQ(Var("R"), "1");
}

TEST_F(AnimationTest, ANameThatIsAnEmptySlotNumberIsAFileName) {
  Make("3005.qrn");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Path());
  const std::string error = Run("SCREENGRAPHICS W 32 16\nANIMATIONPLAY R 0 0 1 4 3005\nANIMATIONPLAY S 0 0 1 4 3006\n");
  std::filesystem::current_path(before);
  ASSERT_EQ(error, "");
  EXPECT_EQ(Var("R"), "1");
  EXPECT_EQ(Var("S"), "0");
  EXPECT_EQ(Pixel(0, 0), 10);
}

// An overlay play of a slot decodes into pictures of its own that go with the command; the
// slot's next step must draw on its own target again (a sanitizer run shows any stale write).
TEST_F(AnimationTest, SlotStepsAfterAnOverlayPlayDrawOnItsOwnTarget) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\nANIMATIONOPEN A 0 \"" + path + "\"\n"
                "ANIMATIONTOSCREEN A 16 8\nANIMATIONPLAY R 0 0 1 260 A\nANIMATIONBACKTOSTART A\n"
                "ANIMATIONADVANCE A\n"),
            "");
  EXPECT_EQ(Pixel(16, 8), 1);
  EXPECT_EQ(Pixel(0, 0), 0);
}

// ---- stepping ----------------------------------------------------------------------------------

TEST_F(AnimationTest, AdvanceStaysOnTheLastFrameOnceThenStartsAgain) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\nANIMATIONOPEN A 0 \"" + path + "\"\nANIMATIONTOSCREEN A 0 0\n"), "");
  for (int k = 1; k <= 10; ++k) {
    ASSERT_EQ(Run("ANIMATIONADVANCE A\n"), "");
    ASSERT_EQ(Pixel(0, 0), k);
  }
  EXPECT_TRUE(AnimationTable::Of(machine_).Find(3000)->atEnd);
  ASSERT_EQ(Run("ANIMATIONADVANCE A\n"), "");
  EXPECT_EQ(Pixel(0, 0), 1);
  EXPECT_FALSE(AnimationTable::Of(machine_).Find(3000)->atEnd);
}

struct SeekCase {
  const char* name;
  std::string seek;  // run after ten steps (the slot then stays on its last frame)
  int shown;         // what the next step shows
};

class SeekTest : public AnimationTest, public ::testing::WithParamInterface<SeekCase> {};

// Seeking ends the stay on the last frame: the next step shows the frame sought.
TEST_P(SeekTest, TheNextStepShowsTheFrameSought) {
  const std::string path = Make("a.qrn");
  std::string script = "SCREENGRAPHICS W 32 16\nANIMATIONOPEN A 0 \"" + path + "\"\nANIMATIONTOSCREEN A 0 0\n";
  for (int k = 0; k < 10; ++k) script += "ANIMATIONADVANCE A\n";
  script += GetParam().seek + "\nANIMATIONADVANCE A\n";
  ASSERT_EQ(Run(script), "");
  EXPECT_EQ(Pixel(0, 0), GetParam().shown);
}

const SeekCase kSeekCases[] = {
    {"BackToStart", "ANIMATIONBACKTOSTART A", 1},
    {"GotoZero", "ANIMATIONGOTO A 0", 1},
    {"GotoOne", "ANIMATIONGOTO A 1", 1},
    {"GotoFour", "ANIMATIONGOTO A 4", 4},
};

INSTANTIATE_TEST_SUITE_P(Seeks, SeekTest, ::testing::ValuesIn(kSeekCases), CaseName());

TEST_F(AnimationTest, AdvanceIntoABitmapGivesItTheFramesPalette) {
  AnimationRecipe recipe;
  recipe.frames = 3;
  const std::string path = Make("a.qrn", recipe);
  ASSERT_EQ(Run("BITMAPALLOC B 16 8\nANIMATIONOPEN A 0 \"" + path + "\"\nANIMATIONTOBITMAP A B\n"
                "ANIMATIONADVANCE A\n"),
            "");
  Bitmap* bitmap = BitmapTable::Of(machine_).Find(9000);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(BitmapPixels(9000), std::vector<uint8_t>(16 * 8, 1));
  ASSERT_NE(bitmap->palette, nullptr);
  const auto first = FramePalette(0);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), bitmap->palette->Bytes().begin()));
  // The next frame brings no palette: the bitmap's goes.
  ASSERT_EQ(Run("ANIMATIONADVANCE A\n"), "");
  EXPECT_EQ(BitmapPixels(9000), std::vector<uint8_t>(16 * 8, 2));
  EXPECT_EQ(bitmap->palette, nullptr);
}

// A bound bitmap that is freed ends the binding: the bitmap allocated next (perhaps at the same
// number) is never drawn into. A sanitizer run shows any write into the freed one.
TEST_F(AnimationTest, ABitmapFreedUnderABoundSlotIsNeverWritten) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("BITMAPALLOC B 16 8\nANIMATIONOPEN A 0 \"" + path + "\"\nANIMATIONTOBITMAP A B\n"
                "ANIMATIONADVANCE A\nBITMAPFREE B\nANIMATIONADVANCE A\nBITMAPALLOC C 16 8\n"
                "ANIMATIONADVANCE A\nANIMATIONADVANCENOPALETTE A\n"),
            "");
  EXPECT_EQ(Var("C"), "9000");
  EXPECT_EQ(BitmapPixels(9000), std::vector<uint8_t>(16 * 8, 0));
}

// A bitmap smaller than the animation receives the part that fits.
TEST_F(AnimationTest, DecodingIntoASmallBitmapIsCutToIt) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("BITMAPALLOC B 6 3\nANIMATIONOPEN A 0 \"" + path + "\"\nANIMATIONTOBITMAP A B\n"
                "ANIMATIONADVANCE A\n"),
            "");
  EXPECT_EQ(BitmapPixels(9000), std::vector<uint8_t>(6 * 3, 1));
}

TEST_F(AnimationTest, AWindowMadeAnewIsFollowedAndNoWindowDrawsNothing) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\nANIMATIONOPEN A 0 \"" + path + "\"\nANIMATIONTOSCREEN A 4 4\n"
                "ANIMATIONADVANCE A\nSCREENTEXT\nANIMATIONADVANCE A\nSCREENGRAPHICS W 64 32\n"
                "ANIMATIONADVANCE A\n"),
            "");
  EXPECT_EQ(TheScreen().Width(), 64);
  EXPECT_EQ(Pixel(4, 4), 3);
}

// ---- LOADTOBITMAP, queries, errors ---------------------------------------------------------------

TEST_F(AnimationTest, LoadToBitmapGivesEachVariableAFrame) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("ANIMATIONLOADTOBITMAP \"" + path + "\" P Q R ; VARSET Z 1\n"), "");
  // The decode bitmap comes first and receives the last frame.
  EXPECT_EQ(Var("P"), "9001");
  EXPECT_EQ(Var("Q"), "9002");
  EXPECT_EQ(Var("R"), "9000");
  EXPECT_EQ(Var("Z"), "1");
  EXPECT_EQ(BitmapPixels(9001), std::vector<uint8_t>(16 * 8, 1));
  EXPECT_EQ(BitmapPixels(9002), std::vector<uint8_t>(16 * 8, 2));
  EXPECT_EQ(BitmapPixels(9000), std::vector<uint8_t>(16 * 8, 3));
  // Only the first frame changed the palette.
  EXPECT_NE(BitmapTable::Of(machine_).Find(9001)->palette, nullptr);
  EXPECT_EQ(BitmapTable::Of(machine_).Find(9002)->palette, nullptr);
  EXPECT_EQ(BitmapTable::Of(machine_).Find(9000)->palette, nullptr);
  for (int i = 0; i < kAnimationSlots; ++i) EXPECT_FALSE(AnimationTable::Of(machine_).AtSlot(i).Filled());

  ASSERT_EQ(Run("ANIMATIONLOADTOBITMAP \"missing.qrn\" X Y\n"), "");
  EXPECT_EQ(Var("X"), "0");
  EXPECT_EQ(Var("Y"), "0");
}

TEST_F(AnimationTest, QueriesAndTheList) {
  AnimationRecipe recipe;
  recipe.frames = 4;
  recipe.width = 12;
  recipe.height = 8;
  const std::string path = Make("clip.qrn", recipe);
  const std::string debug = (folder_.Path() / "debug.txt").string();
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\nANIMATIONOPEN A 3 \"" + path + "\"\nANIMATIONOPEN B 0 \"" + path +
                "\"\nANIMATIONFRAMES F B\nANIMATIONWIDTH X B\nANIMATIONHEIGHT Y B\n"
                "ANIMATIONOPEN N 0 nothing\nANIMATIONCLOSE A\nANIMATIONSTILLDELAY D B\n"
                "DEBUGFILE \"" + debug + "\"\nANIMATIONLIST\n"),
            "");
  EXPECT_EQ(Var("A"), "3000");
  EXPECT_EQ(Var("B"), "3001");
  EXPECT_EQ(Var("F"), "4");
  EXPECT_EQ(Var("X"), "12");
  EXPECT_EQ(Var("Y"), "8");
  EXPECT_EQ(Var("N"), "0");
  EXPECT_EQ(Var("D"), "1");
  const std::vector<uint8_t> bytes = testing_files::ReadFileBytes(debug);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("\r\nNumber: 3001  Name: clip  Width: 12  Height: 8\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Number: 3000"), std::string::npos);
}

struct ErrorCase {
  const char* name;
  std::string script;  // the failing command is on line 2
  std::string_view message;
  std::string line;
};

class AnimationErrorTest : public AnimationTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(AnimationErrorTest, StopsTheScriptWithItsMessage) {
  const ErrorCase& c = GetParam();
  const std::string error = Run(c.script);
  if (c.message == kNoWindowMessage) {
    EXPECT_NE(error.find("A window hasn't been created yet"), std::string::npos) << error;
  } else {
    EXPECT_EQ(error, CommandErrorText(c.message, c.line, 2));
  }
}

const ErrorCase kErrorCases[] = {
    {"EmptySlot", "VARSET A 1\nANIMATIONADVANCE 3000\n", kBadAnimation, "ANIMATIONADVANCE 3000"},
    {"PastTheSlots", "VARSET A 1\nANIMATIONCLOSE 3032\n", kBadAnimation, "ANIMATIONCLOSE 3032"},
    {"FailedOpenFillsNoSlot", "ANIMATIONOPEN A 0 nothing\nANIMATIONTOBITMAP 3000 9000\n", kBadAnimation,
     "ANIMATIONTOBITMAP 3000 9000"},
    {"EmptyName", "SCREENGRAPHICS W 32 16\nANIMATIONPLAY R 0 0 1 0 \"\"\n",
     "  Needed a non-empty parameter in command:\r\n    ", "ANIMATIONPLAY R 0 0 1 0 \"\""},
    {"NoFileName", "VARSET A 1\nANIMATIONLOADTOBITMAP\n", "  Needed a parameter in command:\r\n    ",
     "ANIMATIONLOADTOBITMAP "},
    {"PlayWithoutWindow", "VARSET A 1\nANIMATIONPLAY R 0 0 1 0 \"x\"\n", kNoWindowMessage, ""},
    {"ListWithoutWindow", "ANIMATIONOPEN A 0 nothing\nANIMATIONLIST\n", kNoWindowMessage, ""},
};

INSTANTIATE_TEST_SUITE_P(Errors, AnimationErrorTest, ::testing::ValuesIn(kErrorCases), CaseName());

TEST_F(AnimationTest, PlayWithoutAWindowWhenToldSoDecodesNothingVisible) {
  const std::string path = Make("a.qrn");
  ASSERT_EQ(Run("ANIMATIONPLAY R 0 0 1 1028 \"" + path + "\"\n"), "");
  EXPECT_EQ(Var("R"), "1");
}

// ---- damaged files ---------------------------------------------------------------------------------

struct DamageCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
};

class DamagedAnimationTest : public AnimationTest, public ::testing::WithParamInterface<DamageCase> {};

// Whatever the damage, every command ends: an open that fails gives 0, a play for ever of a file
// whose frames cannot be read stops.
TEST_P(DamagedAnimationTest, NeverHangsOrCrashes) {
  const std::string path = Make("a.qrn");
  std::vector<uint8_t> bytes = testing_files::ReadFileBytes(path);
  GetParam().damage(bytes);
  ASSERT_TRUE(testing_files::WriteFileBytes(path, bytes));
  ASSERT_EQ(Run("SCREENGRAPHICS W 32 16\nANIMATIONPLAY R 0 0 3 4 \"" + path + "\"\n"
                "ANIMATIONOPEN A 0 \"" + path + "\"\nANIMATIONLOADTOBITMAP \"" + path + "\" P Q\n"),
            "");
  if (Var("A") != "0") {
    ASSERT_EQ(Run("ANIMATIONTOSCREEN A -4 -4\nANIMATIONADVANCE A\nANIMATIONGOTO A 99999\n"
                  "ANIMATIONADVANCE A\nANIMATIONPLAY S 0 0 2 4 A\n"),
              "");
  }
}

const DamageCase kDamageCases[] = {
    {"CutInTheFrames", [](std::vector<uint8_t>& b) { b.resize(b.size() * 3 / 4); }},
    {"CutInTheHeader", [](std::vector<uint8_t>& b) { b.resize(40); }},
    {"FramesOverwritten",
     [](std::vector<uint8_t>& b) {
       for (size_t i = b.size() / 2; i < b.size(); i += 7) b[i] = static_cast<uint8_t>(b[i] ^ 0x5A);
     }},
    {"Empty", [](std::vector<uint8_t>& b) { b.clear(); }},
};

INSTANTIATE_TEST_SUITE_P(Damage, DamagedAnimationTest, ::testing::ValuesIn(kDamageCases), CaseName());


}  // namespace
}  // namespace player
