// The writer: files it makes decode back, through the playback library, to the frames given.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quarn/format.h"
#include "quarn/palette.h"
#include "quarn/palette_encoder.h"
#include "quarn/quarn.h"
#include "quarn/writer.h"
#include "temp_folder.h"
#include "vocabulary/little_endian.h"

namespace quarn {
namespace {

using Bytes = std::vector<uint8_t>;
using Palette = std::array<uint8_t, 768>;

struct Frame {
  Bytes pixels;
  Palette palette;
};

class WriterTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }

  static Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes(static_cast<size_t>(std::filesystem::file_size(path)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  std::string Write(const std::string& name, const WriterOptions& options, const std::vector<Frame>& frames) {
    const std::string path = PathOf(name);
    auto writer = QuarnWriter::Create(path, options);
    EXPECT_NE(writer, nullptr);
    if (!writer) return path;
    for (const Frame& f : frames) EXPECT_TRUE(writer->AddFrame(f.pixels, f.palette));
    EXPECT_TRUE(writer->Close());
    return path;
  }

 private:
  quarn_test::TempFolder folder_{"writer"};
};

// Palettes of values that survive the 6-bit storage unchanged.
Palette RandomPalette(std::mt19937& random) {
  Palette p{};
  for (auto& c : p) c = Expand6(static_cast<uint8_t>(random() & 63));
  return p;
}

// Pictures mixing every kind of block: solid, two colours, double and half squares, noise, and
// (after the first) blocks left as they were.
std::vector<Frame> MakeFrames(uint32_t width, uint32_t height, int count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Frame> frames;
  Bytes picture(size_t{width} * height, 0);
  Palette palette = RandomPalette(random);
  for (int f = 0; f < count; ++f) {
    for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
      for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
        const unsigned kind = random() % 7;
        if (f > 0 && kind == 6) continue;  // unchanged
        const uint8_t a = static_cast<uint8_t>(random());
        const uint8_t b = static_cast<uint8_t>(random());
        const uint16_t pattern = static_cast<uint16_t>(random());
        uint8_t noise[16];
        for (auto& n : noise) n = static_cast<uint8_t>(random());
        // Long solid stretches make runs; a few colours recur to exercise the caches.
        const uint8_t runColour = static_cast<uint8_t>(by % 3 == 0 ? 7 : 200 + f);
        for (uint32_t y = 0; y < 4; ++y) {
          for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t px = bx * 4 + x;
            const uint32_t py = by * 4 + y;
            if (px >= width || py >= height) continue;
            uint8_t v = 0;
            switch (kind) {
              case 0: v = runColour; break;
              case 1: v = a; break;
              case 2: v = (pattern >> (4 * y + x) & 1) ? a : b; break;
              case 3: v = noise[(y / 2) * 4 + (x / 2)]; break;  // double
              case 4: v = noise[(y / 2) * 4 + x]; break;        // half
              default: v = noise[4 * y + x]; break;
            }
            picture[size_t{py} * width + px] = v;
          }
        }
      }
    }
    // Palette changes of every kind: none, a few new colours, a moved block, a full change.
    if (f == 2) {
      for (int i = 10; i < 20; ++i) palette[3 * i] = Expand6(static_cast<uint8_t>(i));
    } else if (f == 3) {
      Palette moved = palette;
      for (int i = 0; i < 100; ++i) std::memcpy(&moved[3 * (i + 50)], &palette[3 * i], 3);
      palette = moved;
    } else if (f == 5) {
      palette = RandomPalette(random);
    }
    frames.push_back({picture, palette});
  }
  return frames;
}

struct Decoded {
  Bytes pixels;
  Palette palette;
};

// Decodes `count` frames from the start (steps past the end wrap or enter the ring frame).
std::vector<Decoded> DecodeAll(const std::string& path, uint32_t count) {
  std::vector<Decoded> out;
  const QuarnAnimPtr owner(QuarnOpen(path.c_str(), 0, kQuarnAutomaticRing));
  QuarnAnim* anim = owner.get();
  EXPECT_NE(anim, nullptr);
  if (anim == nullptr) return out;
  Bytes target(size_t{anim->width} * anim->height, 0xEE);
  QuarnSetTarget(anim, 0, 0, anim->width, anim->height, target.data(), 0);
  for (uint32_t i = 0; i < count; ++i) {
    QuarnDecodeFrame(anim);
    Decoded d{target, {}};
    std::memcpy(d.palette.data(), anim->palette, 768);
    out.push_back(d);
    QuarnAdvance(anim);
  }
  return out;
}

