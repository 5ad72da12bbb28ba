// Opening, stepping, seeking, reading through the ring, pacing and rectangles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/clock.h"
#include "quarn/format.h"
#include "quarn/palette.h"
#include "quarn/quarn.h"
#include "quarn/quarn_helpers.h"
#include "temp_folder.h"

namespace {

using quarn::testing::BuildFile;
using quarn::testing::FileSpec;
using quarn::testing::FrameRecord;
using quarn::testing::TreeWriters;
using quarn::testing::TypeValue;

using AnimPtr = QuarnAnimPtr;

// Trees for 16x16 pictures (16 blocks) painted in one solid colour per frame.
TreeWriters SolidTrees() {
  std::vector<uint16_t> types;
  for (unsigned c = 0; c < 64; ++c) types.push_back(TypeValue(3, 15, c));
  return quarn::testing::SimpleTrees(types);
}

// Frame i is painted in colour i + 1 and, for the listed frames, sets entry i + 1 to grey i.
FileSpec SolidSpec(uint32_t frames, bool ring, std::vector<uint32_t> paletteFrames = {0}) {
  FileSpec recipe;
  recipe.trees = SolidTrees();
  recipe.ring = ring;
  for (uint32_t i = 0; i < frames + (ring ? 1 : 0); ++i) {
    FrameRecord f;
    const uint8_t colour = static_cast<uint8_t>(ring && i == frames ? 1 : i + 1);
    f.video = quarn::testing::SolidFrame(recipe.trees, 16, colour);
    if (std::find(paletteFrames.begin(), paletteFrames.end(), i) != paletteFrames.end()) {
      std::vector<uint8_t> cmds;
      if (i + 1 > 0) cmds.push_back(static_cast<uint8_t>(0x80 | i));  // keep entries 0..i
      cmds.push_back(static_cast<uint8_t>(i & 63));
      cmds.push_back(static_cast<uint8_t>(i & 63));
      cmds.push_back(static_cast<uint8_t>(i & 63));
      cmds.push_back(0xFF);
      cmds.push_back(0xFF);
      f.palette = cmds;
    }
    recipe.frames.push_back(f);
  }
  return recipe;
}

struct Player {
  AnimPtr anim;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(256, 0);
  explicit Player(QuarnAnim* a) : anim(a) {
    if (a) QuarnSetTarget(a, 0, 0, 16, 16, pixels.data(), 0);
  }
  uint8_t Decode() {
    QuarnDecodeFrame(anim.get());
    return pixels[0];
  }
};

TEST(Open, StepsThroughTheRingFrameAndWraps) {
  const auto file = BuildFile(SolidSpec(10, true));
  Player p(QuarnOpenImage(file, 0, kQuarnAutomaticRing));
  ASSERT_TRUE(p.anim);
  std::vector<uint32_t> indices;
  std::vector<uint8_t> colours;
  for (int i = 0; i < 14; ++i) {
    indices.push_back(p.anim->frameNumber);
    colours.push_back(p.Decode());
    QuarnAdvance(p.anim.get());
  }
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3}));
  EXPECT_EQ(colours, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4}));
}

TEST(Open, WithoutRingFrameWrapsToZeroFromBlack) {
  const auto file = BuildFile(SolidSpec(3, false, {0}));
  Player p(QuarnOpenImage(file, 0, kQuarnAutomaticRing));
  ASSERT_TRUE(p.anim);
  EXPECT_EQ(p.anim->paletteChanged, 1u);
  p.Decode();
  for (int i = 0; i < 3; ++i) QuarnAdvance(p.anim.get());
  EXPECT_EQ(p.anim->frameNumber, 0u);
  // Rebuilt from black by frame 0's chunk, and not reported again: frame 0 was the last one.
  EXPECT_EQ(p.anim->palette[3], 0);
  EXPECT_EQ(p.anim->palette[200], 0);
  EXPECT_EQ(p.anim->paletteChanged, 0u);
}

