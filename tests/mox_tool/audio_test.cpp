// mox encode with compressed audio tracks and mox audio reading them back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "sound/sound_test_helpers.h"

namespace {

using testing_files::ReadFileBytes;
using testing_files::WriteFileBytes;

int Mox(const std::string& args) {
  const std::string command = std::string(MOX_BINARY) + " " + args + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A raw frame file of `frames` 16x16 pictures at 10 frames per second.
std::vector<uint8_t> RawFrames(uint32_t frames) {
  std::vector<uint8_t> out = {'R', 'A', 'W', 'B'};
  sound::testing::Put32(out, frames);
  sound::testing::Put32(out, 16);
  sound::testing::Put32(out, 16);
  sound::testing::Put32(out, 10000);  // hundredths of a millisecond per frame
  sound::testing::Put32(out, 0);
  for (int i = 0; i < 768; ++i) out.push_back(static_cast<uint8_t>(i));
  for (uint32_t f = 0; f < frames; ++f) {
    sound::testing::Put32(out, 1);
    for (int p = 0; p < 256; ++p) out.push_back(static_cast<uint8_t>(f * 7 + static_cast<uint32_t>(p)));
  }
  return out;
}

class MoxAudio : public ::testing::Test {
 protected:
  sound::testing::TempDir dir_;
  std::filesystem::path Path(const std::string& name) const { return std::filesystem::path(dir_.Path().string()) / name; }
};

TEST_F(MoxAudio, CompressedTracksReadBackLosslessOrCloseToTheInput) {
  WriteFileBytes(Path("in.raw"), RawFrames(20));
  std::vector<int16_t> music;
  for (int i = 0; i < 22050 * 2; ++i) {
    const double t = i / 22050.0;
    for (int c = 0; c < 2; ++c) {
      music.push_back(static_cast<int16_t>(6000 * std::sin(2 * std::numbers::pi * 220 * t) +
                                           3000 * std::sin(2 * std::numbers::pi * (660 + 40 * c) * t)));
    }
  }
  const auto musicBytes = sound::testing::Bytes16(music);
  WriteFileBytes(Path("a.wav"), sound::testing::WaveBytes(22050, 16, 2, musicBytes));
  std::vector<uint8_t> voice;
  for (int i = 0; i < 22050; ++i) voice.push_back(static_cast<uint8_t>(128 + 100 * std::sin(i / 10.0)));
  WriteFileBytes(Path("b.wav"), sound::testing::WaveBytes(11025, 8, 1, voice));

  ASSERT_EQ(Mox("encode " + Path("in.raw").string() + " " + Path("out.qrn").string() + " --audio 0=" +
                Path("a.wav").string() + " --audio-level 1=0 --audio 1=" + Path("b.wav").string() +
                " --audio 2=" + Path("b.wav").string() + " --audio-level 2=plain"),
            0);
  const std::string qrn = Path("out.qrn").string();
  for (int track = 0; track < 3; ++track) {
    ASSERT_EQ(Mox("audio " + qrn + " " + std::to_string(track) + " " + Path("t" + std::to_string(track) + ".raw").string()), 0);
  }
  // Lossless Huffman deltas and plain PCM give the input back exactly.
  EXPECT_EQ(ReadFileBytes(Path("t1.raw")), voice);
  // Plain chunks are padded to whole words with silence.
  auto plain = ReadFileBytes(Path("t2.raw"));
  ASSERT_GE(plain.size(), voice.size());
  EXPECT_EQ(std::vector<uint8_t>(plain.begin() + static_cast<ptrdiff_t>(voice.size()), plain.end()),
            std::vector<uint8_t>(plain.size() - voice.size(), 0x80));
  plain.resize(voice.size());
  EXPECT_EQ(plain, voice);
  // The transform codec at the default level: whole blocks, close to the input.
  const auto decoded = ReadFileBytes(Path("t0.raw"));
  ASSERT_GE(decoded.size(), musicBytes.size());
  double signal = 0;
  double error = 0;
  for (size_t i = 0; i < music.size(); ++i) {
    const auto v = static_cast<int16_t>(decoded[2 * i] | decoded[2 * i + 1] << 8);
    signal += static_cast<double>(music[i]) * music[i];
    error += (static_cast<double>(music[i]) - v) * (static_cast<double>(music[i]) - v);
  }
  EXPECT_GT(10 * std::log10(signal / error), 28.0);
  // Two seconds of CD-rate stereo and a second of plain 8-bit sound, pictures included.
  EXPECT_LT(std::filesystem::file_size(Path("out.qrn")), musicBytes.size() / 2);

  EXPECT_NE(Mox("audio " + qrn + " 3 " + Path("x.raw").string()), 0);  // no sound in track 3
  EXPECT_NE(Mox("audio " + qrn + " 7 " + Path("x.raw").string()), 0);
  EXPECT_NE(Mox("audio " + Path("missing.qrn").string() + " 0 " + Path("x.raw").string()), 0);
  EXPECT_NE(Mox("encode " + Path("in.raw").string() + " " + Path("o2.qrn").string() + " --audio-level 1=5"), 0);
}

// The sound runs a second ahead of the pictures, as the player wants it queued: five frames of
// 100 ms carry 1.5 s of a longer sound, the first frame alone 1.1 s.
TEST_F(MoxAudio, SoundLeadsThePicturesByASecond) {
  WriteFileBytes(Path("in.raw"), RawFrames(5));
  std::vector<uint8_t> tone;
  for (int i = 0; i < 11025 * 3; ++i) tone.push_back(static_cast<uint8_t>(128 + 90 * std::sin(i / 7.0)));
  WriteFileBytes(Path("t.wav"), sound::testing::WaveBytes(11025, 8, 1, tone));
  const std::string qrn = Path("lead.qrn").string();
  ASSERT_EQ(Mox("encode " + Path("in.raw").string() + " " + qrn + " --audio 0=" + Path("t.wav").string() +
                " --audio-level 0=plain"),
            0);
  ASSERT_EQ(Mox("audio " + qrn + " 0 " + Path("lead.raw").string()), 0);
  const auto played = ReadFileBytes(Path("lead.raw"));
  const size_t expected = 5 * 11025 / 10 + 11025;
  ASSERT_EQ(played.size(), (expected + 3) / 4 * 4);
  EXPECT_TRUE(std::equal(tone.begin(), tone.begin() + static_cast<ptrdiff_t>(expected), played.begin()));
}

// Every track decodes to at least the sound given, at every level, from one sample to a minute:
// a sound that fits in the first chunk still gets its last, partial block.
TEST_F(MoxAudio, EveryTrackDecodesToAtLeastItsInput) {
  struct Layout {
    uint32_t rate;
    uint32_t channels;
  };
  struct Length {
    uint32_t samples;
    uint32_t frames;  // of 100 ms; the sound runs a second ahead of them
  };
  // Shorter than a block, just past one, a short effect, several chunks, a minute.
  const Length lengths[] = {{1, 10}, {882, 10}, {2049, 10}, {9261, 10}, {40000, 20}, {22050 * 60, 600}};
  for (const Layout layout : {Layout{22050, 1}, Layout{44100, 2}}) {
    for (const Length length : lengths) {
      if (length.samples > 40000 && layout.rate != 22050) continue;  // one long case is enough
      WriteFileBytes(Path("in.raw"), RawFrames(length.frames));
      std::vector<int16_t> samples;
      for (uint32_t i = 0; i < length.samples * layout.channels; ++i) {
        samples.push_back(static_cast<int16_t>(8000 * std::sin(i / 5.0)));
      }
      WriteFileBytes(Path("s.wav"), sound::testing::WaveBytes(layout.rate, 16, layout.channels, sound::testing::Bytes16(samples)));
      for (const char* level : {"104", "204", "0", "50"}) {
        const std::string what = std::to_string(layout.rate) + " Hz, " + std::to_string(length.samples) +
                                 " samples, level " + level;
        ASSERT_EQ(Mox("encode " + Path("in.raw").string() + " " + Path("s.qrn").string() + " --audio 0=" +
                      Path("s.wav").string() + " --audio-level 0=" + level),
                  0)
            << what;
        ASSERT_EQ(Mox("audio " + Path("s.qrn").string() + " 0 " + Path("s.raw").string()), 0) << what;
        EXPECT_GE(std::filesystem::file_size(Path("s.raw")), samples.size() * 2) << what;
      }
    }
  }
}

// Wave files written while streaming carry 0xFFFFFFFF or 0x7FFFFFFF as their data size: the sound
// runs to the end of the file, at every level.
TEST_F(MoxAudio, StreamedWaveFilesAreReadToTheirEnd) {
  WriteFileBytes(Path("in.raw"), RawFrames(10));
  std::vector<int16_t> samples;
  for (int i = 0; i < 22050; ++i) samples.push_back(static_cast<int16_t>(8000 * std::sin(i / 5.0)));
  for (const uint32_t size : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
    auto wave = sound::testing::WaveBytes(22050, 16, 1, sound::testing::Bytes16(samples));
    for (int i = 0; i < 4; ++i) wave[40 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    WriteFileBytes(Path("streamed.wav"), wave);
    for (const char* level : {"plain", "0", "104", "204"}) {
      const std::string what = std::to_string(size) + " at level " + level;
      ASSERT_EQ(Mox("encode " + Path("in.raw").string() + " " + Path("s.qrn").string() + " --audio 0=" +
                    Path("streamed.wav").string() + " --audio-level 0=" + level),
                0)
          << what;
      ASSERT_EQ(Mox("audio " + Path("s.qrn").string() + " 0 " + Path("s.raw").string()), 0) << what;
      EXPECT_GE(std::filesystem::file_size(Path("s.raw")), samples.size() * 2) << what;
    }
  }
}

}  // namespace
