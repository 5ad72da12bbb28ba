#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/clock.h"
#include "temp_folder.h"

namespace platform {
namespace {

// Hands out an endless ramp of bytes, or only `limit` bytes when a limit is set.
struct Source {
  std::vector<uint8_t> data;
  size_t next = 0;
  size_t pulls = 0;

  AudioPull Pull() {
    return [this](std::span<uint8_t> out) {
      ++pulls;
      const size_t count = std::min(out.size(), data.size() - next);
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(next), count, out.begin());
      next += count;
      return count;
    };
  }
};

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
  }
  return bytes;
}

class NullAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { UseVirtualClock(true); }
  void TearDown() override { UseVirtualClock(false); }
};

TEST_F(NullAudioTest, PositionFollowsTheVirtualClock) {
  auto device = CreateNullAudioDevice({});
  ASSERT_NE(device, nullptr);
  Source source{std::vector<uint8_t>(1 << 20, 0x80)};
  // 22050 Hz, 16-bit stereo: 88200 bytes a second.
  auto stream = device->OpenStream({{22050, 16, 2}, false}, source.Pull());
  ASSERT_NE(stream, nullptr);
  AdvanceVirtualClock(500);
  EXPECT_EQ(stream->PlayedBytes(), 0u);  // a new stream is stopped
  ASSERT_TRUE(stream->Start());
  AdvanceVirtualClock(100);
  EXPECT_EQ(stream->PlayedBytes(), 8820u);
  AdvanceVirtualClock(1);
  AdvanceVirtualClock(1);
  AdvanceVirtualClock(1);
  device->Service();
  // 103 ms of 22050 Hz is 2271.15 sample frames: whole frames only, never more than due.
  EXPECT_EQ(stream->PlayedBytes(), 2271u * 4u);
  stream->Stop();
  AdvanceVirtualClock(1000);
  EXPECT_EQ(stream->PlayedBytes(), 2271u * 4u);
  ASSERT_TRUE(stream->Start());
  AdvanceVirtualClock(897);
  EXPECT_EQ(stream->PlayedBytes(), 88200u);  // exactly one second of playing
  stream->Reset();
  EXPECT_EQ(stream->PlayedBytes(), 0u);
  AdvanceVirtualClock(10);
  EXPECT_EQ(stream->PlayedBytes(), 220u * 4u);  // 220.5 frames due: the half frame waits
}

TEST_F(NullAudioTest, DryStreamCountsOnlyWhatItDelivered) {
  auto device = CreateNullAudioDevice({});
  Source source{std::vector<uint8_t>(1001, 0x80)};  // an odd byte count: half a sample frame
  auto stream = device->OpenStream({{8000, 16, 1}, false}, source.Pull());
  ASSERT_TRUE(stream->Start());
  AdvanceVirtualClock(5000);
  EXPECT_EQ(stream->PlayedBytes(), 1000u);
  // A long jump of the clock is pulled in bounded slices.
  EXPECT_GE(source.pulls, 50u);
}

TEST_F(NullAudioTest, RefusesBadFormats) {
  auto device = CreateNullAudioDevice({});
  Source source;
  for (const PcmFormat format : {PcmFormat{0, 16, 1}, PcmFormat{22050, 12, 1},
                                 PcmFormat{22050, 16, 3}, PcmFormat{1000000, 8, 1}}) {
    EXPECT_EQ(device->OpenStream({format, false}, source.Pull()), nullptr);
  }
  EXPECT_EQ(device->OpenStream({{22050, 16, 1}, false}, AudioPull{}), nullptr);
}

// Reads the data chunk of a WAV file written by the null device, checking the header.
std::vector<uint8_t> ReadWav(const std::filesystem::path& path, const PcmFormat& expected) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  auto u16 = [&](size_t at) { return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8; };
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) {
    return {};
  }
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);
  EXPECT_EQ(u16(22), expected.channels);
  EXPECT_EQ(u32(24), expected.sampleRate);
  EXPECT_EQ(u32(28), expected.BytesPerSecond());
  EXPECT_EQ(u16(32), expected.BlockAlign());
  EXPECT_EQ(u16(34), expected.bitsPerSample);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  const uint32_t size = u32(40);
  EXPECT_LE(size, bytes.size() - 44);
  return std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 44 + std::min<size_t>(size, bytes.size() - 44));
}