TEST(Open, SeekAndThePaletteReportRule) {
  const auto file = BuildFile(SolidSpec(5, false, {0, 2}));
  Player p(QuarnOpenImage(file, 0, kQuarnAutomaticRing));
  ASSERT_TRUE(p.anim);
  QuarnSeek(p.anim.get(), 3);  // index 2
  EXPECT_EQ(p.anim->frameNumber, 2u);
  EXPECT_EQ(p.anim->paletteChanged, 1u);
  EXPECT_EQ(p.Decode(), 3);
  EXPECT_EQ(p.anim->palette[3 * 3], quarn::Expand6(2));
  QuarnSeek(p.anim.get(), 3);  // the current index: nothing changes
  EXPECT_EQ(p.anim->paletteChanged, 1u);
  QuarnSeek(p.anim.get(), 2);
  EXPECT_EQ(p.anim->paletteChanged, 0u);
  QuarnSeek(p.anim.get(), 3);  // back to the frame whose change was reported
  EXPECT_EQ(p.anim->paletteChanged, 0u);
  QuarnSeek(p.anim.get(), 0);
  EXPECT_EQ(p.anim->frameNumber, 0u);
  QuarnSeek(p.anim.get(), 1);
  EXPECT_EQ(p.anim->frameNumber, 0u);
}

// Frames of chosen stored lengths (video padded with zeros, which nothing reads).
FileSpec SizedSpec(const std::vector<uint32_t>& lengths, int32_t frameRate = 100) {
  FileSpec recipe = SolidSpec(static_cast<uint32_t>(lengths.size()), false, {});
  recipe.frameRate = frameRate;
  for (size_t i = 0; i < lengths.size(); ++i) recipe.frames[i].video.resize(lengths[i], 0);
  return recipe;
}

TEST(Open, StatisticsAndHoldEverythingDecision) {
  // 10 fps: runs of 10 frames starting at entries 1 .. N - 11.
  std::vector<uint32_t> lengths(30, 400);
  lengths[0] = 4000;   // never inside a run that counts
  lengths[15] = 2000;  // first reached by the run starting at entry 6
  auto recipe = SizedSpec(lengths);
  recipe.frames[10].sizeFlags = 3;  // flag bits count in the statistics
  const auto file = BuildFile(recipe);
  Player p(QuarnOpenImage(file, 0, kQuarnAutomaticRing));
  ASSERT_TRUE(p.anim);
  EXPECT_EQ(p.anim->largestFrame, 4000u);
  EXPECT_EQ(p.anim->peakRate, 9u * 400 + 2000 + 3);
  EXPECT_EQ(p.anim->peakFrame, 1u + 6);  // the run of entries 6..15
}

TEST(Open, FewerFramesThanOneSecondSumEverything) {
  const auto file = BuildFile(SizedSpec({100, 200, 300}));
  Player p(QuarnOpenImage(file, 0, kQuarnAutomaticRing));
  ASSERT_TRUE(p.anim);
  EXPECT_EQ(p.anim->peakRate, 600u);
  EXPECT_EQ(p.anim->peakFrame, 1u);
}

TEST(Open, RingOrMemoryByTotalSize) {
  // 30 frames of 400 bytes = 12000: automatic ring 12288 >= 9600 holds everything.
  const quarn_test::TempFolder folder;
  const std::string path = folder.PathOf("small.qrn");
  quarn::testing::WriteFile(path, BuildFile(SizedSpec(std::vector<uint32_t>(30, 400))));
  {
    Player p(QuarnOpen(path.c_str(), 0, kQuarnAutomaticRing));
    ASSERT_TRUE(p.anim);
    EXPECT_EQ(p.anim->frameSize, 0u);
    EXPECT_TRUE(p.anim->openFlags & kQuarnOpenHoldAll);
  }
  {
    Player p(QuarnOpen(path.c_str(), 0, 0));  // 8192-byte ring < 9600
    ASSERT_TRUE(p.anim);
    EXPECT_EQ(p.anim->frameSize, 400u);
    EXPECT_FALSE(p.anim->openFlags & kQuarnOpenHoldAll);
  }
}

