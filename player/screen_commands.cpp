// The screen and window commands: SCREENGRAPHICS makes the window and its buffer, SCREENTEXT
// ends them; the others keep the settings for the next window or report on the current one.
// SYSTEMDISPLAYRESOLUTION is the display's side of the system commands.
#include <array>
#include <string>

#include "player/command_table.h"
#include "player/machine.h"
#include "player/mouse_areas.h"
#include "player/palette.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {

namespace {

constexpr uint32_t kBorderBits = window_settings::kNoDialogFrame | window_settings::kThinBorder;

// What a new window means to the input and sound families: the mouse areas of the current
// level go and the sound output is handed the window. Those families hook in here.
void AfterWindowMade(Machine& m) { ForgetMouseAreasForNewWindow(m); }

void CmdScreenGraphics(Machine& m) {
  VarName result;
  m.NeedName(result);
  const int width = m.NeedNumber();
  const int height = m.NeedNumber();
  if (width == 0 || height == 0) m.CommandError("  Zero dimension in command:\r\n    ");
  Screen& screen = Screen::Of(m);
  if (screen.MousePresent() && screen.WindowExists()) screen.HidePointer();
  // A negative size is no window at all (it would otherwise ask for a buffer past memory).
  if (width < 0 || height < 0 || !screen.CreateWindow(width, height)) {
    m.VarSet(result, "0");
    return;
  }
  AfterWindowMade(m);
  screen.Pointer().UseArrow();
  ScreenPalette& palette = ScreenPalette::Of(m);
  palette.Merge(ScreenPalette::StartPalette().data());
  palette.Apply(m);
  palette.CountChange();
  screen.SetOrigin((screen.Width() - width) / 2, (screen.Height() - height) / 2);
  TextState::Of(m).ResetForWindow(screen.OriginX(), screen.OriginY());
  m.VarSet(result, "1");
}

void CmdScreenText(Machine& m) {
  Screen& screen = Screen::Of(m);
  screen.DestroyWindow();
  screen.SetOrigin(0, 0);
  screen.Pointer().ForgetColours();
  TextState::Of(m).ResetForWindow(0, 0);
}

void CmdScreenSettings(Machine& m) {
  const auto n = static_cast<uint32_t>(m.NeedNumber());
  Screen& screen = Screen::Of(m);
  uint32_t settings = screen.Settings();
  if ((n & window_settings::kNoDirectDraw) != 0) settings |= window_settings::kNoDirectDraw;
  const uint32_t mode = n & ~window_settings::kNoDirectDraw;
  if (mode == 0) {
    settings = (settings & ~uint32_t{0x07}) | 0x18;  // 24: mode 4
  } else if (mode <= 4) {
    settings = (settings & ~window_settings::kModeBits) | (mode + 21) | window_settings::kMode2;
  }
  screen.SetSettings(settings);
}

void CmdScreenWindowPos(Machine& m) {
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  Screen::Of(m).SetPosition(x, y);
}

void CmdScreenWindowTitle(Machine& m) {
  std::string title;
  m.NeedValue(title);
  Screen::Of(m).SetTitle(title);
}

void CmdScreenWindowBorder(Machine& m) {
  const int32_t n = m.NeedNumber();
  Screen& screen = Screen::Of(m);
  uint32_t settings = screen.Settings() & ~kBorderBits;
  if (n == 1) settings |= window_settings::kThinBorder | window_settings::kNoDialogFrame;
  if (n == 2) settings |= window_settings::kNoDialogFrame | window_settings::kNoCaption;
  screen.SetSettings(settings);
}

void CmdScreenWindowAutoPause(Machine& m) { Screen::Of(m).SetAutoPause(m.NeedNumber() != 0); }

void CmdScreenWindowHasFocus(Machine& m) {
  VarName result;
  m.NeedName(result);
  m.VarSet(result, Screen::Of(m).HasFocus() ? "1" : "0");
}

void CmdScreenWindowHwnd(Machine& m) {
  VarName result;
  m.NeedName(result);
  m.VarSet(result, std::to_string(Screen::Of(m).WindowHandle()));
}

void CmdScreenWindowHpal(Machine& m) {
  VarName result;
  m.NeedName(result);
  Screen& screen = Screen::Of(m);
  if (!screen.WindowExists()) m.ReportScriptError(kNoWindowMessage);
  m.VarSet(result, std::to_string(screen.PaletteHandle()));
}

void CmdScreenInfo(Machine& m) {
  VarName result;
  m.NeedName(result);
  m.VarSet(result, Screen::Of(m).Info());
}

void CmdScreenWidth(Machine& m) {
  VarName result;
  m.NeedName(result);
  Screen& screen = Screen::Of(m);
  m.VarSetNumber(result, screen.HasWindow() ? screen.Width() : 80);
}

void CmdScreenHeight(Machine& m) {
  VarName result;
  m.NeedName(result);
  Screen& screen = Screen::Of(m);
  m.VarSetNumber(result, screen.HasWindow() ? screen.Height() : 25);
}

// The desktop keeps its resolution: full-screen modes fill it scaled instead of switching it.
void CmdSystemDisplayResolution(Machine& m) { Screen::Of(m).SetDisplayResolution(m.NeedNumber()); }

constexpr std::array kRows = {
    CommandRow{"SCREENGRAPHICS", CmdScreenGraphics},
    CommandRow{"SCREENHEIGHT", CmdScreenHeight},
    CommandRow{"SCREENINFO", CmdScreenInfo},
    CommandRow{"SCREENSETTINGS", CmdScreenSettings},
    CommandRow{"SCREENTEXT", CmdScreenText},
    CommandRow{"SCREENWIDTH", CmdScreenWidth},
    CommandRow{"SCREENWINDOWAUTOPAUSE", CmdScreenWindowAutoPause},
    CommandRow{"SCREENWINDOWBORDER", CmdScreenWindowBorder},
    CommandRow{"SCREENWINDOWHASFOCUS", CmdScreenWindowHasFocus},
    CommandRow{"SCREENWINDOWHPAL", CmdScreenWindowHpal},
    CommandRow{"SCREENWINDOWHWND", CmdScreenWindowHwnd},
    CommandRow{"SCREENWINDOWPOS", CmdScreenWindowPos},
    CommandRow{"SCREENWINDOWTITLE", CmdScreenWindowTitle},
    CommandRow{"SYSTEMDISPLAYRESOLUTION", CmdSystemDisplayResolution},
};

}  // namespace

CommandRows ScreenCommands() { return kRows; }

}  // namespace player
