// Our JPEG codec on pictures it writes itself: rows of every layout the encoder takes, the
// quality setting, files that end early, lie about their size, lack their Huffman tables (as
// motion-JPEG frames do) or are no JPEG at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/picture_jpeg.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// A smooth picture (JPEG's loss stays small on it): blue, green, red, alpha per pixel.
TrueColourPicture Gradient(uint32_t width, uint32_t height) {
  TrueColourPicture picture{width, height, {}};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      picture.pixels.insert(picture.pixels.end(), {static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(y * 255 / height),
                                                   static_cast<uint8_t>((x + y) * 127 / (width + height) + 64), 255});
    }
  }
  return picture;
}

// Largest difference of any colour component between two pictures of one size.
int LargestDifference(const TrueColourPicture& a, const TrueColourPicture& b) {
  int largest = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) largest = std::max(largest, std::abs(int{a.pixels[i]} - int{b.pixels[i]}));
  return largest;
}

// The file without its segments of marker `marker` before the first scan.
Bytes WithoutSegments(const Bytes& jpeg, uint8_t marker) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    if (jpeg[at + 1] == 0xDA) break;
    if (jpeg[at + 1] != marker) out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.begin() + static_cast<ptrdiff_t>(at + 2 + length));
    at += 2 + length;
  }
  out.insert(out.end(), jpeg.begin() + static_cast<ptrdiff_t>(at), jpeg.end());
  return out;
}

// Where the first segment of `marker` starts.
size_t SegmentAt(const Bytes& jpeg, uint8_t marker) {
  for (size_t at = 2; at + 4 <= jpeg.size(); at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3])) {
    if (jpeg[at + 1] == marker) return at;
  }
  return jpeg.size();
}

TEST(Jpeg, EveryRowLayoutEncodesTheSamePicture) {
  const TrueColourPicture picture = Gradient(37, 21);  // sides no multiple of the 16-pixel blocks
  const Bytes reference = EncodeJpeg(picture, 90);
  ASSERT_FALSE(reference.empty());
  // The same pixels as three bytes each, in rows padded to 4 bytes, stored bottom row first.
  const size_t rowBytes = (37 * 3 + 3) & ~size_t{3};
  Bytes dib(rowBytes * 21, 0xEE);
  for (uint32_t y = 0; y < 21; ++y) {
    for (uint32_t x = 0; x < 37; ++x) {
      std::copy_n(&picture.pixels[(size_t{y} * 37 + x) * 4], 3, &dib[(20 - y) * rowBytes + x * 3]);
    }
  }
  EXPECT_EQ(EncodeJpeg(JpegSourceRows{dib, 37, 21, rowBytes, 3, true}, 90), reference);

  DecodedPicture decoded;
  std::string error, warning = "unset";
  ASSERT_TRUE(DecodeJpeg(reference, decoded, error, &warning)) << error;
  EXPECT_EQ(warning, "");
  ASSERT_TRUE(decoded.IsTrueColour());
  EXPECT_EQ(decoded.trueColour.width, 37u);
  EXPECT_EQ(decoded.trueColour.height, 21u);
  EXPECT_LE(LargestDifference(decoded.trueColour, picture), 12);
  PictureInfo info;
  ASSERT_TRUE(JpegInfo(reference, info, error));
  EXPECT_EQ(info.width, 37u);
  EXPECT_EQ(info.height, 21u);
  EXPECT_EQ(info.bitsPerPixel, 24u);

  // Grey rows make a grey file, read back as indices into a grey ramp.
  Bytes grey(37 * 21);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i % 37 * 6);
  const Bytes greyJpeg = EncodeJpeg(JpegSourceRows{grey, 37, 21, 37, 1, false}, 95);
  ASSERT_TRUE(JpegInfo(greyJpeg, info, error));
  EXPECT_EQ(info.bitsPerPixel, 8u);
  ASSERT_TRUE(DecodeJpeg(greyJpeg, decoded, error)) << error;
  ASSERT_FALSE(decoded.IsTrueColour());
  EXPECT_EQ(decoded.indexed.palette[200], (base::Rgb{200, 200, 200}));
  int largest = 0;
  for (size_t i = 0; i < grey.size(); ++i) largest = std::max(largest, std::abs(int{grey[i]} - int{decoded.indexed.pixels.Pixels()[i]}));
  EXPECT_LE(largest, 8);
}