// Frames of varied sizes and colours read through a small ring, with read-ahead between them,
// give the same pictures as the whole file held in memory.
TEST(Ring, ReadsMatchMemoryAcrossWrapsAndSeeks) {
  std::mt19937 rng(7);
  std::vector<uint32_t> lengths;
  for (int i = 0; i < 60; ++i) lengths.push_back(4 * (1 + rng() % 3000));
  auto recipe = SizedSpec(lengths);
  recipe.ring = true;
  recipe.frames.push_back(recipe.frames[0]);
  recipe.frames.back().video.resize(40, 0);
  const auto bytes = BuildFile(recipe);
  const quarn_test::TempFolder folder;
  const std::string path = folder.PathOf("ring.qrn");
  // Put the animation at an odd offset inside a larger file, opened as a descriptor.
  std::vector<uint8_t> padded(1234 + bytes.size(), 0xAB);
  std::memcpy(padded.data() + 1234, bytes.data(), bytes.size());
  quarn::testing::WriteFile(path, padded);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 1234, SEEK_SET), 1234);

  Player mem(QuarnOpenImage(bytes, 0, 0));
  Player disc(QuarnOpen(reinterpret_cast<const void*>(static_cast<intptr_t>(fd)), kQuarnOpenHandle, 8192));
  ASSERT_TRUE(mem.anim && disc.anim);
  EXPECT_FALSE(disc.anim->openFlags & kQuarnOpenHoldAll);
  for (int step = 0; step < 150; ++step) {
    if (step % 37 == 20) {
      const uint32_t target = 1 + rng() % 61;
      QuarnSeek(mem.anim.get(), target);
      QuarnSeek(disc.anim.get(), target);
    }
    ASSERT_EQ(disc.anim->frameNumber, mem.anim->frameNumber);
    ASSERT_EQ(disc.Decode(), mem.Decode()) << "step " << step;
    ASSERT_EQ(disc.anim->chunkBytes, mem.anim->chunkBytes);
    for (unsigned k = rng() % 4; k > 0; --k) QuarnShouldWait(disc.anim.get());
    QuarnAdvance(mem.anim.get());
    QuarnAdvance(disc.anim.get());
  }
  EXPECT_EQ(disc.anim->readError, 0u);
  disc.anim.reset();
  // The caller's descriptor stays open.
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR) >= 0, true);
  ::close(fd);
}

TEST(Ring, TruncatedFileSetsStickyReadError) {
  auto bytes = BuildFile(SizedSpec(std::vector<uint32_t>(20, 4000)));
  bytes.resize(bytes.size() - 6000);
  const quarn_test::TempFolder folder;
  const std::string path = folder.PathOf("cut.qrn");
  quarn::testing::WriteFile(path, bytes);
  Player p(QuarnOpen(path.c_str(), 0, 8192));
  ASSERT_TRUE(p.anim);
  for (int i = 0; i < 19 && !p.anim->readError; ++i) QuarnAdvance(p.anim.get());
  EXPECT_EQ(p.anim->readError, 1u);
  const uint32_t index = p.anim->frameNumber;
  EXPECT_EQ(QuarnDecodeFrame(p.anim.get()), 0u);
  QuarnSeek(p.anim.get(), 1);  // ignored
  QuarnAdvance(p.anim.get());  // only counts
  EXPECT_EQ(p.anim->frameNumber, index + 1);
}

