// The blocks that pass between bitmaps and the screen buffer (GetScreenRect and the
// PutBitmapOnScreen family). They reach the screen through the screen family; until it is part
// of the build they see no window: reads give 0 and puts draw nothing.
#include "player/draw.h"

namespace player {

void GetScreenRect(Machine&, base::Surface& target, int, int) { target.Fill(target.Bounds(), 0); }

base::Rect PutBitmapOnScreen(Machine&, const base::Surface&, int, int) { return {}; }

base::Rect PutBitmapOnScreenTransparent(Machine&, const base::Surface&, int, int, uint8_t) { return {}; }

base::Rect PutBitmapOnScreenMasked(Machine&, const base::Surface&, const base::Surface&, int, int, uint8_t) {
  return {};
}

base::Rect PutBitmapOnScreenMerged(Machine&, const base::Surface&, const base::Surface&, int, int, uint8_t) {
  return {};
}

}  // namespace player
