#pragma once
// Where the screen buffer lands in a window on the desktop, and back: the picture is enlarged by
// a whole factor (so every buffer pixel becomes the same block of window pixels), centred, and
// only shrunk when even the buffer's own size does not fit.

#include "vocabulary/rect.h"

namespace platform {

// The largest whole factor at which a width x height picture fits into room (at least 1).
int WholeScaleThatFits(int width, int height, int roomWidth, int roomHeight);

// The area a width x height picture takes in an outerWidth x outerHeight window. With
// `tallPixels` every pixel is 6/5 as high as wide, so a 320 x 200 picture fills a 4:3 area as it
// did on the monitors it was made for. Empty when either size is not positive.
base::Rect PictureArea(int outerWidth, int outerHeight, int width, int height, bool tallPixels);

// The buffer pixel under window pixel (windowX, windowY); false outside the area.
bool WindowToPicture(const base::Rect& area, int width, int height, int windowX, int windowY,
                     int& x, int& y);

// The window pixel at the centre of buffer pixel (x, y).
void PictureToWindow(const base::Rect& area, int width, int height, int x, int y, int& windowX,
                     int& windowY);

}  // namespace platform