TEST_F(NullAudioTest, CaptureMixesStreamsWithClipping) {
  const quarn_test::TempFolder folder;
  const auto path = folder.Path() / "mix.wav";
  {
    AudioDeviceOptions options;
    options.captureWav = path.string();
    auto device = CreateNullAudioDevice(options);
    ASSERT_NE(device, nullptr);
    // 1000 Hz so that one millisecond is one sample frame.
    Source loud{Pcm16({32000, 30000, -30000, 100, 7, 0, 0, 0, 0, 0})};
    Source quiet8{{0x80 + 10, 0x80 - 10, 0x00, 0xFF, 0x80, 0x80, 0x80}};  // 8-bit unsigned
    auto first = device->OpenStream({{1000, 16, 1}, false}, loud.Pull());
    auto second = device->OpenStream({{1000, 8, 1}, false}, quiet8.Pull());
    ASSERT_TRUE(first->Start());
    ASSERT_TRUE(second->Start());
    AdvanceVirtualClock(6);
    second.reset();  // closing a stream mid-way: the rest of the mix goes on
    AdvanceVirtualClock(2);
    first->Stop();
    AdvanceVirtualClock(2);  // silence while nothing plays
  }
  const std::vector<uint8_t> data = ReadWav(path, {1000, 16, 1});
  EXPECT_EQ(data, Pcm16({32767,        // 32000 + 2560, clipped
                         27440,        // 30000 - 2560
                         -32768,       // -30000 - 32768 (8-bit 0x00), clipped
                         32612,        // 100 + 32512 (8-bit 0xFF)
                         7, 0, 0, 0, 0, 0}));
}

TEST_F(NullAudioTest, CaptureConvertsChannelsRatesAndDepth) {
  const quarn_test::TempFolder folder;
  const auto path = folder.Path() / "convert.wav";
  {
    AudioDeviceOptions options;
    options.captureWav = path.string();
    options.captureFormat = {2000, 8, 2};
    auto device = CreateNullAudioDevice(options);
    ASSERT_NE(device, nullptr);
    // Mono 1000 Hz into stereo 2000 Hz: each sample twice, on both sides.
    Source mono{Pcm16({256, -512})};
    auto stream = device->OpenStream({{1000, 16, 1}, false}, mono.Pull());
    ASSERT_TRUE(stream->Start());
    AdvanceVirtualClock(2);
  }
  // 16-bit 256 is 8-bit 129; -512 is 126.
  EXPECT_EQ(ReadWav(path, {2000, 8, 2}),
            (std::vector<uint8_t>{129, 129, 129, 129, 126, 126, 126, 126}));
}

TEST_F(NullAudioTest, CaptureTakesTheFirstStreamsFormatAndSurvivesItsDevice) {
  const quarn_test::TempFolder folder;
  const auto path = folder.Path() / "first.wav";
  std::unique_ptr<AudioStream> stream;
  Source stereo{Pcm16({1, 2, 3, 4, 5, 6})};
  {
    AudioDeviceOptions options;
    options.captureWav = path.string();
    auto device = CreateNullAudioDevice(options);
    AdvanceVirtualClock(50);  // before any stream: not part of the capture
    stream = device->OpenStream({{1000, 16, 2}, false}, stereo.Pull());
    ASSERT_TRUE(stream->Start());
    AdvanceVirtualClock(3);
  }
  AdvanceVirtualClock(3);
  EXPECT_EQ(stream->PlayedBytes(), 12u);  // the device is gone: nothing more is pulled
  stream.reset();
  EXPECT_EQ(ReadWav(path, {1000, 16, 2}), Pcm16({1, 2, 3, 4, 5, 6}));
}

TEST(NullAudio, CaptureFailsForUnwritablePath) {
  AudioDeviceOptions options;
  options.captureWav = "/nonexistent-dir/out.wav";
  EXPECT_EQ(CreateNullAudioDevice(options), nullptr);
  options.captureWav.clear();
  EXPECT_NE(CreateAudioDevice(options), nullptr);
}

TEST(AudioMix, StoreClipsAndConverts) {
  const std::vector<int32_t> mix{-100000, -32768, -1, 0, 255, 256, 32767, 99999};
  std::vector<uint8_t> out16(mix.size() * 2);
  ASSERT_EQ(StoreMix(mix, 16, out16), 16u);
  EXPECT_EQ(out16, Pcm16({-32768, -32768, -1, 0, 255, 256, 32767, 32767}));
  std::vector<uint8_t> out8(mix.size());
  ASSERT_EQ(StoreMix(mix, 8, out8), 8u);
  EXPECT_EQ(out8, (std::vector<uint8_t>{0, 0, 127, 128, 128, 129, 255, 255}));
}

TEST(AudioMix, StereoToMonoAverages) {
  std::vector<int32_t> mix(2, 0);
  const auto source = Pcm16({1000, 3000, -2, -4});
  MixInto(mix, 1, 2, source, {44100, 16, 2}, 2);
  EXPECT_EQ(mix, (std::vector<int32_t>{2000, -3}));
  // A source span shorter than its frame count is silence at the end, never read past.
  MixInto(mix, 1, 2, std::span(source).first(5), {44100, 16, 2}, 2);
  EXPECT_EQ(mix, (std::vector<int32_t>{4000, -3}));
}

}  // namespace
}  // namespace platform
