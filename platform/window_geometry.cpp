// The picture's place in its window: whole-factor enlargement, centring and the way back.
#include "platform/window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace platform {

// Example: 320 x 200 in 1000 x 700 room gives min(3, 3) = 3. A non-positive size, or room smaller
// than the picture, gives 1.
int WholeScaleThatFits(int width, int height, int roomWidth, int roomHeight) {
  if (width <= 0 || height <= 0) return 1;
  return std::max(1, std::min(roomWidth / width, roomHeight / height));
}

base::Rect PictureArea(int outerWidth, int outerHeight, int width, int height, bool tallPixels) {
  if (outerWidth <= 0 || outerHeight <= 0 || width <= 0 || height <= 0) return {};
  // Heights in fifths of a pixel, so tall pixels stay in whole numbers.
  const int64_t fifths = tallPixels ? 6 : 5;
  const int64_t tall = int64_t{height} * fifths;  // the picture's height, in fifths
  const int64_t scale = std::min<int64_t>(outerWidth / width, int64_t{outerHeight} * 5 / tall);
  int64_t areaWidth = 0;
  int64_t areaHeight = 0;
  if (scale >= 1) {
    areaWidth = scale * width;
    areaHeight = scale * tall / 5;
  } else {
    // Too large for the window: shrink, keeping the shape.
    if (int64_t{outerWidth} * tall <= int64_t{outerHeight} * 5 * width) {
      areaWidth = outerWidth;
      areaHeight = int64_t{outerWidth} * tall / (int64_t{width} * 5);
    } else {
      areaHeight = outerHeight;
      areaWidth = int64_t{outerHeight} * 5 * width / tall;
    }
    // An extreme shape can round a side to 0; at least one pixel keeps the area non-empty.
    areaWidth = std::max<int64_t>(areaWidth, 1);
    areaHeight = std::max<int64_t>(areaHeight, 1);
  }
  // Odd leftover space goes to the right or the bottom, since the halving rounds down.
  return {static_cast<int>((outerWidth - areaWidth) / 2), static_cast<int>((outerHeight - areaHeight) / 2),
          static_cast<int>(areaWidth), static_cast<int>(areaHeight)};
}

bool WindowToPicture(const base::Rect& area, int width, int height, int windowX, int windowY,
                     int& x, int& y) {
  if (area.Empty() || windowX < area.x || windowY < area.y || windowX >= area.Right() ||
      windowY >= area.Bottom()) {
    return false;
  }
  // The bounds check is half-open, so the scaled offset rounds down to at most width - 1.
  x = static_cast<int>(int64_t{windowX - area.x} * width / area.width);
  y = static_cast<int>(int64_t{windowY - area.y} * height / area.height);
  return true;
}

void PictureToWindow(const base::Rect& area, int width, int height, int x, int y, int& windowX,
                     int& windowY) {
  if (width <= 0 || height <= 0) {
    windowX = area.x;
    windowY = area.y;
    return;
  }
  // (2x + 1) / 2 lands on the middle of the pixel's block. Example: an area 960 wide for 320
  // pixels maps x = 0 to area.x + 960 / 640 = area.x + 1, the centre of a 3-pixel block.
  windowX = area.x + static_cast<int>((int64_t{x} * 2 + 1) * area.width / (int64_t{width} * 2));
  windowY = area.y + static_cast<int>((int64_t{y} * 2 + 1) * area.height / (int64_t{height} * 2));
}

}  // namespace platform
