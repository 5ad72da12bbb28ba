#include "vocabulary/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "vocabulary/size_limits.h"

namespace base {

Surface::Surface(int width, int height, uint8_t fill) {
  if (width <= 0 || height <= 0 || !PictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    return;
  }
  owned_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  origin_ = owned_.data();
  width_ = width;
  height_ = height;
  pitch_ = width;
}

Surface Surface::View(uint8_t* topLeft, int width, int height, ptrdiff_t pitch) {
  Surface view;
  if (topLeft == nullptr || width <= 0 || height <= 0) return view;
  view.origin_ = topLeft;
  view.width_ = width;
  view.height_ = height;
  view.pitch_ = pitch;
  return view;
}

Surface Surface::Over(std::span<uint8_t> memory, int width, int height, size_t pitch, bool bottomUp) {
  if (width <= 0 || height <= 0 || pitch < static_cast<size_t>(width) || pitch > PTRDIFF_MAX) return {};
  // Row offsets that would not even fit a size_t cannot lie inside the memory.
  const size_t lastRow = static_cast<size_t>(height - 1);
  if (lastRow != 0 && pitch > (SIZE_MAX - static_cast<size_t>(width)) / lastRow) return {};
  if (memory.size() < pitch * lastRow + static_cast<size_t>(width)) return {};
  const auto step = static_cast<ptrdiff_t>(pitch);
  return bottomUp ? View(memory.data() + lastRow * pitch, width, height, -step)
                  : View(memory.data(), width, height, step);
}

Surface Surface::Over(std::span<const uint8_t> memory, int width, int height, size_t pitch, bool bottomUp) {
  // Only the caller's promise keeps this view from being written.
  return Over(std::span<uint8_t>(const_cast<uint8_t*>(memory.data()), memory.size()), width, height, pitch, bottomUp);
}

Surface::Surface(const Surface& other)
    : owned_(other.owned_), origin_(other.origin_), width_(other.width_), height_(other.height_), pitch_(other.pitch_) {
  if (!owned_.empty()) origin_ = owned_.data();
}

Surface& Surface::operator=(const Surface& other) {
  if (this != &other) {
    Surface copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Surface::Surface(Surface&& other) noexcept
    : owned_(std::move(other.owned_)), origin_(std::exchange(other.origin_, nullptr)),
      width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      pitch_(std::exchange(other.pitch_, 0)) {
  other.owned_.clear();
}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this != &other) {
    owned_ = std::move(other.owned_);
    other.owned_.clear();
    origin_ = std::exchange(other.origin_, nullptr);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pitch_ = std::exchange(other.pitch_, 0);
  }
  return *this;
}

void Surface::Fill(const Rect& area, uint8_t colour) {
  const Rect r = Intersect(area, Bounds());
  for (int y = r.y; y < r.y + r.height; ++y) std::memset(Row(y) + r.x, colour, static_cast<size_t>(r.width));
}

void Surface::Frame(const Rect& area, uint8_t colour) {
  if (area.Empty()) return;
  const int64_t right = area.Right() - 1;
  const int64_t bottom = area.Bottom() - 1;
  auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  Fill({area.x, area.y, area.width, 1}, colour);
  if (bottom > area.y) Fill({area.x, clampInt(bottom), area.width, 1}, colour);
  if (area.height > 2) {
    Fill({area.x, area.y + 1, 1, area.height - 2}, colour);
    if (right > area.x) Fill({clampInt(right), area.y + 1, 1, area.height - 2}, colour);
  }
}

namespace {

// Offset along the minor axis after `t` steps along the major one, rounded to the nearest
// pixel (halves away from the start). Never decreases as t grows.
// Products of two 33-bit distances need more than 64 bits.
__extension__ using Wide = __int128;

int64_t MinorOffset(int64_t t, int64_t major, int64_t minor) {
  return major == 0 ? 0 : static_cast<int64_t>((2 * Wide{t} * minor + major) / (2 * Wide{major}));
}

// The first step t in [low, high] with offset(t) >= target, or high + 1.
int64_t FirstReaching(int64_t low, int64_t high, int64_t target, int64_t major, int64_t minor) {
  while (low <= high) {
    const int64_t middle = low + (high - low) / 2;
    if (MinorOffset(middle, major, minor) >= target) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

}  // namespace

void Surface::Line(int x0, int y0, int x1, int y1, uint8_t colour) {
  if (Empty()) return;
  // Walk the longer axis; only the steps that land inside the surface are visited, so even
  // lines spanning the whole int range cost no more than the pixels they draw.
  const bool xMajor = std::abs(int64_t{x1} - x0) >= std::abs(int64_t{y1} - y0);
  const int64_t a0 = xMajor ? x0 : y0;
  const int64_t b0 = xMajor ? y0 : x0;
  const int64_t aDelta = (xMajor ? int64_t{x1} : int64_t{y1}) - a0;
  const int64_t bDelta = (xMajor ? int64_t{y1} : int64_t{x1}) - b0;
  const int64_t aStep = aDelta < 0 ? -1 : 1;
  const int64_t bStep = bDelta < 0 ? -1 : 1;
  const int64_t major = std::abs(aDelta);
  const int64_t minor = std::abs(bDelta);
  const int64_t aLimit = xMajor ? width_ : height_;
  const int64_t bLimit = xMajor ? height_ : width_;
  // Steps whose major coordinate lies in [0, aLimit).
  int64_t first = aStep > 0 ? -a0 : a0 - (aLimit - 1);
  int64_t last = aStep > 0 ? aLimit - 1 - a0 : a0;
  first = std::max<int64_t>(first, 0);
  last = std::min(last, major);
  if (first > last) return;
  // Steps whose minor coordinate lies in [0, bLimit): the offset grows with t.
  const int64_t lowOffset = bStep > 0 ? -b0 : b0 - (bLimit - 1);
  const int64_t highOffset = bStep > 0 ? bLimit - 1 - b0 : b0;
  first = std::max(first, FirstReaching(first, last, lowOffset, major, minor));
  last = std::min(last, FirstReaching(first, last, highOffset + 1, major, minor) - 1);
  for (int64_t t = first; t <= last; ++t) {
    const int64_t a = a0 + aStep * t;
    const int64_t b = b0 + bStep * MinorOffset(t, major, minor);
    const int x = static_cast<int>(xMajor ? a : b);
    const int y = static_cast<int>(xMajor ? b : a);
    Row(y)[x] = colour;
  }
}

void Surface::Copy(const Surface& source, const Rect& from, int x, int y) {
  if (Empty() || source.Empty()) return;
  // Clip the source rectangle to the source, then the placed rectangle to this surface.
  const Rect clipped = Intersect(from, source.Bounds());
  if (clipped.Empty()) return;
  const int64_t shiftX = int64_t{x} - from.x;
  const int64_t shiftY = int64_t{y} - from.y;
  const int64_t placedX = clipped.x + shiftX;
  const int64_t placedY = clipped.y + shiftY;
  const int64_t left = std::max<int64_t>(placedX, 0);
  const int64_t top = std::max<int64_t>(placedY, 0);
  const int64_t right = std::min<int64_t>(placedX + clipped.width, width_);
  const int64_t bottom = std::min<int64_t>(placedY + clipped.height, height_);
  if (right <= left || bottom <= top) return;
  const auto count = static_cast<size_t>(right - left);
  auto copyRow = [&](int64_t row) {
    std::memmove(Row(static_cast<int>(row)) + left,
                 source.Row(static_cast<int>(row - shiftY)) + (left - shiftX), count);
  };
  // Rows run in the order that reads each source row before it is overwritten.
  const bool upwards = std::less<const uint8_t*>()(source.Row(static_cast<int>(top - shiftY)), Row(static_cast<int>(top)));
  if (upwards) {
    for (int64_t row = bottom - 1; row >= top; --row) copyRow(row);
  } else {
    for (int64_t row = top; row < bottom; ++row) copyRow(row);
  }
}

}  // namespace base