// Compares the stored area only: the last width % 4 columns and height % 4 rows are not stored.
void ExpectSamePicture(const Bytes& got, const Bytes& want, uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height / 4 * 4; ++y) {
    for (uint32_t x = 0; x < width / 4 * 4; ++x) {
      ASSERT_EQ(got[size_t{y} * width + x], want[size_t{y} * width + x]) << "pixel " << x << ", " << y;
    }
  }
}

struct RoundTripCase {
  Version version;
  bool ring;
  uint32_t width;
  uint32_t height;
};

TEST_F(WriterTest, LosslessFilesDecodeToTheFramesGiven) {
  const RoundTripCase cases[] = {
      {Version::V4, false, 64, 48}, {Version::V4, true, 64, 48}, {Version::V2, false, 64, 48},
      {Version::V2, true, 66, 50},  {Version::V4, true, 67, 51}, {Version::V4, false, 3, 9},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(std::string(c.version == Version::V4 ? "QRN4 " : "QRN2 ") + (c.ring ? "ring " : "") +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto frames = MakeFrames(c.width, c.height, 7, c.width * 31 + c.height);
    WriterOptions options;
    options.width = c.width;
    options.height = c.height;
    options.version = c.version;
    options.ringFrame = c.ring;
    const std::string path = Write("roundtrip.qrn", options, frames);
    // Twice through: the second pass shows the ring frame or the wrap to frame 0.
    const uint32_t n = static_cast<uint32_t>(frames.size());
    const auto decoded = DecodeAll(path, 2 * n + 1);
    ASSERT_EQ(decoded.size(), 2 * n + 1);
    for (uint32_t i = 0; i < decoded.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      // With a ring frame the second pass is: ring frame (frame 0's picture), frame 1, ...
      const uint32_t source = i % n;
      ExpectSamePicture(decoded[i].pixels, frames[source].pixels, c.width, c.height);
      EXPECT_EQ(decoded[i].palette, frames[source].palette);
    }
  }
}

TEST_F(WriterTest, LongRunsCrossRowsAndStopAtThePictureEnd) {
  // 320 x 200 is 4000 blocks: runs of 2048 and more span block rows.
  const uint32_t w = 320, h = 200;
  std::mt19937 random(11);
  const Palette palette = RandomPalette(random);
  Bytes solid(w * h, 5);
  Bytes speck = solid;
  speck[(h / 2) * w + w / 2] = 9;  // one two-colour block in the middle
  Bytes other(w * h, 6);
  for (uint32_t x = 0; x < w; ++x) other[x] = static_cast<uint8_t>(x);  // a full first block row
  const std::vector<Frame> frames = {{solid, palette}, {solid, palette}, {speck, palette}, {other, palette}};
  WriterOptions options;
  options.width = w;
  options.height = h;
  const auto decoded = DecodeAll(Write("runs.qrn", options, frames), 4);
  ASSERT_EQ(decoded.size(), 4u);
  for (size_t i = 0; i < 4; ++i) ExpectSamePicture(decoded[i].pixels, frames[i].pixels, w, h);
}

TEST_F(WriterTest, TheSmallerVersionIsWrittenWhereAllowedAndDecodesTheSame) {
  // Noise with a few halved blocks gains from dropping the sub-type bits; doubled blocks almost
  // everywhere keep version 4, where they take two values instead of eight.
  const uint32_t w = 64, h = 48;
  std::mt19937 random(5);
  const Palette palette = RandomPalette(random);
  auto picture = [&](unsigned doubledShare) {
    Bytes pixels(w * h);
    for (uint32_t by = 0; by < h / 4; ++by) {
      for (uint32_t bx = 0; bx < w / 4; ++bx) {
        const unsigned kind = random() % 32;
        uint8_t noise[16];
        for (auto& n : noise) n = static_cast<uint8_t>(random() % 40);
        for (uint32_t p = 0; p < 16; ++p) {
          const uint32_t x = p % 4, y = p / 4;
          const uint8_t v = kind < doubledShare ? noise[(y / 2) * 4 + x / 2] : kind == 31 ? noise[(y / 2) * 4 + x] : noise[p];
          pixels[(by * 4 + y) * w + bx * 4 + x] = v;
        }
      }
    }
    return pixels;
  };
  struct Case {
    unsigned doubledShare;  // of 32
    const char* signature;
  };
  for (const Case c : {Case{0, "QRN2"}, Case{28, "QRN4"}}) {
    SCOPED_TRACE(c.signature);
    std::vector<Frame> frames;
    for (int f = 0; f < 3; ++f) frames.push_back({picture(c.doubledShare), palette});
    WriterOptions options;
    options.width = w;
    options.height = h;
    options.ringFrame = true;
    const Bytes asAsked = ReadFile(Write("asked.qrn", options, frames));
    options.smallerVersion = true;
    const std::string path = Write("smaller.qrn", options, frames);
    const Bytes smaller = ReadFile(path);
    EXPECT_EQ(std::string(smaller.begin(), smaller.begin() + 4), c.signature);
    EXPECT_LE(smaller.size(), asAsked.size());
    const auto decoded = DecodeAll(path, 4);
    ASSERT_EQ(decoded.size(), 4u);
    for (size_t i = 0; i < 4; ++i) ExpectSamePicture(decoded[i].pixels, frames[i % 3].pixels, w, h);
  }
}

TEST_F(WriterTest, HeaderTablesAndPaddingFollowTheLayout) {
  const auto frames = MakeFrames(32, 16, 3, 5);
  WriterOptions options;
  options.width = 32;
  options.height = 16;
  options.frameRate = -6667;
  options.ringFrame = true;
  options.displayFlags = kFileDoubled;
  const Bytes file = ReadFile(Write("layout.qrn", options, frames));
  FileHeader header;
  ASSERT_GE(file.size(), sizeof header);
  std::memcpy(&header, file.data(), sizeof header);
  EXPECT_EQ(std::string(header.signature, 4), "QRN4");
  EXPECT_EQ(header.frameCount, 3u);
  EXPECT_EQ(header.frameRate, -6667);
  EXPECT_EQ(header.fileFlags, kFileRingFrame | kFileDoubled);
  const uint32_t n = 4;
  uint64_t offset = kHeaderSize + 5 * n + header.treesSize;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t size = base::LoadLe32(&file[kHeaderSize + 4 * i]);
    EXPECT_EQ(size % 4, 0u);
    EXPECT_GE(size, 4u);
    offset += size;
  }
  EXPECT_EQ(offset, file.size());
  EXPECT_EQ(file[kHeaderSize + 4 * n] & kFramePalette, kFramePalette);      // frame 0: from black
  EXPECT_EQ(file[kHeaderSize + 4 * n + 1] & kFramePalette, 0);              // frame 1: unchanged
  // Every tree-size field is what the reader needs: the file opened above would fail otherwise.
  EXPECT_GE(header.typeTreeSize, 16u);
}

