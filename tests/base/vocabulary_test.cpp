// The shared pixel vocabulary: surfaces, rectangles, palettes, little-endian values and size
// limits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "vocabulary/little_endian.h"
#include "vocabulary/palette.h"
#include "vocabulary/rect.h"
#include "vocabulary/size_limits.h"
#include "vocabulary/surface.h"

namespace base {
namespace {

// The surface as rows of characters: '.' for 0, otherwise the colour as a digit.
std::vector<std::string> Picture(const Surface& s) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.Height(); ++y) {
    std::string row;
    for (int x = 0; x < s.Width(); ++x) row += s.At(x, y) == 0 ? '.' : static_cast<char>('0' + s.At(x, y));
    rows.push_back(row);
  }
  return rows;
}

// A view in the middle of a guarded buffer: writes outside the view change the guard bytes.
struct Guarded {
  static constexpr uint8_t kGuard = 0xEE;
  int width, height, pitch;
  std::vector<uint8_t> memory;
  explicit Guarded(int w, int h, int padding = 3)
      : width(w), height(h), pitch(w + 2 * padding), memory(static_cast<size_t>(pitch) * static_cast<size_t>(h + 2), kGuard) {
    for (int y = 0; y < h; ++y) std::fill_n(&memory[Offset(0, y)], w, 0);
  }
  size_t Offset(int x, int y) const { return static_cast<size_t>((y + 1) * pitch + (pitch - width) / 2 + x); }
  Surface View() { return Surface::View(&memory[Offset(0, 0)], width, height, pitch); }
  size_t GuardsIntact() const {
    size_t changed = 0;
    for (size_t i = 0; i < memory.size(); ++i) {
      const int y = static_cast<int>(i / static_cast<size_t>(pitch)) - 1;
      const int x = static_cast<int>(i % static_cast<size_t>(pitch)) - (pitch - width) / 2;
      const bool inside = y >= 0 && y < height && x >= 0 && x < width;
      if (!inside && memory[i] != kGuard) ++changed;
    }
    return changed == 0;
  }
};

