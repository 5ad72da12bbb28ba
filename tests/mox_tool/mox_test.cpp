// `mox info` and `mox frames` run as a user would run them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "quarn/quarn_helpers.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using quarn::testing::FileSpec;
using quarn::testing::FrameRecord;
using quarn::testing::TypeValue;

using testing_files::ReadFileBytes;

struct MoxRun {
  int status;
  std::string out;
};

MoxRun RunMox(const std::string& args) {
  // A folder per run: CTest runs the tests of this file in parallel processes.
  const quarn_test::TempFolder folder("mox-stdout");
  const fs::path out = folder.Path() / "stdout.txt";
  const std::string command = std::string(MOX_BINARY) + " " + args + " > " + out.string() + " 2>/dev/null";
  const int status = std::system(command.c_str());
  const auto bytes = ReadFileBytes(out);
  return {status, std::string(bytes.begin(), bytes.end())};
}

// 8 x 8 (4 blocks), two frames and a ring frame; frame 1 repaints only the first block.
fs::path WriteSample(const fs::path& dir) {
  FileSpec recipe;
  recipe.width = 8;
  recipe.height = 8;
  recipe.ring = true;
  recipe.trackFormat[2] = 22050 | 1u << 30 | 1u << 29;
  recipe.trees = quarn::testing::SimpleTrees({TypeValue(3, 3, 7), TypeValue(3, 0, 9), TypeValue(2, 2)});
  const auto encode = [&](std::vector<uint16_t> types) {
    quarn::testing::BitWriter s;
    for (uint16_t t : types) recipe.trees.type.Encode(s, t);
    return s.Bytes();
  };
  FrameRecord f0;
  f0.palette = std::vector<uint8_t>{0x87, 0x3F, 0x00, 0x20, 0xFF, 0xF5};  // entry 8 = (255, 0, 130)
  f0.video = encode({TypeValue(3, 3, 7)});
  FrameRecord f1;
  f1.video = encode({TypeValue(3, 0, 9), TypeValue(2, 2)});
  FrameRecord ring;
  ring.video = encode({TypeValue(3, 3, 7)});
  recipe.frames = {f0, f1, ring};
  const fs::path path = dir / "sample.qrn";
  quarn::testing::WriteFile(path.string(), quarn::testing::BuildFile(recipe));
  return path;
}

class Mox : public ::testing::Test {
 protected:
  quarn_test::TempFolder folder_{"mox"};
  const fs::path dir_ = folder_.Path();
};

TEST_F(Mox, InfoPrintsNameValueLines) {
  const fs::path file = WriteSample(dir_);
  const MoxRun r = RunMox("info " + file.string());
  ASSERT_EQ(r.status, 0);
  for (const char* line : {"signature: QRN2\n", "width: 8\n", "height: 8\n", "frameCount: 2\n", "frameRate: 100\n",
                           "ringFrame: 1\n", "trackFormat2: 0x60005622\n", "largestFrame: ", "peakRate: ", "peakFrame: 1\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  }
}

TEST_F(Mox, FramesWritesIndicesPalettesAndPictures) {
  const fs::path file = WriteSample(dir_);
  const fs::path out = dir_ / "out";
  ASSERT_EQ(RunMox("frames " + file.string() + " " + out.string() + " --png").status, 0);
  std::vector<uint8_t> expected(64, 7);
  EXPECT_EQ(ReadFileBytes(out / "frame_0000.idx"), expected);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) expected[static_cast<size_t>(y * 8 + x)] = 9;
  EXPECT_EQ(ReadFileBytes(out / "frame_0001.idx"), expected);  // the target persists between frames
  EXPECT_EQ(ReadFileBytes(out / "frame_0002.idx"), std::vector<uint8_t>(64, 7));  // the ring frame
  const auto pal = ReadFileBytes(out / "frame_0001.pal");
  ASSERT_EQ(pal.size(), 768u);
  EXPECT_EQ(pal[24], 255);
  EXPECT_EQ(pal[26], 130);
  EXPECT_TRUE(fs::exists(out / "frame_0002.png"));
  EXPECT_FALSE(fs::exists(out / "frame_0003.idx"));
}

// A pipe delivers the same frames, ring frame included, as the file: nothing needs to go back.
TEST_F(Mox, FramesReadFromAPipe) {
  const fs::path file = WriteSample(dir_);
  ASSERT_EQ(RunMox("frames " + file.string() + " " + (dir_ / "fromfile").string()).status, 0);
  const std::string command = "cat " + file.string() + " | " + MOX_BINARY + " frames /dev/stdin " +
                              (dir_ / "frompipe").string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"frame_0000.idx", "frame_0001.pal", "frame_0002.idx"}) {
    EXPECT_EQ(ReadFileBytes(dir_ / "frompipe" / name), ReadFileBytes(dir_ / "fromfile" / name)) << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "frompipe" / "frame_0003.idx"));
}

