// The blitter: palette intake and its counters, the 16-bit layouts, every mode against a plain
// reference of the written rules, and the names.
#include "blit/blitter.h"

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vocabulary/vector_code.h"

namespace {

using blit::Blitter;
using blit::BlitMode;

// The same seed always gives the same bytes, so every failure can be replayed; each byte is the
// low eight bits of one generator output.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// A palette of 256 entries r, g, b whose entry i is `colour(i)`.
template <class Colour>
std::vector<uint8_t> PaletteOf(Colour colour) {
  // Three bytes per entry, red first, 768 in all: the plain layout that SetPalette takes when its
  // layout flags are 0.
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    const std::array<uint8_t, 3> c = colour(i);
    std::memcpy(&palette[3 * i], c.data(), 3);
  }
  return palette;
}

TEST(BlitPalette, RebuildsOnlyWhenThePaletteChanges) {
  const std::vector<uint8_t> grey = PaletteOf([](int i) { return std::array<uint8_t, 3>{uint8_t(i), uint8_t(i), uint8_t(i)}; });
  std::vector<uint8_t> other = grey;
  // Entry 10's red byte changes, so `other` differs from grey in one component only.
  other[30] ^= 0x40;
  for (uint32_t flags : {blit::kRgb565, blit::kRgb555 | blit::kDoubled, blit::kSmoothed, blit::kRgb565 | blit::kSmoothed}) {
    SCOPED_TRACE(flags);
    auto blitter = Blitter::Create(flags);
    ASSERT_NE(blitter, nullptr);
    int services = 0;
    // A lambda without captures converts to a plain function pointer, so the count reaches the
    // blitter through the context pointer.
    const auto count = [](void* context) { ++*static_cast<int*>(context); };
    const bool smoothing = (flags & blit::kSmoothed) != 0;

    // A black palette first still builds: the first palette always does.
    const std::vector<uint8_t> black(768, 0);
    blitter->SetPalette(black, 0, count, &services);
    EXPECT_EQ(blitter->PaletteVersion(), 1u);
    // Each rebuild in a smoothing mode calls the callback twice, so the count goes 2, 4; modes
    // without smoothing never call it.
    EXPECT_EQ(services, smoothing ? 2 : 0);
    blitter->SetPalette(grey, 0, count, &services);
    // An identical palette leaves the version at 2 and makes no calls, which the unchanged count
    // of 4 confirms.
    blitter->SetPalette(grey, 0, count, &services);  // the same again: nothing
    EXPECT_EQ(blitter->PaletteVersion(), 2u);
    EXPECT_EQ(services, smoothing ? 4 : 0);
    blitter->SetPalette(other, 0, count, &services);
    EXPECT_EQ(blitter->PaletteVersion(), 3u);
    // The colour and smoothing tables carry the palette's version, so after three builds each is
    // at 3.
    if (blitter->SixteenBit()) {
      EXPECT_EQ(blitter->ColourTableVersion(), 3u);
    }
    if (smoothing) {
      EXPECT_EQ(blitter->SmoothingTableVersion(), 3u);
      EXPECT_EQ(blitter->SmoothingTableKind(), blitter->SixteenBit() ? 16 : 8);
    }
  }
}

TEST(BlitPalette, TheModesWithoutTablesIgnoreIt) {
  // 0x40000000 sets the layout bits to 01, which is no 16-bit layout, so this stays an 8-bit mode
  // with no colour or smoothing table.
  for (uint32_t flags : {0u, blit::kDoubled, blit::kInterlaced, 0x40000000u}) {
    auto blitter = Blitter::Create(flags);
    ASSERT_NE(blitter, nullptr);
    blitter->SetPalette(std::vector<uint8_t>(768, 9), 0);
    EXPECT_EQ(blitter->PaletteVersion(), 0u);
    EXPECT_TRUE(blitter->Palette().empty());
  }
}

