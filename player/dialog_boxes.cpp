// The two dialog commands: INPUTSTRWIN reads a line inside a box the player draws on the screen
// (and takes away again), INPUTMSGWIN asks a question in a message box.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "player/command_table.h"
#include "player/draw.h"
#include "player/input.h"
#include "player/machine.h"
#include "player/screen.h"
#include "player/text.h"
#include "vocabulary/size_limits.h"
#include <limits>

namespace player {

namespace {

// The filled rectangle from (left, top) to (right, bottom), both included, cut to the target.
void FillClipped(base::Surface& target, int64_t left, int64_t top, int64_t right, int64_t bottom, uint8_t colour) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, int64_t{target.Width()} - 1);
  bottom = std::min<int64_t>(bottom, int64_t{target.Height()} - 1);
  if (right < left || bottom < top) return;
  target.Fill({static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left + 1),
               static_cast<int>(bottom - top + 1)},
              colour);
}

// The outline of the rectangle from (left, top) to (right, bottom), both included.
void DrawFrame(base::Surface& target, int64_t left, int64_t top, int64_t right, int64_t bottom, uint8_t colour) {
  FillClipped(target, left, top, right, top, colour);
  FillClipped(target, left, bottom, right, bottom, colour);
  FillClipped(target, left, top, left, bottom, colour);
  FillClipped(target, right, top, right, bottom, colour);
}

void CmdInputStrWin(Machine& m) {
  Screen& screen = Screen::Of(m);
  screen.NeedWindow(m);
  VarName result;
  m.NeedName(result);
  int x = m.NeedNumber();
  int y = m.NeedNumber();
  if (x != -1) x = AddClamped(x, screen.OriginX());
  if (y != -1) y = AddClamped(y, screen.OriginY());
  const int maxLength = std::clamp(m.NeedNumber(), 0, kMaxLineLength);
  std::string prompt;
  m.NeedValue(prompt);

  TextState& text = TextState::Of(m);
  const Font& font = text.CurrentFont();
  // A font of no size, or of a size no picture may have, has no cells: the box has none either.
  const bool hasCells = font.Width() > 0 && font.Height() > 0 &&
                        base::PictureSizeAllowed(static_cast<uint64_t>(font.Width()), static_cast<uint64_t>(font.Height()));
  const int64_t cw = hasCells ? font.Width() : 0;
  const int64_t ch = hasCells ? font.Height() : 0;
  const int64_t promptLength = static_cast<int64_t>(prompt.size());
  const int64_t boxWidth = (std::max<int64_t>(maxLength, promptLength) + 4) * cw;
  const int64_t boxHeight = 6 * ch;
  // Centred on the screen when a coordinate is -1; a given x is rounded down to a multiple of 4.
  const int64_t left = x == -1 ? (screen.Width() - boxWidth) / 2 : (int64_t{x} & ~int64_t{3});
  const int64_t top = y == -1 ? (screen.Height() - boxHeight) / 2 : y;

  // Only the part of the box the screen shows is made, saved and drawn.
  const base::Rect visible = [&] {
    const int64_t l = std::max<int64_t>(left, 0);
    const int64_t t = std::max<int64_t>(top, 0);
    const int64_t r = std::min<int64_t>(left + boxWidth, screen.Width());
    const int64_t b = std::min<int64_t>(top + boxHeight, screen.Height());
    if (r <= l || b <= t) return base::Rect{};
    return base::Rect{static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t)};
  }();

  screen.HidePointer();
  base::Surface saved(visible.width, visible.height);
  base::Surface box(visible.width, visible.height, text.BackColour());
  if (!visible.Empty()) {
    GetScreenRect(m, saved, visible.x, visible.y);
    // Box coordinates: (bx, by) of the whole box is (bx - dx, by - dy) of the visible part.
    const int64_t dx = visible.x - left;
    const int64_t dy = visible.y - top;
    DrawFrame(box, 1 - dx, 1 - dy, boxWidth - 2 - dx, boxHeight - 2 - dy, text.Colour());
    const int64_t promptX = (boxWidth - promptLength * cw) / 2;
    text.DrawText(box, static_cast<int>(promptX - dx), static_cast<int>(ch * 3 / 2 - dy), prompt);
    const int64_t fieldX = (boxWidth - maxLength * cw) / 2;
    DrawFrame(box, fieldX - cw / 2 - dx, 4 * ch - 4 - dy, fieldX - cw / 2 + (maxLength + 1) * cw - 1 - dx,
              5 * ch - dy, text.Colour());
    PutBitmapOnScreen(m, box, visible.x, visible.y);
  }
  const auto clampToInt = [](int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  text.MoveCursor(clampToInt(left + (boxWidth - maxLength * cw) / 2), clampToInt(top + 4 * ch));
  const std::string line = ReadLine(m, "", maxLength);
  if (!visible.Empty()) PutBitmapOnScreen(m, saved, visible.x, visible.y);
  m.VarSet(result, line);
}

// The buttons and icon INPUTMSGWIN's type asks for: bit value 2 adds Cancel, 4 or 8 asks Yes
// or No.
platform::MessageBoxStyle MessageStyle(int32_t type) {
  const bool cancel = (type & 2) != 0;
  const bool yesNo = (type & 12) != 0;
  platform::MessageBoxStyle style;
  if (yesNo) {
    style.buttons = cancel ? platform::MessageButtons::YesNoCancel : platform::MessageButtons::YesNo;
    style.icon = platform::MessageIcon::Question;
  } else if (cancel) {
    style.buttons = platform::MessageButtons::OkCancel;
    style.icon = platform::MessageIcon::Warning;
  } else {
    style.buttons = platform::MessageButtons::Ok;
    style.icon = platform::MessageIcon::Information;
  }
  return style;
}

void CmdInputMsgWin(Machine& m) {
  VarName result;
  m.NeedName(result);
  m.NeedNumber();  // x and y are read but do not place the box
  m.NeedNumber();
  const int32_t type = m.NeedNumber();
  std::string message;
  m.NeedValue(message);
  Screen& screen = Screen::Of(m);
  screen.HidePointer();
  const platform::MessageBoxStyle style = MessageStyle(type);
  platform::Backend* backend = m.Display().Backend();
  const platform::MessageAnswer answer = backend != nullptr
                                             ? backend->ShowMessageBox(screen.Title(), message, style)
                                             : platform::ShowMessageBox(screen.Title(), message, style);
  switch (answer) {
    case platform::MessageAnswer::Ok: m.VarSet(result, "1"); break;
    case platform::MessageAnswer::Yes: m.VarSet(result, "4"); break;
    case platform::MessageAnswer::No: m.VarSet(result, "8"); break;
    default: m.VarSet(result, "2"); break;
  }
}

constexpr std::array kRows = {
    CommandRow{"INPUTMSGWIN", CmdInputMsgWin},
    CommandRow{"INPUTSTRWIN", CmdInputStrWin},
};

}  // namespace

CommandRows DialogBoxCommands() { return kRows; }

}  // namespace player
