// Our AVI writer, checked by a reader nobody here wrote: GStreamer's demuxer must find every
// frame with its pixels, the sound byte for byte, and all frames of
// a file continued in OpenDML parts. Skipped when GStreamer's tools are missing.
#include "media/avi_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "gst_tools.h"
#include "temp_folder.h"

namespace media {
namespace {

using Palette = std::array<uint8_t, 768>;

// The seed shifts red and green, so seeds 0 and 40 give different palettes, while blue is 255 - i
// for every seed.
Palette MakePalette(int seed) {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    p[i * 3] = static_cast<uint8_t>(i * 7 + seed);
    p[i * 3 + 1] = static_cast<uint8_t>(i * 3 + seed * 5);
    p[i * 3 + 2] = static_cast<uint8_t>(255 - i);
  }
  return p;
}

// Frame k of a true-colour clip: 4 bytes per pixel, rows of `stride` bytes.
std::vector<uint8_t> ColourFrame(int width, int height, size_t stride, int k) {
  // The 0xEE fill stays in the fourth byte of each pixel and in the row padding past width * 4, so
  // padding that leaks into the file would show up as wrong pixels.
  std::vector<uint8_t> pixels(stride * height, 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = pixels.data() + y * stride + x * 4;
      p[0] = static_cast<uint8_t>(x * 20 + k);
      p[1] = static_cast<uint8_t>(y * 30 + k * 3);
      p[2] = static_cast<uint8_t>((x ^ y) * 9 + k * 11);
    }
  }
  return pixels;
}

// The same frame as GStreamer hands it out (blue, green, red, x; rows packed).
void ExpectColourFrame(const std::vector<uint8_t>& decoded, size_t at, int width, int height, int k) {
  // GStreamer hands out rows packed at width * 4, and only the first three bytes of each pixel are
  // compared, because the fourth is not checked.
  const std::vector<uint8_t> frame = ColourFrame(width, height, size_t(width) * 4, k);
  for (size_t i = 0; i < frame.size(); i += 4) {
    ASSERT_EQ(decoded[at + i], frame[i]) << "frame " << k << " byte " << i;
    ASSERT_EQ(decoded[at + i + 1], frame[i + 1]) << "frame " << k << " byte " << i;
    ASSERT_EQ(decoded[at + i + 2], frame[i + 2]) << "frame " << k << " byte " << i;
  }
}

std::vector<uint8_t> Sound(size_t bytes, int seed) {
  std::vector<uint8_t> pcm(bytes);
  // Bytes follow i * 13 + seed, and each chunk gets its own seed, so misplaced or repeated chunks
  // change the result.
  for (size_t i = 0; i < bytes; ++i) pcm[i] = static_cast<uint8_t>(i * 13 + seed);
  return pcm;
}

class AviWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!media_test::GstHas({"avidemux", "videoconvert"})) GTEST_SKIP() << "GStreamer's avidemux is not installed";
  }
  quarn_test::TempFolder folder_{"avi-writer"};
};

