// The screen drawing commands: the drawing origin, clearing, pixels, lines and boxes drawn
// straight into the screen buffer. Each hides the software pointer where it could be drawn
// over and presents exactly the rectangle it changed. Coordinates are relative to the drawing
// origin, which is added first; whatever still lies outside the buffer is clipped.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "player/command_table.h"
#include "player/draw.h"
#include "player/machine.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {

namespace {

// The screen, after the window check that comes before any parameter is read.
Screen& NeedScreen(Machine& m) {
  Screen& screen = Screen::Of(m);
  screen.NeedWindow(m);
  return screen;
}

int NeedX(Machine& m, const Screen& screen) { return AddClamped(m.NeedNumber(), screen.OriginX()); }
int NeedY(Machine& m, const Screen& screen) { return AddClamped(m.NeedNumber(), screen.OriginY()); }
uint8_t NeedColour(Machine& m) { return static_cast<uint8_t>(m.NeedNumber()); }

bool Inside(const Screen& screen, int x, int y) {
  return x >= 0 && y >= 0 && x < screen.Width() && y < screen.Height();
}

// The origin is absolute (not added to the old one); the text cursor moves there too.
void CmdScreenAdjustXY(Machine& m) {
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  Screen::Of(m).SetOrigin(x, y);
  TextState::Of(m).MoveCursor(x, y);
}

void CmdScreenClear(Machine& m) {
  Screen& screen = NeedScreen(m);
  const uint8_t colour = NeedColour(m);
  screen.HidePointer();
  screen.Buffer().Fill(screen.Buffer().Bounds(), colour);
  screen.PresentAll();
}

// A pixel outside the buffer is not drawn.
void CmdScreenSetPixel(Machine& m) {
  Screen& screen = NeedScreen(m);
  const int x = NeedX(m, screen);
  const int y = NeedY(m, screen);
  const uint8_t colour = NeedColour(m);
  screen.HidePointerOver({x, y, 1, 1});
  if (!Inside(screen, x, y)) return;
  screen.Buffer().Row(y)[x] = colour;
  screen.Present({x, y, 1, 1});
}

// A pixel outside the buffer reads as 0.
void CmdScreenGetPixel(Machine& m) {
  Screen& screen = NeedScreen(m);
  VarName name;
  m.NeedName(name);
  const int x = NeedX(m, screen);
  const int y = NeedY(m, screen);
  screen.HidePointerOver({x, y, 1, 1});
  m.VarSetNumber(name, Inside(screen, x, y) ? screen.Buffer().At(x, y) : 0);
}

// Coordinates past the right or bottom edge, and negative ones, become the last column or row.
int ClampToEdge(int value, int size) {
  return static_cast<uint32_t>(value) >= static_cast<uint32_t>(size) ? size - 1 : value;
}

void CmdScreenLine(Machine& m) {
  Screen& screen = NeedScreen(m);
  const int x1 = ClampToEdge(NeedX(m, screen), screen.Width());
  const int y1 = ClampToEdge(NeedY(m, screen), screen.Height());
  const int x2 = ClampToEdge(NeedX(m, screen), screen.Width());
  const int y2 = ClampToEdge(NeedY(m, screen), screen.Height());
  const uint8_t colour = NeedColour(m);
  const base::Rect box{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1};
  screen.HidePointerOver(box);
  DrawLine(screen.Buffer(), x1, y1, x2, y2, colour);
  screen.Present(box);
}

// An outline covering exactly w x h pixels, clipped to the buffer. A width or height below 1
// still draws the four lines through its corners; what is presented is always the rectangle
// they span.
void CmdScreenBox(Machine& m) {
  Screen& screen = NeedScreen(m);
  const int x = NeedX(m, screen);
  const int y = NeedY(m, screen);
  const int w = m.NeedNumber();
  const int h = m.NeedNumber();
  const uint8_t colour = NeedColour(m);
  const int right = AddClamped(x, AddClamped(w, -1));
  const int bottom = AddClamped(y, AddClamped(h, -1));
  const int left = std::min(x, right);
  const int top = std::min(y, bottom);
  auto extent = [](int from, int to) {
    return static_cast<int>(std::min<int64_t>(int64_t{to} - from + 1, std::numeric_limits<int>::max()));
  };
  const base::Rect span{left, top, extent(left, std::max(x, right)), extent(top, std::max(y, bottom))};
  screen.HidePointerOver(span);
  base::Surface& buffer = screen.Buffer();
  DrawLine(buffer, x, y, right, y, colour);
  DrawLine(buffer, right, y, right, bottom, colour);
  DrawLine(buffer, right, bottom, x, bottom, colour);
  DrawLine(buffer, x, bottom, x, y, colour);
  const base::Rect shown = base::Intersect(span, buffer.Bounds());
  if (!shown.Empty()) screen.Present(shown);
}

// Nothing when the corner lies left of, above, or past the buffer (compared unsigned); the
// size is cut at the right and bottom edges.
void CmdScreenFilledBox(Machine& m) {
  Screen& screen = NeedScreen(m);
  const int x = NeedX(m, screen);
  const int y = NeedY(m, screen);
  const int w = m.NeedNumber();
  const int h = m.NeedNumber();
  const uint8_t colour = NeedColour(m);
  screen.HidePointerOver({x, y, w, h});
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(screen.Width()) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(screen.Height())) {
    return;
  }
  const base::Rect area{x, y, std::min(w, screen.Width() - x), std::min(h, screen.Height() - y)};
  if (area.Empty()) return;
  screen.Buffer().Fill(area, colour);
  screen.Present(area);
}

constexpr std::array kRows = {
    CommandRow{"SCREENADJUSTXY", CmdScreenAdjustXY},   CommandRow{"SCREENBOX", CmdScreenBox},
    CommandRow{"SCREENCLEAR", CmdScreenClear},         CommandRow{"SCREENFILLEDBOX", CmdScreenFilledBox},
    CommandRow{"SCREENGETPIXEL", CmdScreenGetPixel},   CommandRow{"SCREENLINE", CmdScreenLine},
    CommandRow{"SCREENSETPIXEL", CmdScreenSetPixel},
};

}  // namespace

CommandRows ScreenDrawingCommands() { return kRows; }

}  // namespace player
