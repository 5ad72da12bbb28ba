// The blocks that pass between bitmaps and the screen buffer: GetScreenRect and the
// PutBitmapOnScreen family. Both hide a software pointer over their rectangle first, so it is
// never copied into a block nor left under one.
#include <algorithm>
#include <cstdint>

#include "player/draw.h"
#include "player/screen.h"

namespace player {

void GetScreenRect(Machine& m, base::Surface& target, int x, int y) {
  if (target.Empty()) return;
  target.Fill(target.Bounds(), 0);
  Screen& screen = Screen::Of(m);
  if (!screen.HasWindow()) return;
  const base::Rect area{x, y, target.Width(), target.Height()};
  screen.HidePointerOver(area);
  CopyRect(target, 0, 0, screen.Buffer(), area);
}

namespace {

// The rectangle a block of `pixels` covers at (x, y): nothing when a position is negative or
// past the screen's right or bottom edge (compared unsigned), else cut at those edges.
base::Rect PutArea(Screen& screen, const base::Surface& pixels, int x, int y) {
  if (!screen.HasWindow() || pixels.Empty()) return {};
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(screen.Width()) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(screen.Height())) {
    return {};
  }
  return {x, y, std::min(pixels.Width(), screen.Width() - x), std::min(pixels.Height(), screen.Height() - y)};
}

template <typename Copy>
base::Rect PutBlock(Machine& m, const base::Surface& pixels, int x, int y, Copy copy) {
  Screen& screen = Screen::Of(m);
  const base::Rect area = PutArea(screen, pixels, x, y);
  if (area.Empty()) return {};
  screen.HidePointerOver(area);
  copy(screen.Buffer(), base::Rect{0, 0, area.width, area.height});
  screen.Present(area);
  return area;
}

}  // namespace

base::Rect PutBitmapOnScreen(Machine& m, const base::Surface& pixels, int x, int y) {
  return PutBlock(m, pixels, x, y, [&](base::Surface& buffer, base::Rect from) { CopyRect(buffer, x, y, pixels, from); });
}

base::Rect PutBitmapOnScreenTransparent(Machine& m, const base::Surface& pixels, int x, int y, uint8_t key) {
  return PutBlock(m, pixels, x, y, [&](base::Surface& buffer, base::Rect from) {
    CopyRectTransparent(buffer, x, y, pixels, from, key);
  });
}

base::Rect PutBitmapOnScreenMasked(Machine& m, const base::Surface& pixels, const base::Surface& mask, int x, int y,
                                   uint8_t key) {
  return PutBlock(m, pixels, x, y, [&](base::Surface& buffer, base::Rect from) {
    CopyRectMasked(buffer, x, y, pixels, from, mask, key);
  });
}

base::Rect PutBitmapOnScreenMerged(Machine& m, const base::Surface& pixels, const base::Surface& second, int x, int y,
                                   uint8_t key) {
  return PutBlock(m, pixels, x, y, [&](base::Surface& buffer, base::Rect from) {
    CopyRectMerged(buffer, x, y, pixels, from, second, key);
  });
}

}  // namespace player
