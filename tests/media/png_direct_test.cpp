// The direct decoding of the common true-colour PNG: every row filter undone exactly, files of
// any other kind or with anything irregular left to libpng, and a numbered PNG sequence whose
// members are only checked when it opens still refusing a damaged member.
#include <gtest/gtest.h>
#include <moxutil.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "media/gfile.h"
#include "media/pictures.h"
#include "media/png_direct.h"
#include "media_files.h"
#include "temp_folder.h"

namespace media {
namespace {

using media_test::Bytes;

void PutBe32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(Bytes& b, const char* type, const Bytes& data) {
  PutBe32(b, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  b.insert(b.end(), typed.begin(), typed.end());
  PutBe32(b, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

int Predict(int filter, int left, int above, int upperLeft) {
  switch (filter) {
    case 1:
      return left;
    case 2:
      return above;
    case 3:
      return (left + above) / 2;
    case 4: {
      const int pa = std::abs(above - upperLeft);
      const int pb = std::abs(left - upperLeft);
      const int pc = std::abs(left + above - 2 * upperLeft);
      return pa <= pb && pa <= pc ? left : pb <= pc ? above : upperLeft;
    }
    default:
      return 0;
  }
}

// A PNG of `samples` (rows of RGB or RGBA bytes), row y filtered with filters[y % size].
Bytes MakePng(uint32_t width, uint32_t height, bool alpha, const Bytes& samples, const std::vector<int>& filters,
              const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
  const size_t bpp = alpha ? 4 : 3;
  const size_t rowBytes = width * bpp;
  Bytes raw;
  for (uint32_t y = 0; y < height; ++y) {
    const int filter = filters[y % filters.size()];
    raw.push_back(static_cast<uint8_t>(filter));
    for (size_t i = 0; i < rowBytes; ++i) {
      const auto at = [&](uint32_t row, size_t column) { return int{samples[row * rowBytes + column]}; };
      const int left = i >= bpp ? at(y, i - bpp) : 0;
      const int above = y > 0 ? at(y - 1, i) : 0;
      const int upperLeft = y > 0 && i >= bpp ? at(y - 1, i - bpp) : 0;
      raw.push_back(static_cast<uint8_t>(at(y, i) - Predict(filter, left, above, upperLeft)));
    }
  }
  Bytes packed(compressBound(static_cast<uLong>(raw.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  EXPECT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
  packed.resize(size);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBe32(header, width);
  PutBe32(header, height);
  header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
  PutChunk(png, "IHDR", header);
  for (const auto& [type, data] : extra) PutChunk(png, type, data);
  // The stream split over two IDAT chunks, as encoders write long ones.
  const size_t half = packed.size() / 2;
  PutChunk(png, "IDAT", Bytes(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(half)));
  PutChunk(png, "IDAT", Bytes(packed.begin() + static_cast<ptrdiff_t>(half), packed.end()));
  PutChunk(png, "IEND", {});
  return png;
}

uint32_t LoadBe32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// Flips a bit of the last data byte of the last IDAT chunk and sets the chunk's checksum to
// match.
void BreakLastByteOfLastIdat(Bytes& png) {
  size_t last = 0;
  for (size_t at = 8; at + 12 <= png.size(); at += 12 + LoadBe32(&png[at])) {
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) last = at;
  }
  const uint32_t length = LoadBe32(&png[last]);
  png[last + 8 + length - 1] ^= 1;
  const auto crc = static_cast<uint32_t>(crc32(0, &png[last + 4], length + 4));
  for (size_t k = 0; k < 4; ++k) png[last + 8 + length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
}

// Samples where neighbours differ by small amounts and sometimes jump, so every predictor is
// exercised on both sides of its choices.
Bytes Samples(uint32_t width, uint32_t height, size_t bpp, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes s(width * height * bpp);
  for (size_t i = 0; i < s.size(); ++i) {
    const int near = i >= bpp ? s[i - bpp] : 128;
    s[i] = static_cast<uint8_t>(random() % 8 == 0 ? random() : near + static_cast<int>(random() % 7) - 3);
  }
  return s;
}

// The samples as the decoders deliver them: blue, green, red, alpha (255 without alpha).
Bytes AsPixels(const Bytes& samples, size_t bpp) {
  Bytes p;
  for (size_t i = 0; i < samples.size(); i += bpp) {
    p.insert(p.end(), {samples[i + 2], samples[i + 1], samples[i], bpp == 4 ? samples[i + 3] : uint8_t{255}});
  }
  return p;
}

TEST(PngDirect, UndoesEveryFilterForRgbAndRgba) {
  const std::vector<std::vector<int>> filterRuns = {{0}, {1}, {2}, {3}, {4}, {4, 2, 3, 1, 0, 4, 4}};
  for (const bool alpha : {false, true}) {
    for (const uint32_t width : {1u, 2u, 37u}) {
      for (const auto& filters : filterRuns) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha << ", width " << width << ", filter " << filters[0]);
        const size_t bpp = alpha ? 4 : 3;
        const Bytes samples = Samples(width, 9, bpp, width * 10 + static_cast<uint32_t>(filters.size()));
        const Bytes png = MakePng(width, 9, alpha, samples, filters);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(CheckPngDirect(png));
        ASSERT_TRUE(DecodePngDirect(png, pixels));
        EXPECT_EQ(pixels, AsPixels(samples, bpp));
        DecodedPicture decoded;
        std::string error;
        ASSERT_TRUE(DecodePng(png, decoded, error)) << error;
        EXPECT_EQ(decoded.trueColour.pixels, AsPixels(samples, bpp));
      }
    }
  }
}

TEST(PngDirect, LeavesOtherAndIrregularFilesToLibpng) {
  const Bytes samples = Samples(6, 5, 3, 1);
  const Bytes good = MakePng(6, 5, false, samples, {4, 1});
  struct Case {
    const char* name;
    Bytes png;
    int libpngDecodes;  // -1: either way
  };
  Bytes badChecksum = good;
  badChecksum[badChecksum.size() - 12 - 6] ^= 1;  // the last IDAT chunk's checksum
  Bytes badFilter = MakePng(6, 5, false, samples, {5});
  Bytes interlaced = good;
  interlaced[28] = 1;
  const auto ihdrCrc = static_cast<uint32_t>(crc32(0, &interlaced[12], 17));
  for (int k = 0; k < 4; ++k) interlaced[29 + k] = static_cast<uint8_t>(ihdrCrc >> (24 - 8 * k));
  Bytes noEnd(good.begin(), good.end() - 12);
  // The zlib stream's own checksum (the last bytes of the last IDAT chunk) wrong, the chunk's
  // checksum right.
  Bytes badStreamChecksum = good;
  BreakLastByteOfLastIdat(badStreamChecksum);
  const Case cases[] = {
      {"a damaged chunk", badChecksum, 0},
      {"an unknown filter", badFilter, 0},
      {"interlaced", interlaced, -1},  // the rows were not written interlaced
      {"a transparent colour", MakePng(6, 5, false, samples, {4}, {{"tRNS", {0, 1, 0, 2, 0, 3}}}), 1},
      {"a palette chunk", MakePng(6, 5, false, samples, {4}, {{"PLTE", {1, 2, 3}}}), 1},
      {"no end chunk", noEnd, 1},
      {"a wrong stream checksum", badStreamChecksum, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(CheckPngDirect(c.png));
    EXPECT_FALSE(DecodePngDirect(c.png, pixels));
    DecodedPicture decoded;
    std::string error;
    const bool decodes = DecodePng(c.png, decoded, error);
    if (c.libpngDecodes >= 0) {
      EXPECT_EQ(decodes, c.libpngDecodes == 1) << error;
    }
  }
}

TEST(PngDirect, ASequenceOpensOnlyWhenEveryMemberDecodes) {
  quarn_test::TempFolder folder("png_direct");
  const auto name = [&](int k) { return (folder.Path() / ("shot" + std::to_string(k) + ".png")).string(); };
  std::vector<Bytes> samples;
  for (int k = 1; k <= 3; ++k) {
    samples.push_back(Samples(8, 4, 4, static_cast<uint32_t>(k)));
    media_test::WriteFile(name(k), MakePng(8, 4, true, samples.back(), {4, 2}));
  }
  const std::string pattern = (folder.Path() / "shot?.png*1-3").string();
  GFilePtr input(GFileOpen(pattern.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr,
                           nullptr, nullptr));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->sourceWidth, 8);
  EXPECT_EQ(input->sourceHeight, 4);
  EXPECT_TRUE(input->hasAlpha);
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
    Bytes pixels = AsPixels(samples[static_cast<size_t>(k)], 4);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;  // alpha is not kept unless asked
    EXPECT_EQ(Bytes(input->output, input->output + pixels.size()), pixels) << "frame " << k;
  }
  // A damaged member (its deflate stream cut short, its checksum right) fails the open.
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBe32(header, 8);
  PutBe32(header, 4);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x60});
  PutChunk(png, "IEND", {});
  media_test::WriteFile(name(2), png);
  GFilePtr damaged(GFileOpen(pattern.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr,
                             nullptr, nullptr));
  EXPECT_EQ(damaged, nullptr);
}

}  // namespace
}  // namespace media