// A pipe has no size to check the frame table against: a frame claiming gigabytes, or holding
// more than a gigabyte in memory, is refused instead of allocated.
TEST(Open, PipeCannotClaimHugeFrames) {
  struct Case {
    uint32_t frameSize;
    uint32_t openFlags;
  };
  for (const Case c : {Case{0xFFFFFFF0u, 0}, Case{0x30000000u, kQuarnOpenHoldAll}}) {
    auto bytes = BuildFile(SizedSpec({400, 400, 400, 400, 400}));
    for (int frame = 0; frame < 5; ++frame) {
      std::memcpy(bytes.data() + quarn::kHeaderSize + 4 * frame, &c.frameSize, 4);
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
    Player p(QuarnOpen(reinterpret_cast<const void*>(static_cast<intptr_t>(fds[0])),
                       kQuarnOpenHandle | c.openFlags, 0));
    EXPECT_FALSE(p.anim) << std::hex << c.frameSize;
    ::close(fds[0]);
  }
}

TEST(Open, SourcesAndFailures) {
  const auto bytes = BuildFile(SolidSpec(2, false));
  const quarn_test::TempFolder folder;
  const std::string path = folder.PathOf("src.qrn");
  quarn::testing::WriteFile(path, bytes);
  EXPECT_EQ(QuarnOpen("/nonexistent/x.qrn", 0, 0), nullptr);
  EXPECT_EQ(QuarnOpen(reinterpret_cast<const void*>(intptr_t{-1}), kQuarnOpenHandle, 0), nullptr);
  {  // the caller's record, with the name in its first field
    QuarnAnim record{};
    const char* name = path.c_str();
    std::memcpy(&record, &name, sizeof name);
    QuarnAnim* a = QuarnOpen(&record, kQuarnOpenCallerRecord, kQuarnAutomaticRing);
    ASSERT_EQ(a, &record);
    EXPECT_EQ(a->width, 16u);
    QuarnClose(a);
    EXPECT_EQ(record.state, nullptr);
  }
  {  // the caller's record carrying a descriptor in its first word
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    QuarnAnim record{};
    const int32_t word = fd;
    std::memcpy(&record, &word, sizeof word);
    QuarnAnim* a = QuarnOpen(&record, kQuarnOpenCallerRecord | kQuarnOpenHandle, 0);
    ASSERT_EQ(a, &record);
    EXPECT_EQ(a->frameCount, 2u);
    QuarnClose(a);
    EXPECT_EQ(::close(fd), 0);  // still ours to close
  }
  {  // pointer-only memory image
    Player p(QuarnOpen(bytes.data(), kQuarnOpenMemory, 0));
    ASSERT_TRUE(p.anim);
    EXPECT_EQ(p.Decode(), 1);
  }

  struct Bad {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Bad> cases = {
      {"signature", [](auto& b) { b[3] = '3'; }},
      {"width", [](auto& b) { b[6] = 0x01; }},  // 65552 pixels wide
      {"huge frame count", [](auto& b) { b[15] = 0x10; }},
      {"trees larger than the file", [](auto& b) { b[55] = 0x01; }},
      {"tree size too small", [](auto& b) { std::memset(b.data() + 68, 0, 4); }},
      {"frame longer than the file", [](auto& b) { b[104 + 3] = 0x10; }},
      {"cut inside the header", [](auto& b) { b.resize(50); }},
  };
  for (const Bad& c : cases) {
    auto damaged = bytes;
    c.damage(damaged);
    EXPECT_EQ(QuarnOpenImage(damaged, 0, 0), nullptr) << c.what;
  }
}

TEST(Open, DisplayFlagsDoubleTheHeight) {
  const auto bytes = BuildFile(SolidSpec(1, false));
  struct Case {
    uint32_t flags;
    uint32_t fileFlags;
    uint32_t openBits;
  };
  for (const Case& c : {Case{kQuarnOpenInterlaced, 2, kQuarnOpenInterlaced}, Case{kQuarnOpenDoubled, 4, kQuarnOpenDoubled},
                        Case{kQuarnOpenAsStored, 0, 0}}) {
    AnimPtr a(QuarnOpenImage(bytes, c.flags, 0));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->fileFlags, c.fileFlags);
    EXPECT_EQ(a->openFlags & kQuarnOpenAsStored, c.openBits);
    EXPECT_EQ(a->height, c.openBits ? 32u : 16u);
  }
}

// Looping back to frame 0 clears the palette to black; a 16-bit target must follow even when
// frame 0 has no palette chunk of its own.
TEST(Target, SixteenBitColoursFollowThePaletteClearedAtTheWrap) {
  FileSpec recipe;
  recipe.trees = SolidTrees();
  for (int i = 0; i < 2; ++i) {
    FrameRecord f;
    f.video = quarn::testing::SolidFrame(recipe.trees, 16, 1);
    recipe.frames.push_back(f);
  }
  recipe.frames[1].palette = std::vector<uint8_t>{0x80, 0x3F, 0x3F, 0x3F, 0xFF, 0xFF};  // entry 1 white
  const auto bytes = BuildFile(recipe);
  AnimPtr a(QuarnOpenImage(bytes, 0, 0));
  ASSERT_TRUE(a);
  std::vector<uint16_t> px(16 * 16, 0x1234);
  QuarnSetTarget(a.get(), 0, 0, 32, 16, px.data(), kQuarnTarget565);
  std::vector<uint16_t> shown;
  for (int i = 0; i < 4; ++i) {
    QuarnDecodeFrame(a.get());
    shown.push_back(px[0]);
    QuarnAdvance(a.get());
  }
  EXPECT_EQ(shown, (std::vector<uint16_t>{0, 0xFFFF, 0, 0xFFFF}));
  QuarnSeek(a.get(), 1);  // from frame 0 after the wrap: nothing to do
  QuarnSeek(a.get(), 2);
  QuarnDecodeFrame(a.get());
  QuarnSeek(a.get(), 1);  // seeking back to frame 0 clears the palette too
  QuarnDecodeFrame(a.get());
  EXPECT_EQ(a->palette[3], 0);
  EXPECT_EQ(px[0], 0);
}

TEST(Target, InterlacedDoubledAndBottomUpLayouts) {
  const auto bytes = BuildFile(SolidSpec(1, false));
  {  // interlaced: every second row
    AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenInterlaced, 0));
    std::vector<uint8_t> px(16 * 32, 0);
    QuarnSetTarget(a.get(), 0, 0, 16, 32, px.data(), 0);
    QuarnDecodeFrame(a.get());
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(px[16], 0);
    EXPECT_EQ(px[30 * 16], 1);
    EXPECT_EQ(px[31 * 16], 0);
  }
  {  // doubled, bottom-up, 16-bit 5-6-5 at (2, 1) in a 24 x 40 buffer
    AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenDoubled, 0));
    std::vector<uint16_t> px(24 * 40, 0);
    QuarnSetTarget(a.get(), 2, 1, 48, 40, px.data(), kQuarnTarget565 | kQuarnTargetBottomUp);
    QuarnDecodeFrame(a.get());
    // Entry 1 of frame 0's palette is grey 0: black. Rows 38 down to 7 are the picture.
    const uint16_t black = 0;
    EXPECT_EQ(px[38 * 24 + 2], black);
    EXPECT_EQ(px[39 * 24 + 2], 0);
    EXPECT_EQ(px[7 * 24 + 17], black);
  }
  {  // a picture wider than the buffer gets no target and draws nothing
    AnimPtr a(QuarnOpenImage(bytes, 0, 0));
    std::vector<uint8_t> px(12 * 16, 0);
    QuarnSetTarget(a.get(), 0, 0, 12, 16, px.data(), 0);
    QuarnDecodeFrame(a.get());
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(QuarnNextRect(a.get(), 1), 0u);
  }
}