// A 4 x 4 palettised PNG, pixel (x, y) = (x + y) % 3; palette (8, 20, 32), red, green, with
// entry 0 marked transparent.
void WriteTransparentPng(const fs::path& path) {
  static constexpr uint8_t kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x03, 0x00, 0x00, 0x00, 0x9E, 0x2F, 0x6E,
      0x4C, 0x00, 0x00, 0x00, 0x09, 0x50, 0x4C, 0x54, 0x45, 0x08, 0x14, 0x20, 0xFF, 0x00, 0x00, 0x00,
      0xFF, 0x00, 0x78, 0x17, 0x1B, 0x2B, 0x00, 0x00, 0x00, 0x01, 0x74, 0x52, 0x4E, 0x53, 0x00, 0x40,
      0xE6, 0xD8, 0x66, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0x60,
      0x64, 0x62, 0x00, 0x61, 0x46, 0x06, 0x26, 0x18, 0x13, 0x00, 0x00, 0xA7, 0x00, 0x10, 0x2D, 0xD8,
      0xC7, 0x11, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

// A palettised PNG whose entry 0 is marked transparent (common in PNGs made from GIFs): the
// frames have no transparency, so the entry keeps its own colour and the indices stay as stored.
TEST_F(Mox, EncodeReadsPalettisedPngsWithATransparentEntry) {
  WriteTransparentPng(dir_ / "pic0.png");
  const fs::path file = dir_ / "png.qrn";
  // Quoted: the shell would expand the pattern itself.
  ASSERT_EQ(RunMox("encode '" + (dir_ / "pic?.png").string() + "' " + file.string()).status, 0);
  const fs::path out = dir_ / "out";
  ASSERT_EQ(RunMox("frames " + file.string() + " " + out.string()).status, 0);
  std::vector<uint8_t> expected;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) expected.push_back(static_cast<uint8_t>((x + y) % 3));
  EXPECT_EQ(ReadFileBytes(out / "frame_0000.idx"), expected);
  const auto pal = ReadFileBytes(out / "frame_0000.pal");
  ASSERT_EQ(pal.size(), 768u);
  EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 9), (std::vector<uint8_t>{8, 20, 32, 255, 0, 0, 0, 255, 0}));
}

// A sequence may start at the largest number a name can carry; it then ends there.
TEST_F(Mox, EncodeSequenceEndsAtTheLargestNumber) {
  WriteTransparentPng(dir_ / "big9223372036854775807.png");
  const std::string pattern = (dir_ / "big?.png").string() + "*9223372036854775807";
  const MoxRun r = RunMox("encode '" + pattern + "' " + (dir_ / "big.qrn").string());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(": 1 frames of 4 x 4"), std::string::npos) << r.out;
}

// FLICs are a frame input of `mox encode`: the outside sample's pixels come through unchanged
// (the checksum is Pillow's decode of the same file).
TEST_F(Mox, EncodeReadsFlics) {
  const fs::path file = dir_ / "hopper.qrn";
  const MoxRun r = RunMox("encode " + std::string(QUARN_TEST_DATA_DIR) + "/flic/hopper.fli " + file.string());
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(": 1 frames of 128 x 128"), std::string::npos) << r.out;
  const fs::path out = dir_ / "out";
  ASSERT_EQ(RunMox("frames " + file.string() + " " + out.string()).status, 0);
  uint32_t hash = 2166136261u;
  for (const uint8_t v : ReadFileBytes(out / "frame_0000.idx")) hash = (hash ^ v) * 16777619u;
  EXPECT_EQ(hash, 0x675f2beau);
}