TEST(BlitPalette, LayoutsGiveTheSameColours) {
  const std::vector<uint8_t> rgb = RandomBytes(768, 1);
  struct Case {
    uint32_t layout;
    size_t entry;                 // bytes per entry
    std::array<size_t, 3> at;     // offsets of red, green, blue in an entry
  };
  // Layouts decide entry size: four bytes with kFourBytes, components of two bytes with
  // kWideComponents, where the colour byte sits at the even offset. kPadFirst moves the colour up
  // by one only in four-byte entries.
  const Case cases[] = {
      {0, 3, {0, 1, 2}},
      {blit::kBlueFirst, 3, {2, 1, 0}},
      {blit::kFourBytes, 4, {0, 1, 2}},
      {blit::kScreenPaletteLayout, 4, {2, 1, 0}},
      {blit::kFourBytes | blit::kPadFirst, 4, {1, 2, 3}},
      {blit::kFourBytes | blit::kPadFirst | blit::kBlueFirst, 4, {3, 2, 1}},
      {blit::kPadFirst, 3, {0, 1, 2}},  // the pad byte needs four-byte entries
      {blit::kWideComponents, 6, {0, 2, 4}},
      {blit::kWideComponents | blit::kFourBytes | blit::kPadFirst | blit::kBlueFirst, 8, {6, 4, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ASSERT_EQ(blit::PaletteBytes(c.layout), 256 * c.entry);
    // Noise fills the bytes outside the colour offsets; the result equalling rgb shows those bytes
    // are never read.
    std::vector<uint8_t> laidOut = RandomBytes(256 * c.entry, 2);  // noise in the unused bytes
    for (size_t i = 0; i < 256; ++i) {
      for (size_t k = 0; k < 3; ++k) laidOut[i * c.entry + c.at[k]] = rgb[3 * i + k];
    }
    // A 16-bit mode keeps a palette, unlike the modes tested above.
    auto blitter = Blitter::Create(blit::kRgb565);
    blitter->SetPalette(laidOut, c.layout);
    EXPECT_EQ(std::vector<uint8_t>(blitter->Palette().begin(), blitter->Palette().end()), rgb);
    // Too short for the layout: ignored.
    auto unfed = Blitter::Create(blit::kRgb565);
    // One byte short of PaletteBytes, the whole palette is refused and the version stays at 0.
    unfed->SetPalette(std::span<const uint8_t>(laidOut).first(laidOut.size() - 1), c.layout);
    EXPECT_EQ(unfed->PaletteVersion(), 0u);
  }
}

TEST(BlitPalette, SixteenBitColourLayouts) {
  struct Case {
    uint32_t flags;
    std::array<uint8_t, 3> colour;
    uint16_t expected;
  };
  // Components are cut, not rounded: in 565, red >> 3 goes to bits 11-15, green >> 2 to bits 5-10
  // and blue >> 3 to bits 0-4, so {8, 4, 8} gives 0x0800 | 0x0020 | 0x0001 = 0x0821; in 555 green
  // also loses three bits, and 7 in every component gives 0.
  const Case cases[] = {
      {blit::kRgb565, {255, 255, 255}, 0xFFFF}, {blit::kRgb565, {8, 4, 8}, 0x0821},
      {blit::kRgb565, {255, 0, 0}, 0xF800},     {blit::kRgb565, {0, 255, 0}, 0x07E0},
      {blit::kRgb555, {255, 255, 255}, 0x7FFF}, {blit::kRgb555, {8, 8, 8}, 0x0421},
      {blit::kRgb555, {0, 255, 0}, 0x03E0},     {blit::kRgb555, {7, 7, 7}, 0x0000},
  };
  for (const Case& c : cases) {
    auto blitter = Blitter::Create(c.flags);
    std::vector<uint8_t> palette(768, 0);
    // Only entry 77 is set, so the check also shows that the table is indexed by palette entry.
    std::memcpy(&palette[3 * 77], c.colour.data(), 3);
    blitter->SetPalette(palette, 0);
    EXPECT_EQ(blitter->ColourTable()[77], c.expected) << int(c.colour[0]) << "," << int(c.colour[1]) << "," << int(c.colour[2]);
  }
}

TEST(BlitModes, ModeAndSizeFollowTheFlags) {
  struct Case {
    uint32_t flags;
    BlitMode mode;
    const char* name;
    bool vectorSuffix;
  };
  // Smoothing wins over interlacing (0x4 | 0x8), interlacing implies 2x even without 0x2, and top
  // bits 10 or 11 select 16 bits.
  const Case cases[] = {
      {0, BlitMode::Copy8, "8-bit 1x", false},
      {0x2, BlitMode::Double8, "8-bit 2x", true},
      {0x8 | 0x2, BlitMode::Interlace8, "8-bit 2x Interlaced", true},
      {0x4 | 0x8, BlitMode::Smooth8, "8-bit 2x Smoothing", false},
      {0x40000000u | 0x2, BlitMode::Double8, "8-bit 2x", true},  // 01 is no 16-bit layout
      {0x80000000u, BlitMode::Convert16, "16-bit 1x", false},
      {0xC0000002u, BlitMode::Double16, "16-bit 2x", true},
      {0x80000008u, BlitMode::Interlace16, "16-bit 2x Interlaced", true},
      {0xC0000004u, BlitMode::Smooth16, "16-bit 2x Smoothing", false},
  };
  const bool vectorCode = base::BestVectorLevel() != base::VectorLevel::Scalar;
  for (const Case& c : cases) {
    auto blitter = Blitter::Create(c.flags);
    ASSERT_NE(blitter, nullptr);
    EXPECT_EQ(blitter->Mode(), c.mode);
    // Vector code is a global switch; it is set back to allowed so later tests run with it.
    base::AllowVectorCode(false);
    EXPECT_EQ(blitter->Name(), c.name);
    base::AllowVectorCode(true);
    // Only the doubled and interlaced modes gain the vector suffix, and only when the best vector
    // level is above scalar.
    EXPECT_EQ(blitter->Name(), std::string(c.name) + (c.vectorSuffix && vectorCode ? " using MMX" : ""));
  }
}

}  // namespace

namespace {

// The written rules, pixel by pixel: output pixel (ox, oy) of a picture `outWidth` pixels wide
// with `bytes` bytes per pixel.
struct Reference {
  const Blitter& blitter;
  std::vector<uint8_t>& out;
  int outWidth;
  int bytes;

  // 16-bit values are stored low byte first, matching the colour table entries.
  void Put(int ox, int oy, unsigned value) {
    uint8_t* p = &out[(static_cast<size_t>(oy) * outWidth + ox) * bytes];
    p[0] = static_cast<uint8_t>(value);
    if (bytes == 2) p[1] = static_cast<uint8_t>(value >> 8);
  }
  // In 8-bit modes the palette index itself is the output byte.
  unsigned Colour(unsigned index) const { return blitter.SixteenBit() ? blitter.ColourTable()[index] : index; }
  // Both smoothing tables hold 256 x 256 entries indexed by the pair a, b.
  unsigned Average(unsigned a, unsigned b) const {
    return blitter.SixteenBit() ? blitter.SmoothingTable16()[a * 256 + b] : blitter.SmoothingTable8()[a * 256 + b];
  }

  void Blit(const std::vector<uint8_t>& in, int inWidth, int dx, int dy, int sx, int sy, int w, int h) {
    const auto at = [&](int x, int y) -> unsigned { return in[static_cast<size_t>(sy + y) * inWidth + sx + x]; };
    // The remainder picks the rule: 0 writes one pixel, 1 a full 2x2 block, 3 a smoothed block,
    // and any other writes only the top pair, so the lower row keeps what the destination held.
    const uint32_t mode = static_cast<uint32_t>(blitter.Mode()) % 6;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned c = at(x, y);
        if (mode == 0) {
          Put(dx + x, dy + y, Colour(c));
          continue;
        }
        const int ox = 2 * (dx + x);
        const int oy = 2 * (dy + y);
        if (mode == 3) {
          // Neighbours come from inside the rectangle only: at its left or top edge the pixel
          // stands in for itself, even when the source has pixels there.
          const unsigned l = x > 0 ? at(x - 1, y) : c;
          const unsigned u = y > 0 ? at(x, y - 1) : c;
          Put(ox, oy, Average(l, u));
          Put(ox + 1, oy, Average(c, u));
          Put(ox, oy + 1, Average(c, l));
          // The 8-bit bottom-right pixel is the index itself; the 16-bit one goes through the
          // table, since a raw index is no colour there.
          Put(ox + 1, oy + 1, blitter.SixteenBit() ? Average(c, c) : c);
          continue;
        }
        Put(ox, oy, Colour(c));
        Put(ox + 1, oy, Colour(c));
        if (mode == 1) {
          Put(ox, oy + 1, Colour(c));
          Put(ox + 1, oy + 1, Colour(c));
        }
      }
    }
  }
};

