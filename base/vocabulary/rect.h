#pragma once
// A rectangle in picture coordinates (row 0 at the top, whatever the memory order).

#include <algorithm>
#include <cstdint>

namespace base {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  int64_t Right() const { return int64_t{x} + width; }
  int64_t Bottom() const { return int64_t{y} + height; }
  int64_t Area() const { return Empty() ? 0 : int64_t{width} * height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The common part of two rectangles (empty when they do not meet). Computed in 64 bits, so
// rectangles reaching past the int range clip instead of overflowing.
inline Rect Intersect(const Rect& a, const Rect& b) {
  const int64_t left = std::max<int64_t>(a.x, b.x);
  const int64_t top = std::max<int64_t>(a.y, b.y);
  const int64_t right = std::min(a.Right(), b.Right());
  const int64_t bottom = std::min(a.Bottom(), b.Bottom());
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

// The smallest rectangle holding both.
inline Rect Union(const Rect& a, const Rect& b) {
  const int64_t left = std::min<int64_t>(a.x, b.x);
  const int64_t top = std::min<int64_t>(a.y, b.y);
  const int64_t right = std::max(a.Right(), b.Right());
  const int64_t bottom = std::max(a.Bottom(), b.Bottom());
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

}  // namespace base
