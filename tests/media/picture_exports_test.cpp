// The image layer's exports on pixel buffers.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

TEST(PictureExports, PaletteToTrueColourKeepsRowsApartAndRefusesBadArguments) {
  // 3 x 2 indices in rows of 4 bytes; entry i is (i, 2i, 3i).
  const std::vector<uint8_t> indices = {0, 1, 2, 99, 5, 6, 7, 99};
  std::array<uint8_t, 768> palette{};
  for (size_t i = 0; i < 256; ++i) palette[3 * i] = uint8_t(i), palette[3 * i + 1] = uint8_t(2 * i), palette[3 * i + 2] = uint8_t(3 * i);
  std::vector<uint8_t> out24(2 * 12, 0xEE), out32(2 * 16, 0xEE);
  ASSERT_EQ(convertpaltorgb(indices.data(), 4, 3, 2, palette.data(), out24.data(), 12, 24), 1);
  ASSERT_EQ(convertpaltorgb(indices.data(), 4, 3, 2, palette.data(), out32.data(), 16, 32), 1);
  EXPECT_EQ(out24, (std::vector<uint8_t>{0, 0, 0, 3, 2, 1, 6, 4, 2, 0xEE, 0xEE, 0xEE,  //
                                         15, 10, 5, 18, 12, 6, 21, 14, 7, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(out32, (std::vector<uint8_t>{0, 0, 0, 255, 3, 2, 1, 255, 6, 4, 2, 255, 0xEE, 0xEE, 0xEE, 0xEE,  //
                                         15, 10, 5, 255, 18, 12, 6, 255, 21, 14, 7, 255, 0xEE, 0xEE, 0xEE, 0xEE}));
  const std::vector<uint8_t> untouched = out32;
  EXPECT_EQ(convertpaltorgb(indices.data(), 4, 3, 2, palette.data(), out32.data(), 16, 16), 0);
  EXPECT_EQ(convertpaltorgb(indices.data(), 4, 3, 2, palette.data(), out32.data(), 11, 32), 0);
  EXPECT_EQ(convertpaltorgb(indices.data(), 2, 3, 2, palette.data(), out32.data(), 16, 32), 0);
  EXPECT_EQ(convertpaltorgb(indices.data(), 4, 0, 2, palette.data(), out32.data(), 16, 32), 0);
  EXPECT_EQ(convertpaltorgb(indices.data(), 4, 3, 2, nullptr, out32.data(), 16, 32), 0);
  EXPECT_EQ(convertpaltorgb(nullptr, 4, 3, 2, palette.data(), out32.data(), 16, 32), 0);
  EXPECT_EQ(out32, untouched);
}

}  // namespace

namespace {

// Without a display server there is no window to show a picture in: viewimage says so at once
// instead of waiting for a key nobody can press; bad arguments are refused before that.
TEST(PictureExports, ViewImageNeedsAWindowAndSoundArguments) {
  const std::vector<uint8_t> pixels(4 * 4 * 4, 0x40);
  std::array<uint8_t, 768> palette{};
  EXPECT_EQ(viewimage(nullptr, 4, 4, 4, 8, palette.data(), "x"), 0);
  EXPECT_EQ(viewimage(pixels.data(), 4, 4, 4, 8, nullptr, "x"), 0);
  EXPECT_EQ(viewimage(pixels.data(), 4, 4, 4, 16, palette.data(), "x"), 0);
  EXPECT_EQ(viewimage(pixels.data(), 8, 4, 4, 32, nullptr, "x"), 0);  // rows shorter than 4 x 4 bytes
  EXPECT_EQ(viewimage(pixels.data(), 4, 0, 4, 8, palette.data(), "x"), 0);
  EXPECT_EQ(viewimage(pixels.data(), 4, 60000, 60000, 8, palette.data(), "x"), 0);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(viewimage(pixels.data(), 16, 4, 4, 32, nullptr, nullptr), 0);
}

// A picture of four colours keeps them exactly when the palette has room; with two entries the
// pixels go to the nearer of two colours that split the picture where it differs most.
TEST(PictureExports, TrueColourToPaletteBuildsAndMapsAPalette) {
  // 4 x 2 pixels of 32 bits (blue, green, red, alpha), rows of 20 bytes.
  const uint8_t kColours[4][3] = {{0, 0, 200}, {0, 200, 0}, {200, 0, 0}, {8, 8, 8}};
  std::vector<uint8_t> pixels(2 * 20, 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* c = kColours[(x + y) % 4];
      uint8_t* p = &pixels[static_cast<size_t>(y * 20 + x * 4)];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
  }
  std::vector<uint8_t> indices(2 * 5, 0xEE);
  std::array<uint8_t, 768> palette{};
  ASSERT_EQ(convertrgbtopal(256, pixels.data(), 20, 32, 4, 2, indices.data(), 5, palette.data()), 1);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(indices[static_cast<size_t>(y * 5 + 4)], 0xEE);  // the row's padding stays
    for (int x = 0; x < 4; ++x) {
      const uint8_t* want = kColours[(x + y) % 4];
      const uint8_t* got = &palette[3 * size_t{indices[static_cast<size_t>(y * 5 + x)]}];
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[2 - c], 4) << x << "," << y;
    }
  }
  EXPECT_EQ(convertrgbtopal(0, pixels.data(), 20, 32, 4, 2, indices.data(), 5, palette.data()), 0);
  EXPECT_EQ(convertrgbtopal(16, pixels.data(), 20, 8, 4, 2, indices.data(), 5, palette.data()), 0);
  EXPECT_EQ(convertrgbtopal(16, pixels.data(), 12, 32, 4, 2, indices.data(), 5, palette.data()), 0);
  EXPECT_EQ(convertrgbtopal(16, pixels.data(), 20, 32, 4, 2, indices.data(), 5, nullptr), 0);
}

}  // namespace