TEST(BlitModes, EveryModeFollowsTheWrittenRules) {
  const std::vector<uint8_t> palette = RandomBytes(768, 7);
  constexpr int kInWidth = 40, kInHeight = 30;
  const std::vector<uint8_t> in = RandomBytes(kInWidth * kInHeight, 8);
  std::mt19937 random(9);
  // Each 8-bit flag set is repeated with 0x80000000 or 0xC0000000 so that every rule runs at both
  // depths.
  for (uint32_t flags : {0u, 0x2u, 0x8u, 0x4u, 0x80000000u, 0xC0000002u, 0x80000008u, 0xC0000004u}) {
    auto blitter = Blitter::Create(flags);
    blitter->SetPalette(palette, 0);
    const int scale = blitter->Scale();
    const int bytes = blitter->BytesPerPixel();
    constexpr int kOutWidth = 100, kOutHeight = 80;  // in output pixels
    for (int round = 0; round < 40; ++round) {
      const int w = static_cast<int>(random() % 37) + 1, h = static_cast<int>(random() % 20) + 1;
      // sx and sy keep the rectangle inside the source; dx and dy are in source pixels, so the
      // range is divided by scale to keep the scaled output inside the destination.
      const int sx = static_cast<int>(random() % (kInWidth - w + 1)), sy = static_cast<int>(random() % (kInHeight - h + 1));
      const int dx = static_cast<int>(random() % (kOutWidth / scale - w + 1));
      const int dy = static_cast<int>(random() % (kOutHeight / scale - h + 1));
      SCOPED_TRACE(testing::Message() << "flags " << std::hex << flags << std::dec << " rect " << sx << "," << sy << " "
                                      << w << "x" << h << " to " << dx << "," << dy);
      // Noise in the destination, copied into want, makes any byte written outside the rules show
      // as a difference.
      std::vector<uint8_t> got = RandomBytes(static_cast<size_t>(kOutWidth) * kOutHeight * bytes, round);
      std::vector<uint8_t> want = got;
      blitter->Blit(got.data(), kOutWidth * bytes, dx, dy, in.data(), kInWidth, sx, sy, w, h);
      Reference{*blitter, want, kOutWidth, bytes}.Blit(in, kInWidth, dx, dy, sx, sy, w, h);
      ASSERT_EQ(got, want);
    }
  }
}