TEST_F(WriterTest, PaletteChunksUseTheCheapestCommands) {
  base::Palette before;
  for (int i = 0; i < 256; ++i) before.Set(static_cast<size_t>(i), {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4), 0});
  struct Case {
    const char* name;
    base::Palette after;
    Bytes chunk;
  };
  base::Palette oneNew = before;
  oneNew.Bytes()[3 * 5 + 2] = 33;
  base::Palette moved = before;
  for (int i = 0; i < 64; ++i) moved.Set(static_cast<size_t>(i + 100), before[static_cast<size_t>(i + 20)]);
  const Case cases[] = {
      {"unchanged", before, {}},
      // keep 5, new colour, keep 128, keep 122; padded to 8 bytes.
      {"one new colour", oneNew, {2, 0x84, before[5].red, before[5].green, 33, 0xFF, 0xF9, 0}},
      // keep 100, copy 64 from 20, keep 92.
      {"moved block", moved, {2, 0xE3, 0x7F, 20, 0xDB, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes chunk = EncodePaletteChunk(before, c.after);
    EXPECT_EQ(chunk, c.chunk);
    if (chunk.empty()) continue;
    // And the player's own commands turn the old palette into the new one.
    base::Palette applied = before.Expanded6();
    ApplyPaletteCommands(std::span<const uint8_t>(chunk).subspan(1), applied.Bytes().data());
    EXPECT_EQ(applied, c.after.Expanded6());
  }
}

TEST_F(WriterTest, EightBitComponentsAreRoundedToSixBits) {
  struct Case {
    uint8_t in;
    uint8_t out;
  };
  // 253 lies halfway between 251 (62) and 255 (63): the lower one is taken.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {130, 32}, {255, 63}, {254, 63}, {253, 62}, {251, 62}};
  for (const Case& c : cases) EXPECT_EQ(Round6(c.in), c.out) << int{c.in};
}

TEST_F(WriterTest, SameInputGivesTheSameBytes) {
  const auto frames = MakeFrames(48, 32, 5, 9);
  WriterOptions options;
  options.width = 48;
  options.height = 32;
  const Bytes a = ReadFile(Write("a.qrn", options, frames));
  const Bytes b = ReadFile(Write("b.qrn", options, frames));
  EXPECT_EQ(a, b);
}

TEST_F(WriterTest, LossyQualityStaysWithinItsErrorAndShrinksTheFile) {
  // A smooth gradient with slight noise: nearly solid blocks.
  const uint32_t w = 64, h = 64;
  Palette palette{};
  for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = Expand6(static_cast<uint8_t>(i / 4));
  std::mt19937 random(3);
  std::vector<Frame> frames;
  for (int f = 0; f < 4; ++f) {
    Bytes px(w * h);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) px[y * w + x] = static_cast<uint8_t>((x + y + f) * 2 + random() % 3);
    }
    frames.push_back({px, palette});
  }
  WriterOptions options;
  options.width = w;
  options.height = h;
  const auto lossless = std::filesystem::file_size(Write("exact.qrn", options, frames));
  options.quality = 90;  // at most (100 - 90)^2 = 100 per pixel, summed over red, green, blue
  const std::string lossyPath = Write("lossy.qrn", options, frames);
  EXPECT_LT(std::filesystem::file_size(lossyPath), lossless / 2);
  const auto decoded = DecodeAll(lossyPath, 4);
  for (size_t f = 0; f < decoded.size(); ++f) {
    for (uint32_t by = 0; by < h / 4; ++by) {
      for (uint32_t bx = 0; bx < w / 4; ++bx) {
        uint32_t error = 0;
        for (uint32_t y = 0; y < 4; ++y) {
          for (uint32_t x = 0; x < 4; ++x) {
            const size_t i = (by * 4 + y) * w + bx * 4 + x;
            for (int c = 0; c < 3; ++c) {
              const int d = palette[3 * decoded[f].pixels[i] + c] - palette[3 * frames[f].pixels[i] + c];
              error += static_cast<uint32_t>(d * d);
            }
          }
        }
        ASSERT_LE(error, 16u * 100u) << "frame " << f << " block " << bx << ", " << by;
      }
    }
  }
}

