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

}  // namespace
