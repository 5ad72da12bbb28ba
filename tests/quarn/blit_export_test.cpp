// The blitter's exports: the screen's palette record layout reaches the 16-bit colours, the name
// follows QuarnUseMMX, and null is harmless.
#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "quarn/quarn.h"

namespace {

TEST(QuarnBlitExports, ConvertsThroughTheScreensPaletteRecord) {
  QuarnBlitter* blitter = QuarnBlitCreate(0xC0000000u);
  ASSERT_NE(blitter, nullptr);
  std::array<uint8_t, 1024> record{};  // blue, green, red, pad
  record[4 * 1 + 2] = 255;             // entry 1 red
  record[4 * 2 + 0] = 8;               // entry 2 blue 8, green 4, red 8
  record[4 * 2 + 1] = 4;
  record[4 * 2 + 2] = 8;
  QuarnBlitPalette(blitter, record.data(), 6);
  const std::array<uint8_t, 3> source{0, 1, 2};
  std::array<uint8_t, 8> out{};
  QuarnBlit(blitter, out.data(), 8, 1, 0, source.data(), 3, 0, 0, 3, 1);
  EXPECT_EQ(out, (std::array<uint8_t, 8>{0, 0, 0, 0, 0x00, 0xF8, 0x21, 0x08}));
  QuarnBlitFree(blitter);
  QuarnBlitFree(nullptr);
  QuarnBlitPalette(nullptr, record.data(), 6);
  QuarnBlit(nullptr, out.data(), 8, 0, 0, source.data(), 3, 0, 0, 3, 1);
}

TEST(QuarnBlitExports, NameFollowsTheVectorSwitch) {
  QuarnBlitter* doubled = QuarnBlitCreate(0x2);
  QuarnBlitter* plain = QuarnBlitCreate(0);
  char text[256];
  const uint32_t wasOn = QuarnUseMMX(2);
  QuarnUseMMX(0);
  QuarnBlitName(doubled, text);
  EXPECT_STREQ(text, "8-bit 2x");
  QuarnUseMMX(1);
  QuarnBlitName(doubled, text);
  EXPECT_STREQ(text, QuarnUseMMX(2) ? "8-bit 2x using MMX" : "8-bit 2x");
  QuarnBlitName(plain, text);
  EXPECT_STREQ(text, "8-bit 1x");
  QuarnUseMMX(wasOn ? 1 : 0);
  QuarnBlitFree(doubled);
  QuarnBlitFree(plain);
}

}  // namespace