uint32_t Fnv(const std::vector<uint8_t>& bytes) {
  uint32_t hash = 2166136261u;
  for (const uint8_t v : bytes) hash = (hash ^ v) * 16777619u;
  return hash;
}

// Inputs other than Quarn files are described by the generic frame input.
TEST_F(Mox, InfoDescribesAnyInput) {
  const MoxRun flic = RunMox("info " + std::string(QUARN_TEST_DATA_DIR) + "/flic/2422.flc");
  ASSERT_EQ(flic.status, 0);
  for (const char* line : {"kind: Flic\n", "kindCode: 128\n", "width: 320\n", "height: 200\n", "bits: 8\n",
                           "frames: 27\n", "rate: 1000/171\n", "frameRate: -17100\n", "sound: 0\n", "alpha: 0\n"}) {
    EXPECT_NE(flic.out.find(line), std::string::npos) << line << " in\n" << flic.out;
  }
  // A raw frame file of two 3 x 2 frames at 50 ms each.
  std::vector<uint8_t> raw = {'R', 'A', 'W', 'B', 2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0xCE, 0xFF, 0xFF, 0xFF};
  for (int k = 0; k < 2; ++k) {
    raw.insert(raw.end(), {1, 0, 0, 0});
    raw.insert(raw.end(), 6, static_cast<uint8_t>(k));
  }
  std::ofstream(dir_ / "two.raw", std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  const MoxRun r = RunMox("info " + (dir_ / "two.raw").string());
  ASSERT_EQ(r.status, 0);
  for (const char* line : {"kind: \n", "kindCode: 130\n", "width: 3\n", "height: 2\n", "frames: 2\n", "rate: 20/1\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  }
  EXPECT_NE(RunMox("info " + WriteSample(dir_).string()).out.find("kindCode: 129\n"), std::string::npos);
}

// Any other input: the frames GFileGet delivers in 8-bit output, from frame_0000, without the
// FLIC's ring frame; switches after "--" choose the range (the checksums are Pillow's decode).
TEST_F(Mox, FramesOfOtherInputsComeFromTheFrameInput) {
  const std::string flic = std::string(QUARN_TEST_DATA_DIR) + "/flic/2422.flc";
  const fs::path all = dir_ / "all";
  ASSERT_EQ(RunMox("frames " + flic + " " + all.string()).status, 0);
  EXPECT_EQ(ReadFileBytes(all / "frame_0026.idx").size(), 320u * 200u);
  EXPECT_EQ(ReadFileBytes(all / "frame_0026.pal").size(), 768u);
  EXPECT_EQ(Fnv(ReadFileBytes(all / "frame_0001.idx")), 0x2cd0354du);
  EXPECT_FALSE(fs::exists(all / "frame_0027.idx"));
  const fs::path part = dir_ / "part";
  ASSERT_EQ(RunMox("frames " + flic + " " + part.string() + " --png -- /S2 /E3").status, 0);
  EXPECT_EQ(Fnv(ReadFileBytes(part / "frame_0000.idx")), 0x2cd0354du);
  EXPECT_TRUE(fs::exists(part / "frame_0001.png"));
  EXPECT_FALSE(fs::exists(part / "frame_0002.idx"));
  // Switches the frame input does not know, and switches for a Quarn file, are refused.
  EXPECT_EQ(WEXITSTATUS(RunMox("frames " + flic + " " + (dir_ / "x").string() + " -- /S2 /K4").status), 2);
  EXPECT_EQ(WEXITSTATUS(RunMox("frames " + WriteSample(dir_).string() + " " + (dir_ / "y").string() + " -- /S2").status), 2);
}

// A 24-bit TGA (top row first) of 8 x 4 pixels in four colours that depend on `k`.
std::array<uint8_t, 3> SequenceColour(int k, int x, int y) {
  const int quadrant = (x / 4) + 2 * (y / 2);
  return {static_cast<uint8_t>(40 * k + 60 * quadrant), static_cast<uint8_t>(200 - 30 * k), static_cast<uint8_t>(50 * quadrant)};
}

void WriteSequenceTga(const fs::path& path, int k) {
  std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 4, 0, 24, 0x20};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const auto c = SequenceColour(k, x, y);
      b.insert(b.end(), {c[2], c[1], c[0]});
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// True-colour inputs get palettes built for them: one for the whole run by default, a new one
// every second frame with /U2 (the palette countdown); each pixel comes back through its
// palette within the 6-bit steps the colours are counted in. --rgb writes the 32-bit pixels.
TEST_F(Mox, FramesOfTrueColourInputsGetBuiltPalettes) {
  for (int k = 1; k <= 4; ++k) WriteSequenceTga(dir_ / ("seq" + std::to_string(k) + ".tga"), k);
  const std::string pattern = "'" + (dir_ / "seq?.tga").string() + "*1-4'";
  struct Case {
    const char* switches;
    std::vector<bool> sameAsBefore;  // frame k's palette equals frame k - 1's (from frame 1)
  };
  const Case cases[] = {{"", {true, true, true}}, {" -- /U2", {true, false, true}}};
  for (const Case& c : cases) {
    const fs::path out = dir_ / (std::string("out") + (c.switches[0] ? "2" : "1"));
    ASSERT_EQ(RunMox("frames " + pattern + " " + out.string() + c.switches).status, 0) << c.switches;
    EXPECT_FALSE(fs::exists(out / "frame_0004.idx"));
    for (int k = 0; k < 4; ++k) {
      const auto idx = ReadFileBytes(out / ("frame_000" + std::to_string(k) + ".idx"));
      const auto pal = ReadFileBytes(out / ("frame_000" + std::to_string(k) + ".pal"));
      ASSERT_EQ(idx.size(), 32u);
      ASSERT_EQ(pal.size(), 768u);
      for (int i = 0; i < 32; ++i) {
        const auto want = SequenceColour(k + 1, i % 8, i / 8);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(pal[3 * idx[i] + ch], want[ch], 3) << c.switches << " frame " << k;
      }
      if (k > 0) {
        const auto before = ReadFileBytes(out / ("frame_000" + std::to_string(k - 1) + ".pal"));
        EXPECT_EQ(pal == before, c.sameAsBefore[k - 1]) << c.switches << " frame " << k;
      }
    }
  }
  const fs::path rgb = dir_ / "rgb";
  ASSERT_EQ(RunMox("frames " + pattern + " " + rgb.string() + " --rgb").status, 0);
  const auto pixels = ReadFileBytes(rgb / "frame_0002.rgb");
  ASSERT_EQ(pixels.size(), 8u * 4u * 4u);
  const auto want = SequenceColour(3, 5, 3);
  const size_t at = 4 * (3 * 8 + 5);
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + at, pixels.begin() + at + 4),
            (std::vector<uint8_t>{want[2], want[1], want[0], 0}));
  EXPECT_FALSE(fs::exists(rgb / "frame_0000.idx"));
}

// mox encode reduces true-colour pictures to 8 bits in one command, either palette quality.
TEST_F(Mox, EncodeReducesTrueColourInputs) {
  for (int k = 1; k <= 2; ++k) WriteSequenceTga(dir_ / ("pic" + std::to_string(k) + ".tga"), k);
  for (const char* quality : {"written", "high"}) {
    const fs::path file = dir_ / (std::string(quality) + ".qrn");
    const MoxRun r = RunMox("encode '" + (dir_ / "pic?.tga").string() + "*1-2' " + file.string() +
                            " --palette-quality " + quality);
    ASSERT_EQ(r.status, 0) << quality;
    EXPECT_NE(r.out.find(": 2 frames of 8 x 4"), std::string::npos) << r.out;
    const fs::path out = dir_ / (std::string(quality) + "-frames");
    ASSERT_EQ(RunMox("frames " + file.string() + " " + out.string()).status, 0);
    const auto idx = ReadFileBytes(out / "frame_0001.idx");
    const auto pal = ReadFileBytes(out / "frame_0001.pal");
    ASSERT_EQ(idx.size(), 32u);
    for (int i = 0; i < 32; ++i) {
      const auto want = SequenceColour(2, i % 8, i / 8);
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(pal[3 * idx[i] + ch], want[ch], 3) << quality;
    }
  }
  EXPECT_NE(RunMox("encode x.tga y.qrn --palette-quality best").status, 0);
}

TEST_F(Mox, UnopenableFilesFail) {
  EXPECT_NE(RunMox("info " + (dir_ / "missing.qrn").string()).status, 0);
  std::ofstream(dir_ / "junk.qrn") << "not an animation at all, just text that is long enough";
  EXPECT_NE(RunMox("frames " + (dir_ / "junk.qrn").string() + " " + (dir_ / "o").string()).status, 0);
  EXPECT_NE(RunMox("frames").status, 0);
}

}  // namespace