TEST(Pacing, ClockPathKeepsScheduleWhenSlightlyLate) {
  platform::UseVirtualClock(true);
  auto recipe = SolidSpec(5, false);
  recipe.frameRate = -6667;
  const auto bytes = BuildFile(recipe);
  AnimPtr a(QuarnOpenImage(bytes, 0, 0));
  ASSERT_TRUE(a);
  EXPECT_EQ(QuarnShouldWait(a.get()), 1u);  // schedules: due in 66.67 ms
  platform::AdvanceVirtualClock(66);
  EXPECT_EQ(QuarnShouldWait(a.get()), 1u);
  platform::AdvanceVirtualClock(1);
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);  // on time: next due now + D
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);  // frame already due
  QuarnAdvance(a.get());
  platform::AdvanceVirtualClock(66);
  EXPECT_EQ(QuarnShouldWait(a.get()), 1u);
  platform::AdvanceVirtualClock(1);
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);
  QuarnAdvance(a.get());
  // 1.5 frames late: the old schedule is kept, so the next frame is already due too.
  platform::AdvanceVirtualClock(67 + 100);
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);
  QuarnAdvance(a.get());
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);
  QuarnAdvance(a.get());
  platform::AdvanceVirtualClock(66);  // now back on a schedule of now + D
  EXPECT_EQ(QuarnShouldWait(a.get()), 1u);
  platform::UseVirtualClock(false);
}