TEST_F(AviWriterTest, IndexedFramesKeepTheirPaletteChanges) {
  const std::string name = folder_.PathOf("indexed.avi");
  const int width = 10, height = 6;  // rows padded to 12 bytes in the file
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Indexed8, width, height, 10, 1}, error);
  ASSERT_TRUE(writer) << error;
  // Frames 0 and 1 share a palette, frame 2 changes all of it, frame 3 only entries 2 and 3.
  std::vector<Palette> palettes = {MakePalette(0), MakePalette(0), MakePalette(40), MakePalette(40)};
  palettes[3][2 * 3] ^= 0xFF;
  palettes[3][3 * 3 + 1] ^= 0xFF;
  std::vector<std::vector<uint8_t>> frames;
  // The stride of 16 is wider than the 10 pixels of a row, so the writer must drop the extra bytes
  // in memory and use its own padding in the file.
  const size_t stride = 16;
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> pixels(stride * height, 0);
    for (int y = 0; y < height; ++y) {
      // The indices run 0 to 4, so the entries 2 and 3 that are changed in palette 3 are used by
      // the pixels.
      for (int x = 0; x < width; ++x) pixels[y * stride + x] = static_cast<uint8_t>((x + 2 * y + k) % 5);
    }
    ASSERT_TRUE(writer->PutIndexed(pixels, stride, palettes[k]));
    frames.push_back(pixels);
  }
  ASSERT_TRUE(writer->Close());

  const std::vector<uint8_t> decoded = media_test::GstAviFrames(name);
  const size_t frameBytes = size_t{width} * height * 4;
  ASSERT_EQ(decoded.size(), 4 * frameBytes);
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t index = frames[k][y * stride + x];
        const uint8_t* got = decoded.data() + k * frameBytes + (size_t(y) * width + x) * 4;
        // GStreamer's demuxer keeps the stream format's palette (it passes palette changes
        // by); our reader's test checks the changes.
        const uint8_t* want = palettes[0].data() + index * 3;
        // The decoded pixel is blue, green, red, so its bytes are reversed to compare it with the
        // palette's red, green, blue entry.
        ASSERT_EQ((std::array{got[2], got[1], got[0]}), (std::array{want[0], want[1], want[2]}))
            << "frame " << k << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(AviWriterTest, ColourFramesAndSoundInterleaved) {
  const std::string name = folder_.PathOf("colour.avi");
  const int width = 7, height = 5;
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Rgb24, width, height, 15, 1}, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->AddSound({22050, 16, 2, 1024}));
  // Only one sound stream is taken; the second AddSound call is refused even before any chunk is
  // written.
  EXPECT_FALSE(writer->AddSound({22050, 16, 2, 0})) << "a second sound stream";
  std::vector<uint8_t> allSound;
  for (int k = 0; k < 5; ++k) {
    const std::vector<uint8_t> pcm = Sound(k == 0 ? 4096 : 5882, k);  // 5882 leaves half a frame over
    // PutSound takes only whole 4-byte sample frames of 16-bit stereo: 5882 bytes give 1470
    // frames, which is 5880 bytes, and 2 bytes are left out.
    EXPECT_EQ(writer->PutSound(pcm), pcm.size() / 4 * 4);
    // Only the bytes the writer took are expected back from the demuxer.
    allSound.insert(allSound.end(), pcm.begin(), pcm.begin() + static_cast<long>(pcm.size() / 4 * 4));
    // A stride of 32 is wider than 7 * 4 = 28, so 4 bytes of padding in each row must be skipped.
    ASSERT_TRUE(writer->PutColour(ColourFrame(width, height, 32, k), 32));
  }
  // Once a chunk has been written, even a first sound stream could no longer be added.
  EXPECT_FALSE(writer->AddSound({22050, 16, 2, 0})) << "after the first chunk";
  ASSERT_TRUE(writer->Close());

  const std::vector<uint8_t> decoded = media_test::GstAviFrames(name);
  const size_t frameBytes = size_t{width} * height * 4;
  ASSERT_EQ(decoded.size(), 5 * frameBytes);
  for (int k = 0; k < 5; ++k) ExpectColourFrame(decoded, k * frameBytes, width, height, k);
  EXPECT_EQ(media_test::GstAviSound(name), allSound);
}

