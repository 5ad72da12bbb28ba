// Audio tracks of open animations: sizes, feeding, the sound switch, and headless playback of two
// tracks paced by the audio clock with the mix captured to a WAV file.
#include <gtest/gtest.h>

#include <moxutil.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "quarn/format.h"
#include "quarn/quarn.h"
#include "quarn/quarn_helpers.h"
#include "quarn/sound_output.h"
#include "temp_folder.h"

namespace quarn {
namespace {

using testing::FileSpec;
using testing::FrameRecord;
using testing::TypeValue;

using AnimPtr = QuarnAnimPtr;

std::vector<uint8_t> PlainChunk(const std::vector<uint8_t>& pcm) {
  const uint32_t length = static_cast<uint32_t>(4 + pcm.size());
  std::vector<uint8_t> chunk(length);
  for (int i = 0; i < 4; ++i) chunk[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  std::copy(pcm.begin(), pcm.end(), chunk.begin() + 4);
  return chunk;
}

std::vector<uint8_t> Repeat16(int16_t value, size_t samples) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < samples; ++i) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  }
  return out;
}

// 16x16 pictures at 10 frames per second; track 0 8-bit mono and track 1 16-bit mono at
// 10000 Hz, plain PCM, 1000 samples per frame each; `skip0` frames carry no chunk of track 0.
FileSpec TwoTrackSpec(uint32_t frames, std::vector<uint32_t> skip0 = {}) {
  FileSpec recipe;
  recipe.frameRate = 100;
  recipe.trees = testing::SimpleTrees({TypeValue(3, 15, 1)});
  recipe.trackFormat[0] = 10000 | kTrackAudio;
  recipe.trackFormat[1] = 10000 | kTrackAudio | kTrack16Bit;
  for (uint32_t i = 0; i < frames; ++i) {
    FrameRecord f;
    f.video = testing::SolidFrame(recipe.trees, 16, 1);
    if (std::find(skip0.begin(), skip0.end(), i) == skip0.end()) {
      f.audio[0] = PlainChunk(std::vector<uint8_t>(1000, 0x80 + 64));
    }
    f.audio[1] = PlainChunk(Repeat16(1000, 1000));
    recipe.frames.push_back(f);
  }
  return recipe;
}

// 16x16 pictures at 10 frames per second with one 8-bit mono track at 10000 Hz, plain PCM:
// frame i carries `chunkBytes[i]` bytes of sound.
FileSpec OneTrackSpec(const std::vector<size_t>& chunkBytes) {
  FileSpec recipe;
  recipe.frameRate = 100;
  recipe.trees = testing::SimpleTrees({TypeValue(3, 15, 1)});
  recipe.trackFormat[0] = 10000 | kTrackAudio;
  for (const size_t n : chunkBytes) {
    FrameRecord f;
    f.video = testing::SolidFrame(recipe.trees, 16, 1);
    f.audio[0] = PlainChunk(std::vector<uint8_t>(n, 0x90));
    recipe.frames.push_back(f);
  }
  return recipe;
}

class SoundOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseVirtualClock(true);
    platform::AudioDeviceOptions options;
    options.backend = platform::AudioBackend::Null;
    options.captureWav = capture_.string();
    ASSERT_TRUE(QuarnInstallSoundDevice(options));
  }
  void TearDown() override {
    QuarnShutdownSound();
    platform::UseVirtualClock(false);
  }
  quarn_test::TempFolder folder_{"sound-output"};
  std::filesystem::path capture_ = folder_.Path() / "capture.wav";
};

TEST(TrackSizes, FollowRateDurationAndOverride) {
  const uint32_t format = 22050 | kTrackAudio | kTrack16Bit | kTrackStereo;
  TrackSizes z = ComputeTrackSizes(format, 10000, 10000, 100);
  EXPECT_EQ(z.bytesPerSecond, 88200u);
  EXPECT_EQ(z.bytesPerFrame1024 / 1024, 8820u);
  EXPECT_EQ(z.ringSize, 106496u);
  EXPECT_EQ(z.cushion, 97020u);
  EXPECT_EQ(z.playbackRate, 22050u);
  // Short animations want no more than all their audio; doubled speed plays at twice the rate.
  EXPECT_EQ(ComputeTrackSizes(format, 10000, 10000, 3).cushion, 26460u);
  EXPECT_EQ(ComputeTrackSizes(format, 5000, 10000, 100).playbackRate, 44100u);
  EXPECT_EQ(ComputeTrackSizes(format, 0, 10000, 100).playbackRate, 22050u);
  EXPECT_EQ(ComputeTrackSizes(10000 | kTrackAudio, 10000, 10000, 100).ringSize, 12288u);
  EXPECT_EQ(ComputeTrackSizes(100 | kTrackAudio, 1000, 1000, 100).ringSize, 8192u);
}

