// The palette commands: locks, entry 0 forced black, fade speed, the fade to a cleared screen,
// the brightest and darkest entries, and the fade in to a bitmap's palette.
#include <array>

#include "player/bitmaps.h"
#include "player/command_table.h"
#include "player/machine.h"
#include "player/palette.h"
#include "player/palette_index.h"
#include "player/screen.h"

namespace player {

namespace {

void CmdScreenPaletteLock(Machine& m) {
  const int first = m.NeedNumber();
  const int count = m.NeedNumber();
  const bool on = m.NeedNumber() != 0;
  if (first > 255) return;
  ScreenPalette::Of(m).Lock(first, count, on);
}

void CmdScreenForcePaletteZeroBlack(Machine& m) {
  const bool black = m.NeedNumber() != 0;
  ScreenPalette& palette = ScreenPalette::Of(m);
  if (black) std::fill_n(palette.Current().begin(), 3, uint8_t{0});
  palette.SetOnDisplay(m);
  palette.Locks()[0] = black ? 1 : 0;
}

void CmdScreenFadeSpeed(Machine& m) { ScreenPalette::Of(m).SetFadeSpeed(m.NeedNumber()); }

void CmdScreenFadeOutClear(Machine& m) {
  Screen& screen = Screen::Of(m);
  screen.NeedWindow(m);
  ScreenPalette::Of(m).FadeOut(m);
  // The window may have gone while the fade pumped messages.
  screen.NeedWindow(m);
  const auto colour = static_cast<uint8_t>(m.NeedNumber());
  screen.HidePointer();
  screen.Buffer().Fill(screen.Buffer().Bounds(), colour);
  screen.PresentAll();
}

void CmdScreenGetBrightestPaletteIndex(Machine& m) {
  VarName result;
  m.NeedName(result);
  m.VarSetNumber(result, BrightestIndex(ScreenPalette::Of(m).Current().data()));
}

void CmdScreenGetDarkestPaletteIndex(Machine& m) {
  VarName result;
  m.NeedName(result);
  m.VarSetNumber(result, DarkestIndex(ScreenPalette::Of(m).Current().data()));
}

void CmdBitmapFadeInPalette(Machine& m) {
  Bitmap& bitmap = BitmapTable::Of(m).Need(m, m.NeedNumber());
  if (!bitmap.palette) return;
  ScreenPalette& palette = ScreenPalette::Of(m);
  if (!Screen::Of(m).HasWindow()) {
    // Nobody could see a fade: the palette is taken over at once.
    palette.Merge(bitmap.palette->Bytes().data());
    palette.CountChange();
    return;
  }
  palette.FadeIn(m, bitmap.palette->Bytes().data());
}

constexpr std::array kRows = {
    CommandRow{"BITMAPFADEINPALETTE", CmdBitmapFadeInPalette},
    CommandRow{"SCREENFADEOUTCLEAR", CmdScreenFadeOutClear},
    CommandRow{"SCREENFADESPEED", CmdScreenFadeSpeed},
    CommandRow{"SCREENFORCEPALETTEZEROBLACK", CmdScreenForcePaletteZeroBlack},
    CommandRow{"SCREENGETBRIGHTESTPALETTEINDEX", CmdScreenGetBrightestPaletteIndex},
    CommandRow{"SCREENGETDARKESTPALETTEINDEX", CmdScreenGetDarkestPaletteIndex},
    CommandRow{"SCREENPALETTELOCK", CmdScreenPaletteLock},
};

}  // namespace

CommandRows PaletteCommands() { return kRows; }

}  // namespace player