TEST(BlitModes, WrittenExamples) {
  // Mode 3: one pixel of colour 5 gives the block 5, 5 / 5, 5.
  auto smoothing = Blitter::Create(blit::kSmoothed);
  smoothing->SetPalette(RandomBytes(768, 3), 0);
  const uint8_t five = 5;
  std::array<uint8_t, 4> block{};
  // A 1 x 1 rectangle has no neighbours, so every average is Average(5, 5), and the test expects 5
  // for it.
  smoothing->Blit(block.data(), 2, 0, 0, &five, 1, 0, 0, 1, 1);
  EXPECT_EQ(block, (std::array<uint8_t, 4>{5, 5, 5, 5}));

  // Mode 1: destination (10, 20) starts at output pixel (20, 40).
  auto doubled = Blitter::Create(blit::kDoubled);
  std::vector<uint8_t> out(64 * 48, 0);
  const uint8_t pixel = 9;
  // Destination coordinates are in source pixels: (10, 20) doubled gives the block at columns
  // 20-21 and rows 40-41 of a 64-byte pitch.
  doubled->Blit(out.data(), 64, 10, 20, &pixel, 1, 0, 0, 1, 1);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      EXPECT_EQ(out[y * 64 + x], (x == 20 || x == 21) && (y == 40 || y == 41) ? 9 : 0) << x << "," << y;
    }
  }

  // Nothing for an empty rectangle; a bottom-up destination (negative pitch) is addressed from its
  // top row.
  std::array<uint8_t, 8> rows{};
  const std::array<uint8_t, 4> two{1, 2, 3, 4};
  auto copy = Blitter::Create(0);
  // A width of 0 here, then a height of 0 next, each writes nothing.
  copy->Blit(rows.data(), 4, 0, 0, two.data(), 2, 0, 0, 0, 2);
  copy->Blit(rows.data(), 4, 0, 0, two.data(), 2, 0, 0, 2, 0);
  EXPECT_EQ(rows, (std::array<uint8_t, 8>{}));
  // The pointer is the top row at rows[4] and pitch -4 reaches the next row at rows[0]; with dx 1,
  // source row 1,2 lands at rows[5..6] and row 3,4 at rows[1..2].
  copy->Blit(rows.data() + 4, -4, 1, 0, two.data(), 2, 0, 0, 2, 2);
  EXPECT_EQ(rows, (std::array<uint8_t, 8>{0, 3, 4, 0, 0, 1, 2, 0}));
}

}  // namespace