TEST(MoxTimer, NeverGoesBack) {
  uint32_t last = MoxTimerRead();
  for (int i = 0; i < 1000; ++i) {
    const uint32_t now = MoxTimerRead();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST_F(SoundOutput, TwoTracksPlayTogetherPacedByTheAudioClock) {
  const auto bytes = testing::BuildFile(TwoTrackSpec(20));
  AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenTrack0 | (kQuarnOpenTrack0 << 1), 0));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->openFlags & 0xFE000u, 0x6000u);
  const uint32_t start = platform::NowMilliseconds();
  for (uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(QuarnDecodeFrame(a.get()), 0u) << i;
    int polls = 0;
    while (QuarnShouldWait(a.get())) {
      platform::SleepMilliseconds(5);
      ASSERT_LT(++polls, 1000);
    }
    // Frame i is done once its own audio played.
    EXPECT_GE(TrackPlayedPosition(a.get(), 0) + 8, (i + 1) * 1000u);
    if (i + 1 < 20) QuarnAdvance(a.get());
  }
  EXPECT_NEAR(static_cast<double>(platform::NowMilliseconds() - start), 2000.0, 20.0);
  platform::SleepMilliseconds(200);
  EXPECT_EQ(TrackPlayedPosition(a.get(), 0), 20000u);
  EXPECT_EQ(TrackPlayedPosition(a.get(), 1), 40000u);
  a.reset();
  QuarnShutdownSound();

  std::ifstream in(capture_, std::ios::binary);
  const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(wav.size(), 44u);
  uint16_t channels;
  uint32_t rate;
  std::memcpy(&channels, wav.data() + 22, 2);
  std::memcpy(&rate, wav.data() + 24, 4);
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(rate, 10000u);
  size_t mixed = 0;
  for (size_t at = 44; at + 1 < wav.size(); at += 2) {
    const auto v = static_cast<int16_t>(wav[at] | wav[at + 1] << 8);
    if (v == 16384 + 1000) ++mixed;
  }
  // Two seconds of both tracks together.
  EXPECT_NEAR(static_cast<double>(mixed), 20000.0, 100.0);
}

TEST_F(SoundOutput, AFrameWithoutAChunkOfTheFirstTrackFeedsNoTrack) {
  const auto bytes = testing::BuildFile(TwoTrackSpec(4, {1}));
  AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenTrack0 | (kQuarnOpenTrack0 << 1), 0));
  ASSERT_TRUE(a);
  QuarnDecodeFrame(a.get());
  EXPECT_EQ(Track(a.get(), 1)->total, 2000u);
  QuarnAdvance(a.get());
  QuarnDecodeFrame(a.get());
  EXPECT_EQ(Track(a.get(), 1)->total, 2000u);
  EXPECT_EQ(Track(a.get(), 0)->fraction / 1024, 2000u);  // the clock moved on regardless
  QuarnAdvance(a.get());
  QuarnDecodeFrame(a.get());
  EXPECT_EQ(Track(a.get(), 1)->total, 4000u);
}

TEST_F(SoundOutput, SwitchingOnAtTheSameFrameRequeuesTheCushionUnlessDiscarded) {
  const auto bytes = testing::BuildFile(TwoTrackSpec(30));
  AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenTrack0, 0));
  ASSERT_TRUE(a);
  for (int i = 0; i < 3; ++i) {
    QuarnDecodeFrame(a.get());
    QuarnAdvance(a.get());
  }
  const QuarnTrack& t = *Track(a.get(), 0);
  EXPECT_EQ(t.cushion, 11000u);  // one second plus one frame of 8-bit mono at 10000 Hz
  struct Case {
    int32_t on;
    bool advance;
    uint8_t expect;
  };
  for (const Case& c : {Case{1, false, 0xC0}, Case{-1, false, 0x80}, Case{1, true, 0x80}}) {
    QuarnDecodeFrame(a.get());
    EXPECT_EQ(QuarnSoundSwitch(a.get(), 0), 1u);
    EXPECT_EQ(t.queued, 0u);
    if (c.advance) QuarnAdvance(a.get());
    EXPECT_EQ(QuarnSoundSwitch(a.get(), c.on), 1u);
    EXPECT_EQ(t.queued, t.cushion);
    // The newest byte before the write position: audio kept, or silence.
    EXPECT_EQ(t.ring[(t.writePos + t.Size() - 1) % t.Size()], c.expect) << c.on << c.advance;
    EXPECT_EQ(t.base, TrackPlayedPosition(a.get(), 0));
    QuarnAdvance(a.get());
  }
  // Seeking to the first frame forgets everything queued.
  QuarnSeek(a.get(), 1);
  EXPECT_EQ(t.queued, 0u);
  EXPECT_EQ(t.total, 0u);
  EXPECT_EQ(TrackPlayedPosition(a.get(), 0), 0u);
}