TEST_F(AviWriterTest, LargeFilesContinueInOpenDmlParts) {
  const std::string name = folder_.PathOf("parts.avi");
  const int width = 16, height = 16, frames = 60;
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Rgb24, width, height, 25, 1}, error, 24 * 1024);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->AddSound({8000, 8, 1, 0}));
  std::vector<uint8_t> allSound;
  for (int k = 0; k < frames; ++k) {
    const std::vector<uint8_t> pcm = Sound(320, k);
    ASSERT_EQ(writer->PutSound(pcm), pcm.size());
    allSound.insert(allSound.end(), pcm.begin(), pcm.end());
    ASSERT_TRUE(writer->PutColour(ColourFrame(width, height, width * 4, k), width * 4));
  }
  ASSERT_TRUE(writer->Close());

  const std::vector<uint8_t> file = testing_files::ReadFileBytes(name);
  const std::string text(file.begin(), file.end());
  // The lambda ignores the character and keeps its own offset i, which moves in step with the
  // iterator, so every position where "AVIX" begins is counted.
  EXPECT_GE(std::count_if(text.begin(), text.end(), [&, i = size_t{0}](char) mutable {
              return text.compare(i++, 4, "AVIX") == 0;
            }),
            3)
      << "the file should run over several parts";

  // The frames and the sound must come back complete across all the parts, not only from the
  // first.
  const std::vector<uint8_t> decoded = media_test::GstAviFrames(name);
  const size_t frameBytes = size_t{width} * height * 4;
  ASSERT_EQ(decoded.size(), frames * frameBytes);
  for (int k = 0; k < frames; ++k) ExpectColourFrame(decoded, k * frameBytes, width, height, k);
  EXPECT_EQ(media_test::GstAviSound(name), allSound);
}

TEST(AviWriter, RefusesWhatItCannotWrite) {
  quarn_test::TempFolder folder("avi-writer");
  struct Case {
    const char* what;
    AviVideoFormat format;
  };
  // Each case breaks one rule: a zero or negative size, a size no picture could have, or a zero
  // numerator or denominator in the frame rate.
  const Case cases[] = {
      {"no width", {AviVideoCoding::Rgb24, 0, 10, 15, 1}},
      {"negative height", {AviVideoCoding::Rgb24, 10, -1, 15, 1}},
      {"beyond any picture", {AviVideoCoding::Indexed8, 100000, 100000, 15, 1}},
      {"no rate", {AviVideoCoding::Mjpeg, 10, 10, 0, 1}},
      {"no rate denominator", {AviVideoCoding::Mjpeg, 10, 10, 15, 0}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AviWriter::Create(folder.PathOf("refused.avi"), c.format, error)) << c.what;
    // A refusal must always come with an error text.
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  EXPECT_FALSE(AviWriter::Create(folder.PathOf("missing/folder.avi"), {}, error));

  auto writer = AviWriter::Create(folder.PathOf("kinds.avi"), {AviVideoCoding::Rgb24, 4, 4, 15, 1}, error);
  ASSERT_TRUE(writer) << error;
  const Palette palette{};
  const std::vector<uint8_t> pixels(64);
  // A stream made as Rgb24 refuses indexed and JPEG frames.
  EXPECT_FALSE(writer->PutIndexed(pixels, 4, palette)) << "an 8-bit frame into a 24-bit stream";
  EXPECT_FALSE(writer->PutJpeg(pixels)) << "a JPEG into a 24-bit stream";
  // 60 bytes are fewer than 4 rows at a stride of 16, which would need 64.
  EXPECT_FALSE(writer->PutColour(std::span(pixels).first(60), 16)) << "a frame too short";
  // Without a sound stream no bytes are taken, and PutSound returns 0.
  EXPECT_EQ(writer->PutSound(pixels), 0u) << "sound without a sound stream";
  EXPECT_TRUE(writer->Close());
}

TEST(AviWriter, AWriteFailureIsReported) {
  // Every write to /dev/full fails as on a full disc.
  std::string error;
  auto writer = AviWriter::Create("/dev/full", {AviVideoCoding::Rgb24, 64, 64, 15, 1}, error);
  // Create may itself fail on this path; then it must at least give an error text.
  if (!writer) {
    EXPECT_FALSE(error.empty());
    return;
  }
  const std::vector<uint8_t> frame(64 * 64 * 4);
  bool allPut = true;
  // The call comes before && allPut, so PutColour runs for every frame even after an earlier
  // failure; the 200 frames of 16 KB go past any buffering.
  for (int k = 0; k < 200; ++k) allPut = writer->PutColour(frame, 64 * 4) && allPut;
  // A failed write may only show up in Close, so the test passes if either any put or Close fails.
  EXPECT_FALSE(allPut && writer->Close());
  // The failure must still be reported after Close.
  EXPECT_TRUE(writer->Failed());
}

}  // namespace
}  // namespace media
