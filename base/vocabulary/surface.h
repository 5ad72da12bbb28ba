#pragma once
// The one 8-bit surface: width x height pixels in rows `pitch` bytes apart. The screen buffer,
// the decoder's target, loaded pictures and bitmaps are all surfaces, so a box on the screen
// and a box in a bitmap are the same code.
//
// A surface either owns its pixels (made with a size) or views a caller's memory. A view's
// pitch may be negative: memory then runs from the bottom row up, and the surface still
// addresses rows from the top. Drawing clips to the surface; nothing writes outside it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vocabulary/rect.h"

namespace base {

class Surface {
 public:
  Surface() = default;
  // Owned pixels, all `fill`. Sizes the readers would refuse (see size_limits.h) give an empty
  // surface.
  Surface(int width, int height, uint8_t fill = 0);

  // A view of `width` x `height` pixels whose top-left pixel is `topLeft` and whose rows lie
  // `pitch` bytes apart (negative: upwards in memory). The caller keeps the memory alive.
  static Surface View(uint8_t* topLeft, int width, int height, ptrdiff_t pitch);
  // A view of rows of `pitch` bytes in `memory`, the first row in memory being the top row,
  // or with `bottomUp` the bottom one. Empty when the rows do not fit `memory` or are
  // narrower than `width`. A view made from read-only memory must only be read.
  static Surface Over(std::span<uint8_t> memory, int width, int height, size_t pitch, bool bottomUp = false);
  static Surface Over(std::span<const uint8_t> memory, int width, int height, size_t pitch, bool bottomUp = false);

  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;
  ~Surface() = default;

  bool Empty() const { return origin_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  ptrdiff_t Pitch() const { return pitch_; }
  Rect Bounds() const { return {0, 0, width_, height_}; }

  uint8_t* Row(int y) { return origin_ + static_cast<ptrdiff_t>(y) * pitch_; }
  const uint8_t* Row(int y) const { return origin_ + static_cast<ptrdiff_t>(y) * pitch_; }
  uint8_t At(int x, int y) const { return Row(y)[x]; }

  // The pixels of an owned surface, top row first, without gaps (empty for a view).
  std::span<uint8_t> Pixels() { return owned_; }
  std::span<const uint8_t> Pixels() const { return owned_; }

  // Drawing, clipped to the surface.
  void Fill(const Rect& area, uint8_t colour);
  void Frame(const Rect& area, uint8_t colour);  // the one-pixel outline of `area`
  void Line(int x0, int y0, int x1, int y1, uint8_t colour);  // both ends included
  // `from` of `source` to (x, y) here, clipped to both surfaces. Overlapping areas of the
  // same memory copy as if through a temporary.
  void Copy(const Surface& source, const Rect& from, int x, int y);

 private:
  std::vector<uint8_t> owned_;
  uint8_t* origin_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  ptrdiff_t pitch_ = 0;
};

}  // namespace base