// Frame durations above 2^30 units (hours per frame) still follow the one-to-two-frames rule.
TEST(Pacing, VeryLongFrameDurationKeepsScheduleWhenSlightlyLate) {
  platform::UseVirtualClock(true);
  auto recipe = SolidSpec(5, false);
  recipe.frameRate = 11000000;  // 11000 s per frame: 1.1e9 units of 10 us
  const auto bytes = BuildFile(recipe);
  AnimPtr a(QuarnOpenImage(bytes, 0, 0));
  ASSERT_TRUE(a);
  EXPECT_EQ(QuarnShouldWait(a.get()), 1u);
  platform::AdvanceVirtualClock(11000000);
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);  // on time: next due now + D
  QuarnAdvance(a.get());
  platform::AdvanceVirtualClock(11000000 + 16500000);  // 1.5 frames late
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);
  QuarnAdvance(a.get());
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);  // the old schedule was kept: already due
  platform::UseVirtualClock(false);
}

TEST(Ring, SimulatedReadRateWaitsAfterEachRead) {
  platform::UseVirtualClock(true);
  const quarn_test::TempFolder folder;
  const std::string path = folder.PathOf("rate.qrn");
  quarn::testing::WriteFile(path, BuildFile(SizedSpec(std::vector<uint32_t>(40, 4000))));
  QuarnSetSimulatedReadRate(100000);
  const uint32_t before = platform::NowMilliseconds();
  AnimPtr a(QuarnOpen(path.c_str(), kQuarnOpenSimulateRate, 8192));
  ASSERT_TRUE(a);
  for (int i = 0; i < 10; ++i) QuarnAdvance(a.get());
  // At least 11 frames of 4000 bytes went through reads paced at 100000 bytes per second.
  EXPECT_GE(platform::NowMilliseconds() - before, 11u * 4000 * 1000 / 100000);
  QuarnSetSimulatedReadRate(0);
  platform::UseVirtualClock(false);
}

TEST(Debug, OpenAndCloseLinesGoToStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the setting anew
  const quarn_test::TempFolder folder;
  const std::string path = folder.PathOf("debug.qrn");
  quarn::testing::WriteFile(path, BuildFile(SolidSpec(1, false)));
  EXPECT_EXIT(
      {
        setenv("QUARN_SETTING_Quarn_Debug", "1", 1);
        QuarnClose(QuarnOpen(path.c_str(), 0, 0));
        QuarnOpen("/nonexistent.qrn", 0, 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "QuarnOpen - file: .*debug.qrn\r\nQuarnOpen returned: [0-9]+\r\nQuarnClose: [0-9]+\r\n"
      "QuarnOpen - file: /nonexistent.qrn\r\nCouldn't open the Quarn file\r\n");
}

TEST(Pacing, NoDurationNeverWaitsAndSoundSwitchWithoutTracks) {
  auto recipe = SolidSpec(2, false);
  recipe.frameRate = 0;
  recipe.trackFormat[0] = 22050 | (1u << 30);
  const auto bytes = BuildFile(recipe);
  AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenTrack0, 0));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->openFlags & 0xFE000u, kQuarnOpenTrack0);
  EXPECT_EQ(QuarnShouldWait(a.get()), 0u);
  EXPECT_EQ(QuarnSoundSwitch(a.get(), 0), 1u);
  EXPECT_EQ(QuarnSoundSwitch(a.get(), 1), 1u);
  EXPECT_EQ(QuarnShouldWait(nullptr), 0u);
  EXPECT_EQ(QuarnNextRect(nullptr, 0), 0u);
}

