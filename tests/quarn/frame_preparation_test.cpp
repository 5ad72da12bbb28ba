// Pictures made ready for the writer: sides fitted to whole blocks, and palettes of their own
// renumbered onto the colours the player already holds.
#include <gtest/gtest.h>

#include <vector>

#include "quarn/frame_preparation.h"

namespace {

using quarn::BlockFit;

TEST(FitToBlocks, PadsWithTheEdgePixelsOrCrops) {
  // 5 x 3: pixel (x, y) = 10 y + x.
  std::vector<uint8_t> picture;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) picture.push_back(static_cast<uint8_t>(10 * y + x));
  std::vector<uint8_t> out;
  quarn::FitToBlocks(picture, 5, 3, BlockFit::Pad, out);
  ASSERT_EQ(out.size(), 8u * 4u);
  const std::vector<uint8_t> padded = {0,  1,  2,  3,  4,  4,  4,  4,  10, 11, 12, 13, 14, 14, 14, 14,
                                       20, 21, 22, 23, 24, 24, 24, 24, 20, 21, 22, 23, 24, 24, 24, 24};
  EXPECT_EQ(out, padded);
  quarn::FitToBlocks(picture, 5, 3, BlockFit::Crop, out);
  EXPECT_TRUE(out.empty());  // 3 rows crop to none
  EXPECT_EQ(quarn::FittedSide(3, BlockFit::Crop), 0u);
  EXPECT_EQ(quarn::FittedSide(350, BlockFit::Pad), 352u);
  EXPECT_EQ(quarn::FittedSide(350, BlockFit::Crop), 348u);
  EXPECT_EQ(quarn::FittedSide(352, BlockFit::Pad), 352u);
  std::vector<uint8_t> tall(5 * 9, 7);
  quarn::FitToBlocks(tall, 5, 9, BlockFit::Crop, out);
  EXPECT_EQ(out, std::vector<uint8_t>(4 * 8, 7));
}

base::Palette PaletteOf(const std::vector<base::Rgb>& colours) {
  base::Palette palette;
  for (size_t i = 0; i < colours.size(); ++i) palette.Set(i, colours[i]);
  return palette;
}

// The colour each pixel shows, as the file stores it.
std::vector<base::Rgb> Shown(const std::vector<uint8_t>& pixels, const base::Palette& palette) {
  const base::Palette stored = palette.Rounded6();
  std::vector<base::Rgb> colours;
  for (uint8_t p : pixels) colours.push_back(stored[p]);
  return colours;
}

TEST(PaletteMatcher, KeepsNumbersOfUnchangedColoursAndAddsOnlyNewOnes) {
  const base::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  quarn::PaletteMatcher matcher;
  std::vector<uint8_t> out;
  base::Palette palette;
  // Frame 0 is taken as it is.
  const std::vector<uint8_t> first = {0, 1, 2, 0};
  matcher.Match(first, PaletteOf({red, green, blue}), out, palette);
  EXPECT_EQ(out, first);
  // Frame 1: the same picture with its palette in another order, and one pixel turned white.
  const base::Palette second = PaletteOf({blue, white, red, green});
  const std::vector<uint8_t> secondPixels = {2, 3, 0, 1};
  matcher.Match(secondPixels, second, out, palette);
  EXPECT_EQ(Shown(out, palette), Shown(secondPixels, second));
  EXPECT_EQ((std::vector<uint8_t>{out[0], out[1], out[2]}), (std::vector<uint8_t>{0, 1, 2}));
  EXPECT_EQ(palette[0], red);
  EXPECT_EQ(palette[1], green);
  EXPECT_EQ(palette[2], blue);
  EXPECT_GE(out[3], 3);  // white enters an entry no pixel needed
  EXPECT_EQ(palette[out[3]], white);
  // Frame 2: a pixel that was red takes green, which the palette holds: no new entry.
  const std::vector<uint8_t> third = {1, 1, 2, 3};
  const base::Palette thirdPalette = PaletteOf({red, green, blue, white});
  const base::Palette before = palette;
  matcher.Match(third, thirdPalette, out, palette);
  EXPECT_EQ(Shown(out, palette), Shown(third, thirdPalette));
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(palette, before);
  // Colours equal as stored (6 bits) count as the same colour.
  const base::Rgb nearGreen{1, 254, 2};
  matcher.Match(std::vector<uint8_t>{0, 0, 0, 0}, PaletteOf({nearGreen}), out, palette);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 1, 1, 1}));
}

TEST(PaletteMatcher, APictureOfMoreNewColoursThanFreeEntriesIsNumberedAfresh) {
  quarn::PaletteMatcher matcher;
  std::vector<uint8_t> out;
  base::Palette palette;
  // 256 pixels of 256 colours distinct as stored, then the same pixels in 256 other colours.
  std::vector<uint8_t> pixels(256);
  base::Palette a, b;
  for (int i = 0; i < 256; ++i) {
    pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // 6-bit levels widened as the player widens them, so each stays itself when stored.
    const auto red = static_cast<uint8_t>((i % 64) * 4 + (i % 64) / 16);
    const auto green = static_cast<uint8_t>((i / 64) * 64);
    a.Set(static_cast<size_t>(i), {red, green, 0});
    b.Set(static_cast<size_t>(i), {red, green, 128});
  }
  matcher.Match(pixels, a, out, palette);
  matcher.Match(pixels, b, out, palette);
  EXPECT_EQ(out, pixels);
  EXPECT_EQ(palette, b);
}

}  // namespace