namespace {

// An 8-bit BMP, rows stored bottom-up and padded to 4 bytes.
std::vector<uint8_t> Bmp8(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                          const std::vector<std::array<uint8_t, 3>>& palette) {
  const uint32_t stride = (width + 3) / 4 * 4;
  const uint32_t offset = 14 + 40 + 1024;
  std::vector<uint8_t> out(offset + size_t{stride} * height, 0);
  auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) out[at + static_cast<size_t>(b)] = static_cast<uint8_t>(value >> (8 * b));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, static_cast<uint32_t>(out.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(46, 256, 4);
  for (size_t i = 0; i < palette.size(); ++i) {
    out[54 + 4 * i] = palette[i][2];
    out[55 + 4 * i] = palette[i][1];
    out[56 + 4 * i] = palette[i][0];
  }
  for (uint32_t y = 0; y < height; ++y) {
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * width), width,
                out.begin() + offset + static_cast<std::ptrdiff_t>((height - 1 - y) * stride));
  }
  return out;
}

}  // namespace

// Pictures of sides that are not multiples of 4 are padded with their edge pixels (or cropped),
// and pictures that number the same colours differently keep the numbers already shown.
TEST_F(Mox, EncodeFitsPicturesToBlocksAndKeepsTheColourNumbersShown) {
  // 10 x 6, pixel (x, y) = (x + 2 y) % 3, in three frames whose palettes list red, green and
  // blue in different orders.
  const std::vector<std::array<uint8_t, 3>> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const int orders[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
  for (int f = 0; f < 3; ++f) {
    std::vector<std::array<uint8_t, 3>> palette(3);
    std::vector<uint8_t> numberOf(3);
    for (int i = 0; i < 3; ++i) {
      palette[static_cast<size_t>(i)] = colours[static_cast<size_t>(orders[f][i])];
      numberOf[static_cast<size_t>(orders[f][i])] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) pixels.push_back(numberOf[static_cast<size_t>((x + 2 * y) % 3)]);
    testing_files::WriteFileBytes(dir_ / ("f" + std::to_string(f) + ".bmp"), Bmp8(10, 6, pixels, palette));
  }
  const std::string pattern = "'" + (dir_ / "f?.bmp").string() + "' ";
  const MoxRun matched = RunMox("encode " + pattern + (dir_ / "m.qrn").string());
  ASSERT_EQ(matched.status, 0);
  EXPECT_NE(matched.out.find(": 3 frames of 12 x 8"), std::string::npos) << matched.out;
  ASSERT_EQ(RunMox("frames " + (dir_ / "m.qrn").string() + " " + (dir_ / "m").string()).status, 0);
  const auto first = ReadFileBytes(dir_ / "m" / "frame_0000.idx");
  const auto pal = ReadFileBytes(dir_ / "m" / "frame_0000.pal");
  ASSERT_EQ(first.size(), 96u);
  ASSERT_EQ(pal.size(), 768u);
  EXPECT_EQ(ReadFileBytes(dir_ / "m" / "frame_0001.idx"), first);
  EXPECT_EQ(ReadFileBytes(dir_ / "m" / "frame_0002.idx"), first);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const int colour = (std::min(x, 9) + 2 * std::min(y, 5)) % 3;  // edge pixels repeated
      const uint8_t index = first[static_cast<size_t>(y * 12 + x)];
      EXPECT_EQ(pal[3u * index + static_cast<unsigned>(colour)], 255) << x << "," << y;
    }
  }
  // Kept numbers change with every frame; cropping keeps 8 x 4.
  ASSERT_EQ(RunMox("encode " + pattern + (dir_ / "k.qrn").string() + " --keep-indices --crop").status, 0);
  ASSERT_EQ(RunMox("frames " + (dir_ / "k.qrn").string() + " " + (dir_ / "k").string()).status, 0);
  const auto keptFirst = ReadFileBytes(dir_ / "k" / "frame_0000.idx");
  ASSERT_EQ(keptFirst.size(), 32u);
  EXPECT_NE(ReadFileBytes(dir_ / "k" / "frame_0001.idx"), keptFirst);
}