// A 256 x 32 picture (64 x 8 blocks): groups of 16 blocks are 64 pixels wide.
struct RectCase {
  std::vector<uint16_t> types;  // the frame's runs
  uint32_t left = 0;
  uint32_t mode = 0;
  std::vector<std::array<int32_t, 4>> expect;
};

TEST(Rects, ModesAlignmentAndQueue) {
  std::vector<RectCase> cases = {
      // One changed block in group 0 of row 0: a 64 x 4 band.
      {{TypeValue(3, 0, 5), TypeValue(2, 63)}, 0, 0, {{0, 0, 64, 4}}},
      // Block rows 0 and 2 changed (whole rows): mode 0 keeps them apart, mode 1 merges.
      {{TypeValue(3, 58, 1), TypeValue(3, 4, 1), TypeValue(2, 58), TypeValue(2, 4), TypeValue(3, 58, 1), TypeValue(3, 4, 1), TypeValue(2, 63)}, 0, 0,
       {{0, 0, 256, 4}, {0, 8, 256, 4}}},
      {{TypeValue(3, 58, 1), TypeValue(3, 4, 1), TypeValue(2, 58), TypeValue(2, 4), TypeValue(3, 58, 1), TypeValue(3, 4, 1), TypeValue(2, 63)}, 0, 1,
       {{0, 0, 256, 12}}},
      // Group 1 only, with the target at x = 3: left edge 67 moves to 64.
      {{TypeValue(2, 15), TypeValue(3, 0, 5), TypeValue(2, 63)}, 3, 0, {{64, 0, 72, 4}}},
  };
  for (const RectCase& c : cases) {
    FileSpec recipe;
    recipe.width = 256;
    recipe.height = 32;
    std::vector<uint16_t> types = c.types;
    recipe.trees = quarn::testing::SimpleTrees(types);
    quarn::testing::BitWriter s;
    for (uint16_t t : c.types) recipe.trees.type.Encode(s, t);
    FrameRecord f;
    f.video = s.Bytes();
    recipe.frames.push_back(f);
    const auto bytes = BuildFile(recipe);
    AnimPtr a(QuarnOpenImage(bytes, 0, 0));
    ASSERT_TRUE(a);
    std::vector<uint8_t> px(300 * 32, 0);
    QuarnSetTarget(a.get(), c.left, 0, 300, 32, px.data(), 0);
    EXPECT_EQ(QuarnNextRect(a.get(), 2), 0u);
    QuarnDecodeFrame(a.get());
    EXPECT_EQ(QuarnNextRect(a.get(), 2), 0u);  // not computed yet
    std::vector<std::array<int32_t, 4>> got;
    while (QuarnNextRect(a.get(), c.mode)) got.push_back({a->rectX, a->rectY, a->rectW, a->rectH});
    EXPECT_EQ(got, c.expect);
  }
}

TEST(Rects, PaletteOnlyChangeGivesOneEmptyRectangle) {
  FileSpec recipe;
  recipe.trees = quarn::testing::SimpleTrees({TypeValue(2, 15)});
  FrameRecord f;
  f.palette = std::vector<uint8_t>{0x3F, 0x3F, 0x3F, 0xFF, 0xFF};
  recipe.frames.push_back(f);
  const auto bytes = BuildFile(recipe);
  AnimPtr a(QuarnOpenImage(bytes, 0, 0));
  std::vector<uint8_t> px(256, 0);
  QuarnSetTarget(a.get(), 0, 0, 16, 16, px.data(), 0);
  QuarnDecodeFrame(a.get());
  ASSERT_EQ(QuarnNextRect(a.get(), 0), 1u);
  EXPECT_EQ(a->rectW, 0);
  EXPECT_EQ(QuarnNextRect(a.get(), 0), 0u);
}

}  // namespace