TEST_F(SoundOutput, ChunksLargerThanTheFreeSpaceAreCutAndDryDevicesGetACushion) {
  // Frames of one second's audio each: the ring (one second plus two frames) fills at once.
  const auto bytes = testing::BuildFile(OneTrackSpec({10000, 10000, 10000, 100}));
  AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenTrack0, 0));
  ASSERT_TRUE(a);
  const QuarnTrack& t = *Track(a.get(), 0);
  QuarnDecodeFrame(a.get());
  QuarnAdvance(a.get());
  QuarnDecodeFrame(a.get());
  EXPECT_EQ(t.queued, t.Size());
  EXPECT_EQ(t.cutChunks, 1u);
  // Let everything play and the device run dry: the next small chunk comes after silence.
  platform::SleepMilliseconds(3000);
  EXPECT_EQ(TrackPlayedPosition(a.get(), 0), t.Size());
  QuarnAdvance(a.get());
  QuarnDecodeFrame(a.get());  // a chunk as large as the cushion needs no silence before it
  EXPECT_EQ(t.silenceInsertions, 0u);
  QuarnAdvance(a.get());
  platform::SleepMilliseconds(2000);
  const uint32_t before = t.total;
  QuarnDecodeFrame(a.get());
  EXPECT_EQ(t.silenceInsertions, 1u);
  EXPECT_EQ(t.total - before, t.cushion);
}

TEST_F(SoundOutput, FramesBeyondTheLastSoundArePacedByTheClockInsteadOfWaitingForever) {
  // Three frames with a frame's worth of sound each, then three without: once the device has
  // played everything, the frames after it wait one frame duration each, as if silence played.
  auto recipe = TwoTrackSpec(6, {3, 4, 5});
  for (auto& f : recipe.frames) f.audio[1].reset();
  recipe.trackFormat[1] = 0;
  const auto bytes = testing::BuildFile(recipe);
  AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenTrack0, 0));
  ASSERT_TRUE(a);
  uint32_t last = platform::NowMilliseconds();
  for (uint32_t i = 0; i < 6; ++i) {
    QuarnDecodeFrame(a.get());
    int polls = 0;
    while (QuarnShouldWait(a.get())) {
      platform::SleepMilliseconds(5);
      ASSERT_LT(++polls, 1000) << "frame " << i << " waits for sound that never comes";
    }
    const uint32_t now = platform::NowMilliseconds();
    EXPECT_NEAR(static_cast<double>(now - last), 100.0, 10.0) << i;
    last = now;
    if (i + 1 < 6) QuarnAdvance(a.get());
  }
}

TEST_F(SoundOutput, AFrameHalfASecondBehindItsAudioIsLateAndSkipped) {
  // Frame 0 carries a second of sound, the others a frame's worth each.
  const auto bytes = testing::BuildFile(OneTrackSpec({10000, 1000, 1000, 1000}));
  for (const uint32_t flags : {0u, uint32_t{kQuarnOpenNoSkip}}) {
    AnimPtr a(QuarnOpenImage(bytes, kQuarnOpenTrack0 | flags, 0));
    ASSERT_TRUE(a);
    std::vector<uint8_t> pixels(16 * 16, 0);
    QuarnSetTarget(a.get(), 0, 0, 16, 16, pixels.data(), 0);
    EXPECT_EQ(QuarnDecodeFrame(a.get()), 0u);
    EXPECT_EQ(pixels[0], 1);
    QuarnAdvance(a.get());
    platform::SleepMilliseconds(800);  // the picture fell behind
    pixels.assign(pixels.size(), 0);
    EXPECT_EQ(QuarnDecodeFrame(a.get()), 1u);
    // A late frame is not drawn unless skipping was ruled out.
    EXPECT_EQ(pixels[0], flags ? 1 : 0);
    EXPECT_EQ(QuarnShouldWait(a.get()), 0u);  // late frames do not wait
  }
}

}  // namespace
}  // namespace quarn