TEST_F(WriterTest, PlainAudioChunksCarryToFourBytesAndEndWithSilence) {
  WriterOptions options;
  options.width = 8;
  options.height = 8;
  options.trackFormat[0] = PlainTrackFormat(11025, 1, 8);
  options.trackFormat[2] = PlainTrackFormat(22050, 2, 16);
  const std::string path = PathOf("audio.qrn");
  auto writer = QuarnWriter::Create(path, options);
  ASSERT_NE(writer, nullptr);
  const Bytes picture(64, 1);
  const Palette palette{};
  Bytes mono;    // 7 bytes a frame, three frames: chunks of 4, 8, 12 (9 + 3 of silence)
  Bytes stereo;  // 8 bytes a frame
  for (int f = 0; f < 3; ++f) {
    ASSERT_TRUE(writer->AddFrame(picture, palette));
    Bytes m(7), s(8);
    for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(f * 16 + i);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(0x40 + f * 16 + i);
    ASSERT_TRUE(writer->AddAudio(0, m));
    ASSERT_TRUE(writer->AddAudio(2, s));
    mono.insert(mono.end(), m.begin(), m.end());
    stereo.insert(stereo.end(), s.begin(), s.end());
  }
  EXPECT_FALSE(writer->AddAudio(1, mono));  // track 1 is not in use
  ASSERT_TRUE(writer->Close());

  const Bytes file = ReadFile(path);
  FileHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  EXPECT_EQ(header.trackFormat[0], 11025u | kTrackAudio);
  EXPECT_EQ(header.trackFormat[2], 22050u | kTrackAudio | kTrackStereo | kTrack16Bit);
  EXPECT_EQ(header.trackMaxSize[0], 12u);
  // Walk the frame records and gather each track's payloads.
  Bytes gotMono, gotStereo;
  std::vector<uint32_t> monoChunks;
  size_t offset = kHeaderSize + 5 * 3 + header.treesSize;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t size = base::LoadLe32(&file[kHeaderSize + 4 * i]);
    const uint8_t type = file[kHeaderSize + 12 + i];
    size_t at = offset;
    if (type & kFramePalette) at += 4u * file[at];
    for (int k = 0; k < kTrackCount; ++k) {
      if (!(type & (2u << k))) continue;
      const uint32_t length = base::LoadLe32(&file[at]);
      Bytes& into = k == 0 ? gotMono : gotStereo;
      into.insert(into.end(), file.begin() + static_cast<ptrdiff_t>(at + 4), file.begin() + static_cast<ptrdiff_t>(at + length));
      if (k == 0) monoChunks.push_back(length - 4);
      at += length;
    }
    offset += size;
  }
  EXPECT_EQ(monoChunks, (std::vector<uint32_t>{4, 8, 12}));
  Bytes wantMono = mono;
  wantMono.insert(wantMono.end(), 3, 0x80);
  EXPECT_EQ(gotMono, wantMono);
  EXPECT_EQ(gotStereo, stereo);
}

