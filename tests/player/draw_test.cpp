// The pixel primitives against plain references: the line rule run step by step on an
// unbounded plane, and per-pixel copies with bounds checks. Random cases reach past every edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "player/draw.h"

namespace player {
namespace {

// The line rule as the player documents it, every point of it, nothing clipped.
std::set<std::pair<int, int>> ReferenceLine(int x1, int y1, int x2, int y2) {
  // Swapping the ends makes the walk always start at the smaller y, which is why a line given in
  // reverse gives the same points.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  std::set<std::pair<int, int>> points;
  int dx = x2 - x1;
  const int dy = y2 - y1;
  const int step = dx > 0 ? 1 : -1;
  dx = std::abs(dx);
  int x = x1;
  int y = y1;
  // The loop walks the axis with the larger extent, one pixel per step; when dx equals dy the loop
  // walks y.
  if (dx > dy) {
    // With the ends (0,0) and (4,1), dx is 4 and dy is 1, so the error starts at -2. It becomes 0
    // after (0,0), then y steps at (1,0) and the error becomes -6. The points are (0,0), (1,0),
    // (2,1), (3,1) and (4,1).
    int error = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i) {
      points.insert({x, y});
      if (error >= 0) {
        ++y;
        error += 2 * dy - 2 * dx;
      } else {
        error += 2 * dy;
      }
      x += step;
    }
  } else {
    int error = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i) {
      points.insert({x, y});
      if (error >= 0) {
        x += step;
        error += 2 * dx - 2 * dy;
      } else {
        error += 2 * dx;
      }
      ++y;
    }
  }
  return points;
}

TEST(DrawLineTest, FollowsTheRuleAndClipsToTheSurface) {
  // A fixed seed makes every run draw the same 3000 lines.
  std::mt19937 random(11);
  // The surface is 37 x 23, so both ends often fall past every edge.
  std::uniform_int_distribution<int> coordinate(-40, 80);
  for (int round = 0; round < 3000; ++round) {
    const int x1 = coordinate(random), y1 = coordinate(random);
    const int x2 = coordinate(random), y2 = coordinate(random);
    base::Surface surface(37, 23, 0);
    DrawLine(surface, x1, y1, x2, y2, 9);
    const auto expected = ReferenceLine(x1, y1, x2, y2);
    for (int y = 0; y < surface.Height(); ++y) {
      for (int x = 0; x < surface.Width(); ++x) {
        // The test checks both ways: each reference point on the surface is drawn, and no other
        // pixel is.
        ASSERT_EQ(surface.At(x, y) == 9, expected.count({x, y}) == 1)
            << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") at " << x << "," << y;
      }
    }
  }
}

// The reference is not used here, because x2 - x1 with these ends would overflow int.
TEST(DrawLineTest, EndsFarOutsideCostOnlyTheVisiblePart) {
  base::Surface surface(8, 8, 0);
  DrawLine(surface, INT32_MIN, 3, INT32_MAX, 3, 5);
  DrawLine(surface, 2, INT32_MAX, 2, INT32_MIN, 6);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(surface.At(x, 3), x == 2 ? 6 : 5);
  // The vertical line drawn second overwrites (2,3), so the whole column reads 6.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(surface.At(2, y), 6);
}

// Per-pixel reference of the keyed copies: `from` of the source to (x, y), every pixel checked
// against both surfaces (and the extra one at the source position).
enum class Kind { Plain, Transparent, Masked, Merged };

// Each pixel is handled on its own: a negative width or height runs no iterations, and a pixel is
// skipped unless its source, target and (when given) extra positions are all inside.
void ReferenceCopy(base::Surface& target, int x, int y, const base::Surface& source, base::Rect from,
                   const base::Surface* extra, uint8_t key, Kind kind) {
  for (int row = 0; row < from.height; ++row) {
    for (int column = 0; column < from.width; ++column) {
      const int sx = from.x + column, sy = from.y + row, tx = x + column, ty = y + row;
      auto inside = [](const base::Surface& s, int px, int py) {
        return px >= 0 && py >= 0 && px < s.Width() && py < s.Height();
      };
      if (!inside(source, sx, sy) || !inside(target, tx, ty)) continue;
      if (extra != nullptr && !inside(*extra, sx, sy)) continue;
      const uint8_t pixel = source.At(sx, sy);
      uint8_t& out = target.Row(ty)[tx];
      switch (kind) {
        case Kind::Plain: out = pixel; break;
        case Kind::Transparent: if (pixel != key) out = pixel; break;
        // The mask is read at the source position, not the target position.
        case Kind::Masked: if (extra->At(sx, sy) != key) out = pixel; break;
        // Merged always writes: the extra pixel where the source equals the key, the source pixel
        // otherwise.
        case Kind::Merged: out = pixel == key ? extra->At(sx, sy) : pixel; break;
      }
    }
  }
}

