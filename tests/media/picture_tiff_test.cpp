// Our TIFF reader and writer on files the writer makes: palette and RGB pictures back pixel for
// pixel with the facts the frame input asks; damaged, truncated and lying files refused with
// libtiff's reason and nothing printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/picture_tiff.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// Palette entry i is (i, 255 - i, 3i), so entries differ and a misplaced palette shows in the
// comparison.
Picture Indexed(int width, int height) {
  Picture picture;
  picture.pixels = base::Surface(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.pixels.Row(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  for (size_t i = 0; i < 256; ++i) picture.palette.Set(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
  return picture;
}

TrueColourPicture Colour(uint32_t width, uint32_t height) {
  TrueColourPicture picture{width, height, {}};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) picture.pixels.insert(picture.pixels.end(), {uint8_t(x * 5), uint8_t(y * 9), uint8_t(x ^ y), 255});
  }
  return picture;
}

TEST(Tiff, WrittenPicturesReadBackWithTheirFacts) {
  const Picture indexed = Indexed(131, 70);  // more than one strip of rows
  const Bytes palettised = EncodeTiff(indexed);
  ASSERT_TRUE(IsTiff(palettised));
  TiffInfo info;
  std::string error;
  ASSERT_TRUE(ReadTiffInfo(palettised, info, error)) << error;
  EXPECT_EQ(info.width, 131u);
  EXPECT_EQ(info.height, 70u);
  EXPECT_EQ(info.bitsPerSample, 8u);
  EXPECT_EQ(info.samplesPerPixel, 1u);
  // The writer makes single-page files.
  EXPECT_EQ(info.pages, 1u);
  EXPECT_FALSE(info.alpha);
  DecodedPicture decoded;
  ASSERT_TRUE(DecodeTiff(palettised, decoded, error)) << error;
  ASSERT_FALSE(decoded.IsTrueColour());
  EXPECT_EQ(decoded.indexed.palette, indexed.palette);
  EXPECT_TRUE(std::equal(indexed.pixels.Pixels().begin(), indexed.pixels.Pixels().end(),
                         decoded.indexed.pixels.Pixels().begin(), decoded.indexed.pixels.Pixels().end()));

  const TrueColourPicture colour = Colour(67, 300);
  const Bytes rgb = EncodeTiff(colour);
  ASSERT_TRUE(ReadTiffInfo(rgb, info, error)) << error;
  // RGB without alpha: three 8-bit samples, 24 bits a pixel.
  EXPECT_EQ(info.bitsPerSample * info.samplesPerPixel, 24u);
  ASSERT_TRUE(DecodeTiff(rgb, decoded, error)) << error;
  ASSERT_TRUE(decoded.IsTrueColour());
  EXPECT_EQ(decoded.trueColour.width, 67u);
  EXPECT_EQ(decoded.trueColour.pixels, colour.pixels);

  EXPECT_TRUE(EncodeTiff(Picture()).empty());
  // 10 bytes where 4 × 4 pixels need 64, so the writer returns nothing.
  EXPECT_TRUE(EncodeTiff(TrueColourPicture{4, 4, Bytes(10)}).empty());
}

// Sets the value of the first entry of `tag` in the first directory of a little-endian TIFF.
void SetTag(Bytes& tiff, uint16_t tag, uint32_t value) {
  // Bytes 4 to 7 of a little-endian TIFF hold the offset of the first directory.
  const uint32_t directory = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | uint32_t{tiff[7]} << 24;
  const uint32_t entries = tiff[directory] | tiff[directory + 1] << 8;
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries are 12 bytes each: tag, type, count, then the value field from byte 8.
    uint8_t* entry = &tiff[directory + 2 + 12 * i];
    if ((entry[0] | entry[1] << 8) != tag) continue;
    const uint16_t type = static_cast<uint16_t>(entry[2] | entry[3] << 8);
    entry[8] = static_cast<uint8_t>(value);
    entry[9] = static_cast<uint8_t>(value >> 8);
    // A SHORT value occupies only the first two bytes of the field, so values such as 60000 must
    // fit 16 bits.
    if (type == 4) {  // LONG; else SHORT
      entry[10] = static_cast<uint8_t>(value >> 16);
      entry[11] = static_cast<uint8_t>(value >> 24);
    }
    return;
  }
  // A missing tag fails the test instead of leaving the file unchanged.
  FAIL() << "no tag " << tag;
}

TEST(Tiff, DamagedFilesAreRefusedWithLibtiffsReasonAndNothingPrinted) {
  const Bytes good = EncodeTiff(Colour(64, 64));
  ASSERT_EQ(good[0], 'I');  // the tag patching below reads little-endian directories
  Bytes huge = good;
  // Tags 256 and 257 are image width and length.
  SetTag(huge, 256, 60000);
  SetTag(huge, 257, 60000);
  Bytes lyingStrips = good;  // rows past what the strips hold
  SetTag(lyingStrips, 257, 900);
  Bytes badCompression = good;
  // Tag 259 is the compression scheme.
  SetTag(badCompression, 259, 60001);
  const Bytes truncated(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2));
  const Bytes headerOnly(good.begin(), good.begin() + 8);
  // A big-endian header whose first directory offset, 0xFFFFFFF0, lies past the file's end.
  const Bytes foreign = {'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xF0};
  struct Case {
    const char* name;
    const Bytes* file;
    const char* reason;  // part of the error text
  };
  const Case cases[] = {
      {"60000 x 60000", &huge, "too large"},
      {"strips shorter than the rows", &lyingStrips, ""},
      {"unknown compression", &badCompression, ""},
      {"truncated", &truncated, ""},
      {"header only", &headerOnly, ""},
      {"directory past the end", &foreign, ""},
      {"empty", nullptr, ""},
  };
  // Stderr is captured across all cases, so any diagnostic libtiff prints instead of handing to
  // the error string fails the final check.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = c.file != nullptr ? *c.file : Bytes();
    DecodedPicture decoded;
    std::string error;
    EXPECT_FALSE(DecodeTiff(file, decoded, error));
    EXPECT_NE(error, "");
    // An empty reason is found at position 0 of any text, so only the "too large" case checks
    // wording.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(decoded.IsTrueColour());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace media