// A compressed track decodes only finished chunks (unpacked size, then the stream): plain PCM
// would be read as a compressed stream. A plain track fed both ways would lose or reorder the
// PCM still waiting for a whole 4 bytes.
TEST_F(WriterTest, AudioIsRefusedWhereItWouldNotDecodeOrWouldBeLost) {
  WriterOptions options;
  options.width = 8;
  options.height = 8;
  options.trackFormat[0] = 22050u | kTrackAudio | kTrackCompressed;
  options.trackFormat[1] = PlainTrackFormat(11025, 1, 8);
  auto writer = QuarnWriter::Create(PathOf("mixed.qrn"), options);
  ASSERT_NE(writer, nullptr);
  const Palette palette{};
  ASSERT_TRUE(writer->AddFrame(Bytes(64, 1), palette));
  EXPECT_FALSE(writer->AddAudio(0, Bytes(8, 0x80)));         // plain PCM, compressed track
  EXPECT_FALSE(writer->AddAudioChunk(0, Bytes{4, 0, 0, 0}));  // no unpacked size
  EXPECT_TRUE(writer->AddAudioChunk(0, Bytes{8, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(writer->AddAudio(1, Bytes{1, 2, 3}));  // 3 bytes wait for a fourth
  EXPECT_FALSE(writer->AddAudioChunk(1, Bytes{8, 0, 0, 0, 4, 5, 6, 7}));
  ASSERT_TRUE(writer->AddFrame(Bytes(64, 1), palette));
  EXPECT_FALSE(writer->AddAudioChunk(1, Bytes{8, 0, 0, 0, 4, 5, 6, 7}));  // still waiting
  EXPECT_TRUE(writer->AddAudio(1, Bytes{4}));
  ASSERT_TRUE(writer->Close());
}

TEST_F(WriterTest, RefusesUnusableOptionsAndFrames) {
  WriterOptions options;
  options.width = 16;
  options.height = 16;
  WriterOptions bad = options;
  bad.width = 0;
  EXPECT_EQ(QuarnWriter::Create(PathOf("x.qrn"), bad), nullptr);
  bad = options;
  bad.displayFlags = kFileDoubled | kFileInterlaced;
  EXPECT_EQ(QuarnWriter::Create(PathOf("x.qrn"), bad), nullptr);
  bad = options;
  bad.trackFormat[0] = 22050 | kTrackAudio | kTrackTransform;  // transform tracks are compressed
  EXPECT_EQ(QuarnWriter::Create(PathOf("x.qrn"), bad), nullptr);
  EXPECT_FALSE(std::filesystem::exists(PathOf("x.qrn")));

  auto writer = QuarnWriter::Create(PathOf("y.qrn"), options);
  ASSERT_NE(writer, nullptr);
  const Palette palette{};
  EXPECT_FALSE(writer->AddFrame(Bytes(255), palette));
  EXPECT_FALSE(writer->AddAudio(0, Bytes(4)));  // no frame yet
  writer.reset();  // never closed: nothing is left behind
  EXPECT_TRUE(std::filesystem::is_empty(PathOf("")));
}

// Until Close succeeds the earlier file of the name is untouched, and whatever ends the writing
// (never closing, a stop request during the final write) takes every work file with it.
TEST_F(WriterTest, AnEarlierOutputSurvivesEveryUnfinishedWrite) {
  WriterOptions options;
  options.width = 8;
  options.height = 8;
  const Palette palette{};
  const std::string path = Write("out.qrn", options, {Frame{Bytes(64, 1), palette}});
  const Bytes earlier = ReadFile(path);
  const auto onlyTheOutput = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(""))) names.push_back(entry.path().filename());
    return names == std::vector<std::string>{"out.qrn"};
  };
  {
    auto writer = QuarnWriter::Create(path, options);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->AddFrame(Bytes(64, 2), palette));
    EXPECT_FALSE(onlyTheOutput());  // the coded frames wait in a work file beside the output
  }
  EXPECT_TRUE(onlyTheOutput());
  EXPECT_EQ(ReadFile(path), earlier);

  bool asked = false;
  options.stopRequested = [&] { return asked = true; };
  auto writer = QuarnWriter::Create(path, options);
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->AddFrame(Bytes(64, 2), palette));
  EXPECT_FALSE(writer->Close());
  EXPECT_TRUE(asked);
  EXPECT_TRUE(onlyTheOutput());
  EXPECT_EQ(ReadFile(path), earlier);
}

}  // namespace
}  // namespace quarn
