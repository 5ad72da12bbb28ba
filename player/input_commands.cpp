// The keyboard and mouse commands: INPUTCHAR, INPUTCHARORDELAY and INPUTSTR wait for the user;
// the MOUSE commands keep the mouse areas and their levels and report and move the pointer.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "player/bitmaps.h"
#include "player/command_table.h"
#include "player/draw.h"
#include "player/input.h"
#include "player/machine.h"
#include "player/mouse_areas.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {

namespace {

Screen& NeedScreen(Machine& m) {
  Screen& screen = Screen::Of(m);
  screen.NeedWindow(m);
  return screen;
}

void CmdInputChar(Machine& m) {
  NeedScreen(m);
  VarName result;
  m.NeedName(result);
  m.VarSet(result, WaitForInput(m, kNoTimeout));
}

void CmdInputCharOrDelay(Machine& m) {
  NeedScreen(m);
  VarName result;
  m.NeedName(result);
  const int32_t timeout = m.NeedNumber();
  m.VarSet(result, WaitForInput(m, timeout));
}

void CmdInputStr(Machine& m) {
  Screen& screen = NeedScreen(m);
  VarName result;
  m.NeedName(result);
  const int32_t maxLength = m.NeedNumber();
  std::string prompt;
  m.Token(prompt, true);
  screen.HidePointer();
  TextState::Of(m).TextOut(m, prompt);
  m.VarSet(result, ReadLine(m, "", maxLength));
}

void CmdMouseAdd(Machine& m) {
  MouseArea area;
  m.NeedNonEmpty(area.name);
  Screen& screen = Screen::Of(m);
  const int x = AddClamped(m.NeedNumber(), screen.OriginX());
  const int y = AddClamped(m.NeedNumber(), screen.OriginY());
  const int width = m.NeedNumber();
  const int height = m.NeedNumber();
  area.rect = {x, y, width, height};
  area.bitmap = m.NeedNumber();
  if (area.bitmap != 0) BitmapTable::Of(m).Need(m, area.bitmap);
  if (!MouseAreas::Of(m).Add(std::move(area))) m.CommandError("  Could not add mouse area in command:\r\n    ");
  ChoosePointerImage(m);
}

void CmdMouseRemove(Machine& m) {
  std::string name;
  m.NeedNonEmpty(name);
  MouseAreas::Of(m).Remove(name);
}

void CmdMouseRemoveAll(Machine& m) { MouseAreas::Of(m).RemoveAll(); }

void CmdMousePushAndRemoveAll(Machine& m) {
  Screen::Of(m).HidePointer();
  // The levels are few and fixed: a script nesting deeper has lost track of its pops.
  if (!MouseAreas::Of(m).Push()) m.CommandError("  Could not save mouse areas (32 levels saved) in command:\r\n    ");
}

void CmdMousePop(Machine& m) {
  Screen::Of(m).HidePointer();
  // Without a saved level there is nothing to return to: the current areas stay.
  MouseAreas::Of(m).Pop();
}

void CmdMouseArea(Machine& m) {
  VarName result;
  m.NeedName(result);
  Screen& screen = Screen::Of(m);
  const MouseArea* area = MouseAreas::Of(m).Hit(screen.PointerX(), screen.PointerY());
  m.VarSet(result, area != nullptr ? std::string_view(area->name) : std::string_view());
}

void CmdMouseX(Machine& m) {
  VarName result;
  m.NeedName(result);
  Screen& screen = Screen::Of(m);
  m.VarSetNumber(result, static_cast<int32_t>(int64_t{screen.PointerX()} - screen.OriginX()));
}

void CmdMouseY(Machine& m) {
  VarName result;
  m.NeedName(result);
  Screen& screen = Screen::Of(m);
  m.VarSetNumber(result, static_cast<int32_t>(int64_t{screen.PointerY()} - screen.OriginY()));
}

// Kept inside the screen so the pointer image fits; an image of no size may reach the last
// pixel.
int KeepInside(int position, int screenSize, int imageSize) {
  const int limit = imageSize > 0 ? screenSize - imageSize : screenSize - 1;
  return std::clamp(position, 0, std::max(0, limit));
}

void CmdMouseSetXY(Machine& m) {
  Screen& screen = Screen::Of(m);
  const int x = AddClamped(m.NeedNumber(), screen.OriginX());
  const int y = AddClamped(m.NeedNumber(), screen.OriginY());
  SoftwarePointer& pointer = screen.Pointer();
  pointer.SetPosition(KeepInside(x, screen.Width(), pointer.Image().Width()),
                      KeepInside(y, screen.Height(), pointer.Image().Height()));
  // The system cursor goes where it was asked, each coordinate as an unsigned 16-bit value;
  // without a window there is no client area to move it in.
  if (screen.WindowExists()) screen.Events().WarpMouse(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

void CmdMousePresent(Machine& m) {
  VarName result;
  m.NeedName(result);
  m.VarSet(result, Screen::Of(m).MousePresent() ? "1" : "0");
}

void CmdMouseMode(Machine& m) { MouseAreas::Of(m).SetMode(m.NeedNumber()); }

constexpr std::array kRows = {
    CommandRow{"INPUTCHAR", CmdInputChar},
    CommandRow{"INPUTCHARORDELAY", CmdInputCharOrDelay},
    CommandRow{"INPUTSTR", CmdInputStr},
    CommandRow{"MOUSEADD", CmdMouseAdd},
    CommandRow{"MOUSEAREA", CmdMouseArea},
    CommandRow{"MOUSEMODE", CmdMouseMode},
    CommandRow{"MOUSEPOP", CmdMousePop},
    CommandRow{"MOUSEPRESENT", CmdMousePresent},
    CommandRow{"MOUSEPUSHANDREMOVEALL", CmdMousePushAndRemoveAll},
    CommandRow{"MOUSEREMOVE", CmdMouseRemove},
    CommandRow{"MOUSEREMOVEALL", CmdMouseRemoveAll},
    CommandRow{"MOUSESETXY", CmdMouseSetXY},
    CommandRow{"MOUSEX", CmdMouseX},
    CommandRow{"MOUSEY", CmdMouseY},
};

}  // namespace

CommandRows InputCommands() { return kRows; }

}  // namespace player