TEST(Jpeg, QualityTradesSizeForLoss) {
  const TrueColourPicture picture = Gradient(64, 64);
  std::string error;
  size_t lastSize = 0;
  int lastLoss = 256;
  for (int quality : {10, 50, 95}) {
    SCOPED_TRACE(quality);
    const Bytes jpeg = EncodeJpeg(picture, quality);
    TrueColourPicture decoded;
    ASSERT_TRUE(DecodeJpegColour(jpeg, decoded, error)) << error;
    const int loss = LargestDifference(decoded, picture);
    EXPECT_GT(jpeg.size(), lastSize);
    EXPECT_LT(loss, lastLoss);
    lastSize = jpeg.size();
    lastLoss = loss;
  }
  EXPECT_EQ(EncodeJpeg(picture, -5), EncodeJpeg(picture, 1));
  EXPECT_EQ(EncodeJpeg(picture, 400), EncodeJpeg(picture, 100));
}

TEST(Jpeg, EncoderRefusesRowsThatDoNotCoverThePicture) {
  const Bytes pixels(16 * 4 * 4);
  for (const JpegSourceRows& rows : {JpegSourceRows{pixels, 16, 5, 64, 4, false},  // one row short
                                     JpegSourceRows{pixels, 0, 4, 64, 4, false},
                                     JpegSourceRows{pixels, 16, 4, 40, 4, false},  // rows overlap
                                     JpegSourceRows{pixels, 16, 4, 64, 2, false},  // no such pixels
                                     JpegSourceRows{pixels, 70000, 1, 280000, 4, false}}) {
    EXPECT_TRUE(EncodeJpeg(rows, 75).empty());
  }
  EXPECT_FALSE(EncodeJpeg(JpegSourceRows{pixels, 16, 4, 64, 4, false}, 75).empty());
}

TEST(Jpeg, FramesWithoutHuffmanTablesUseTheStandardOnes) {
  const Bytes jpeg = EncodeJpeg(Gradient(48, 32), 80);
  const Bytes bare = WithoutSegments(jpeg, 0xC4);
  ASSERT_LT(bare.size(), jpeg.size());
  TrueColourPicture withTables, withoutTables;
  std::string error;
  ASSERT_TRUE(DecodeJpegColour(jpeg, withTables, error)) << error;
  ASSERT_TRUE(DecodeJpegColour(bare, withoutTables, error)) << error;
  EXPECT_EQ(withoutTables.pixels, withTables.pixels);
}

TEST(Jpeg, FileEndingEarlyGivesThePictureAsFarAsItGoes) {
  const TrueColourPicture picture = Gradient(64, 64);
  const Bytes jpeg = EncodeJpeg(picture, 90);
  const size_t scan = SegmentAt(jpeg, 0xDA);
  TrueColourPicture whole;
  std::string error, warning;
  ASSERT_TRUE(DecodeJpegColour(jpeg, whole, error)) << error;

  const Bytes half(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>((scan + jpeg.size()) / 2));
  TrueColourPicture partial;
  ASSERT_TRUE(DecodeJpegColour(half, partial, error, &warning)) << error;
  EXPECT_NE(warning, "");
  ASSERT_EQ(partial.pixels.size(), whole.pixels.size());
  // The first block rows arrived whole; the last never did.
  const size_t rowBytes = 64 * 4;
  EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.begin() + 8 * rowBytes, partial.pixels.begin()));
  EXPECT_FALSE(std::equal(whole.pixels.end() - 8 * rowBytes, whole.pixels.end(), partial.pixels.end() - 8 * rowBytes));

  // Ending before the first scan leaves no picture at all.
  const Bytes headerOnly(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(scan));
  DecodedPicture decoded;
  EXPECT_FALSE(DecodeJpeg(headerOnly, decoded, error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(decoded.IsTrueColour());
}

TEST(Jpeg, DamagedOrForeignFilesAreRefusedWithAReason) {
  Bytes huge = EncodeJpeg(Gradient(16, 16), 75);
  const size_t frame = SegmentAt(huge, 0xC0);
  ASSERT_LT(frame, huge.size());
  for (size_t side : {5u, 7u}) {  // height, then width: 60000 each
    huge[frame + side] = 60000 >> 8;
    huge[frame + side + 1] = 60000 & 0xFF;
  }
  Bytes noFrame = EncodeJpeg(Gradient(16, 16), 75);
  noFrame[SegmentAt(noFrame, 0xC0) + 1] = 0xFE;  // the frame header becomes a comment
  Bytes notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  Bytes onlyStart = {0xFF, 0xD8, 0xFF};
  for (const Bytes* file : {&huge, &noFrame, &notJpeg, &onlyStart}) {
    DecodedPicture decoded;
    PictureInfo info;
    std::string error;
    EXPECT_FALSE(DecodeJpeg(*file, decoded, error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(decoded.IsTrueColour());
    EXPECT_FALSE(JpegInfo(*file, info, error));
  }
  std::string error;
  PictureInfo info;
  EXPECT_FALSE(JpegInfo({}, info, error));
  EXPECT_EQ(error, "empty JPEG file");
  ASSERT_FALSE(JpegInfo(huge, info, error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
}  // namespace media