base::Surface RandomSurface(std::mt19937& random, int width, int height) {
  base::Surface surface(width, height);
  std::uniform_int_distribution<int> value(0, 3);  // few values, so keys match often
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) surface.Row(y)[x] = static_cast<uint8_t>(value(random));
  }
  return surface;
}

TEST(CopyRectTest, EveryKindMatchesThePixelRuleAndClips) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> position(-12, 20);
  std::uniform_int_distribution<int> size(-2, 24);
  for (int round = 0; round < 2000; ++round) {
    // The kinds cycle by round, so each kind gets 500 cases.
    const Kind kind = static_cast<Kind>(round % 4);
    base::Surface source = RandomSurface(random, 13, 9);
    base::Surface extra = RandomSurface(random, 13, 9);
    base::Surface target = RandomSurface(random, 11, 10);
    base::Surface expected = target;
    // Sizes from -2 to 24 include empty and negative rectangles and ones wider than every surface;
    // positions reach past all edges.
    const base::Rect from{position(random), position(random), size(random), size(random)};
    const int x = position(random), y = position(random);
    const uint8_t key = 1;
    const bool keyedByExtra = kind == Kind::Masked || kind == Kind::Merged;
    ReferenceCopy(expected, x, y, source, from, keyedByExtra ? &extra : nullptr, key, kind);
    switch (kind) {
      case Kind::Plain: CopyRect(target, x, y, source, from); break;
      case Kind::Transparent: CopyRectTransparent(target, x, y, source, from, key); break;
      case Kind::Masked: CopyRectMasked(target, x, y, source, from, extra, key); break;
      case Kind::Merged: CopyRectMerged(target, x, y, source, from, extra, key); break;
    }
    // Comparing the whole buffers also catches writes outside the copied rectangle.
    ASSERT_EQ(std::vector<uint8_t>(target.Pixels().begin(), target.Pixels().end()),
              std::vector<uint8_t>(expected.Pixels().begin(), expected.Pixels().end()))
        << "kind " << round % 4 << " from " << from.x << "," << from.y << " " << from.width << "x"
        << from.height << " to " << x << "," << y;
  }
}

// A copy within one picture reads the picture as it was before the copy.
TEST(CopyRectTest, OverlappingCopiesReadTheUntouchedPicture) {
  std::mt19937 random(8);
  for (const Kind kind : {Kind::Plain, Kind::Transparent, Kind::Masked, Kind::Merged}) {
    base::Surface picture = RandomSurface(random, 12, 12);
    base::Surface expected = picture;
    const base::Surface original = picture;
    const base::Rect from{1, 1, 8, 8};
    // The reference reads from `original`, an untouched copy, and also uses it as the mask for
    // Masked and Merged, to match passing the picture itself below.
    ReferenceCopy(expected, 3, 2, original, from, kind == Kind::Masked || kind == Kind::Merged ? &original : nullptr,
                  2, kind);
    switch (kind) {
      case Kind::Plain: CopyRect(picture, 3, 2, picture, from); break;
      case Kind::Transparent: CopyRectTransparent(picture, 3, 2, picture, from, 2); break;
      case Kind::Masked: CopyRectMasked(picture, 3, 2, picture, from, picture, 2); break;
      case Kind::Merged: CopyRectMerged(picture, 3, 2, picture, from, picture, 2); break;
    }
    EXPECT_EQ(std::vector<uint8_t>(picture.Pixels().begin(), picture.Pixels().end()),
              std::vector<uint8_t>(expected.Pixels().begin(), expected.Pixels().end()))
        << "kind " << static_cast<int>(kind);
  }
}

TEST(ReplaceColorTest, ChangesOnlyTheColourAskedFor) {
  // Pixels are row-major, so the 7 at row 1, column 2 is the last of the six values.
  base::Surface surface(3, 2, 4);
  surface.Row(1)[2] = 7;
  ReplaceColor(surface, 4, 9);
  EXPECT_EQ(std::vector<uint8_t>(surface.Pixels().begin(), surface.Pixels().end()),
            (std::vector<uint8_t>{9, 9, 9, 9, 9, 7}));
}

}  // namespace
}  // namespace player
