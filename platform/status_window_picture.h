#pragma once
// The picture of the status window: its size, where its texts and button go, and the pixels of
// a view. Drawn in memory so that the SDL window only shows it.
//
// The window is 32 caption buttons wide and 7 captions high; the status line's baseline lies at
// 8/27 of the height and the footer's at 11/12, both centred, on light grey; the button lies at
// 7/16 of the width and 8/21 of the height, an eighth of the width by a fifth of the height. A
// counted run adds a bar between the button and the footer.

#include <cstdint>
#include <vector>

#include "platform/status_display.h"
#include "vocabulary/rect.h"

namespace platform {

struct StatusWindowLayout {
  int width = 0;
  int height = 0;
  int lineBaseline = 0;
  int footerBaseline = 0;
  base::Rect button;
  base::Rect bar;
};

// The layout for a window system whose caption buttons are `captionButton` pixels wide and whose
// captions are `caption` pixels high.
StatusWindowLayout LayoutStatusWindow(int captionButton = 20, int caption = 22);

// The window's pixels, 0x00RRGGBB, width x height, top row first. `buttonDown` draws the button
// pressed in.
std::vector<uint32_t> DrawStatusWindow(const StatusView& view, const StatusWindowLayout& layout,
                                       bool buttonDown);

// The status line as the window shows it: the progress figures, then the line.
std::string StatusWindowLine(const StatusView& view);

}  // namespace platform