TEST(Rect, IntersectAndUnionClipWithoutOverflow) {
  EXPECT_EQ(Intersect({0, 0, 10, 10}, {5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
  EXPECT_TRUE(Intersect({0, 0, 4, 4}, {4, 0, 4, 4}).Empty());  // touching edges share nothing
  EXPECT_EQ(Intersect({3, 3, INT_MAX, INT_MAX}, {0, 0, 6, 6}), (Rect{3, 3, 3, 3}));
  EXPECT_EQ(Intersect({-INT_MAX, 0, 10, 10}, {0, 0, 6, 6}), Rect{});
  EXPECT_EQ(Union({0, 0, 4, 4}, {4, 0, 4, 4}), (Rect{0, 0, 8, 4}));
  EXPECT_EQ((Rect{0, 0, 5, -3}).Area(), 0);
}

TEST(Surface, FillFrameAndLineStayInsideTheSurface) {
  Guarded buffer(7, 5);
  Surface s = buffer.View();
  s.Fill({-5, -5, 7, 7}, 1);            // clipped to the top-left 2 x 2
  s.Frame({4, 1, 10, 10}, 2);           // only its left and top edges are inside
  s.Line(-100, 4, 100, 4, 3);           // the whole bottom row
  s.Line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 4);  // the diagonal, without walking 4 billion steps
  EXPECT_EQ(Picture(s), (std::vector<std::string>{"41.....",
                                                  "14..222",
                                                  "..4.2..",
                                                  "...42..",
                                                  "3333433"}));
  EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(Surface, LinesMatchTheStepByStepLineAtEveryClip) {
  // Each line drawn on a large surface, then on a small one placed at an offset: the small one
  // must show exactly the large one's pixels in its window.
  const int ends[][4] = {{0, 0, 19, 7}, {19, 0, 0, 13}, {3, 17, 15, 1}, {10, 10, 10, 2}, {2, 9, 17, 9}, {18, 3, 1, 4}};
  for (const auto& e : ends) {
    Surface large(20, 20);
    large.Line(e[0], e[1], e[2], e[3], 5);
    for (const Rect window : {Rect{0, 0, 20, 20}, Rect{5, 3, 7, 6}, Rect{12, 0, 8, 20}, Rect{0, 8, 20, 3}}) {
      Surface small(window.width, window.height);
      small.Line(e[0] - window.x, e[1] - window.y, e[2] - window.x, e[3] - window.y, 5);
      for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
          ASSERT_EQ(small.At(x, y), large.At(x + window.x, y + window.y))
              << e[0] << "," << e[1] << "-" << e[2] << "," << e[3] << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Surface, CopyClipsToBothSurfacesAndHandlesOverlap) {
  Surface source(4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) source.Row(y)[x] = static_cast<uint8_t>(1 + x + y);
  }
  Guarded buffer(5, 4);
  Surface target = buffer.View();
  target.Copy(source, {-2, 1, 5, 9}, 3, -1);  // source columns 0-2 of rows 1-2, placed at x 5..7 y 0..1
  target.Copy(source, {0, 0, 4, 3}, -2, 2);   // rows 0-1 of columns 2-3 land at the bottom left
  EXPECT_EQ(Picture(target), (std::vector<std::string>{".....",
                                                       ".....",
                                                       "34...",
                                                       "45..."}));
  EXPECT_TRUE(buffer.GuardsIntact());

  // Within one surface, both directions of overlap copy as if through a temporary.
  for (const int shift : {1, -1}) {
    Surface s(3, 4);
    for (int y = 0; y < 4; ++y) s.Fill({0, y, 3, 1}, static_cast<uint8_t>(y + 1));
    s.Copy(s, {0, 0, 3, 4}, 0, shift);
    EXPECT_EQ(Picture(s)[1], shift > 0 ? "111" : "333");
    EXPECT_EQ(Picture(s)[2], shift > 0 ? "222" : "444");
  }
}

TEST(Surface, ViewsOverMemoryRefuseRowsThatDoNotFit) {
  std::vector<uint8_t> memory(3 * 8 + 4, 0);
  memory[0] = 9;
  const Surface bottomUp = Surface::Over(std::span<uint8_t>(memory), 4, 4, 8, true);
  ASSERT_FALSE(bottomUp.Empty());
  EXPECT_EQ(bottomUp.At(0, 3), 9);  // the first row in memory is the bottom one
  EXPECT_TRUE(Surface::Over(std::span<uint8_t>(memory).first(27), 4, 4, 8).Empty());
  EXPECT_TRUE(Surface::Over(std::span<uint8_t>(memory), 4, 4, 3).Empty());
  EXPECT_TRUE(Surface::Over(std::span<uint8_t>(memory), 4, 3, (SIZE_MAX >> 1) + 1).Empty());
  EXPECT_TRUE(Surface(70000, 70000).Empty());  // refused before allocating
  // A copy of an owned surface owns its own pixels.
  Surface a(2, 2, 1);
  Surface b = a;
  b.Fill(b.Bounds(), 2);
  EXPECT_EQ(a.At(1, 1), 1);
}

TEST(Palette, SixBitExpansionAndRoundingAreInverse) {
  for (int v = 0; v < 64; ++v) EXPECT_EQ(Round6(Expand6(static_cast<uint8_t>(v))), v);
  EXPECT_EQ(Expand6(63), 255);
  EXPECT_EQ(Expand6(0x40 | 1), 4);  // only the low six bits count
  Palette p;
  p.Set(7, {255, 130, 1});
  EXPECT_EQ(p.Rounded6()[7], (Rgb{63, 32, 0}));
  EXPECT_EQ(p.Rounded6().Expanded6()[7], (Rgb{255, 130, 0}));
  EXPECT_EQ(p.Bytes()[21], 255);
}

TEST(SizeLimits, ProductsAreCheckedBeforeAllocating) {
  struct Case {
    uint64_t width, height, channels;
    bool allowed;
  };
  const Case cases[] = {
      {1, 1, 1, true},          {16384, 4096, 1, true},     {16384, 4096, 4, true},
      {16384, 4097, 1, false},  {16385, 1, 1, false},       {0, 10, 1, false},
      {60000, 60000, 1, false}, {8192, 8192, 5, false},     {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PictureSizeAllowed(c.width, c.height, c.channels), c.allowed) << c.width << "x" << c.height << "x" << c.channels;
  }
}

TEST(LittleEndian, ValuesOfEveryWidth) {
  const uint8_t bytes[] = {0x01, 0x82, 0x03, 0xF4};
  EXPECT_EQ(LoadLe16(bytes), 0x8201);
  EXPECT_EQ(LoadLeS16(bytes + 1), static_cast<int16_t>(0x0382));
  EXPECT_EQ(LoadLe32(bytes), 0xF4038201u);
  EXPECT_EQ(LoadLe(bytes, 3), 0x038201u);
  uint8_t out[4] = {};
  StoreLe32(out, 0xF4038201u);
  EXPECT_EQ(LoadLe32(out), 0xF4038201u);
  StoreLe16(out, 0xABCD);
  EXPECT_EQ(out[0], 0xCD);
  EXPECT_EQ(out[2], 0x03);
}

}  // namespace
}  // namespace base
