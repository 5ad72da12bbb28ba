// The BITMAP commands that meet the screen: copying between bitmaps and the screen buffer,
// taking palettes from and giving them to the current screen palette, the palette's brightest
// and darkest entries, and the list of bitmaps. Screen positions are relative to the drawing
// origin, which is added first.
#include <algorithm>
#include <array>
#include <string>

#include "player/bitmaps.h"
#include "player/command_table.h"
#include "player/draw.h"
#include "player/machine.h"
#include "player/palette.h"
#include "player/palette_index.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {

namespace {

Bitmap& NeedBitmap(Machine& m) { return BitmapTable::Of(m).Need(m, m.NeedNumber()); }

// A position read from the script, as a screen-buffer position.
struct ScreenPoint {
  int x;
  int y;
};

ScreenPoint NeedScreenPoint(Machine& m) {
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  const Screen& screen = Screen::Of(m);
  return {AddClamped(x, screen.OriginX()), AddClamped(y, screen.OriginY())};
}

// Outside pixels of the screen read as 0.
void CmdBitmapFromScreen(Machine& m) {
  Screen::Of(m).NeedWindow(m);
  Bitmap& bitmap = NeedBitmap(m);
  const ScreenPoint at = NeedScreenPoint(m);
  GetScreenRect(m, bitmap.pixels, at.x, at.y);
}

void CmdBitmapToScreen(Machine& m) {
  Screen::Of(m).NeedWindow(m);
  const Bitmap& bitmap = NeedBitmap(m);
  const ScreenPoint at = NeedScreenPoint(m);
  PutBitmapOnScreen(m, bitmap.pixels, at.x, at.y);
}

void CmdBitmapToScreenTrans(Machine& m) {
  Screen::Of(m).NeedWindow(m);
  const Bitmap& bitmap = NeedBitmap(m);
  const ScreenPoint at = NeedScreenPoint(m);
  const auto key = static_cast<uint8_t>(m.NeedNumber());
  PutBitmapOnScreenTransparent(m, bitmap.pixels, at.x, at.y, key);
}

// The mask or second bitmap is read at the bitmap's positions: nothing unless it has the
// bitmap's exact size.
void CmdBitmapToScreenMask(Machine& m) {
  Screen::Of(m).NeedWindow(m);
  const Bitmap& bitmap = NeedBitmap(m);
  const Bitmap& mask = NeedBitmap(m);
  const ScreenPoint at = NeedScreenPoint(m);
  const auto key = static_cast<uint8_t>(m.NeedNumber());
  if (mask.width != bitmap.width || mask.height != bitmap.height) return;
  PutBitmapOnScreenMasked(m, bitmap.pixels, mask.pixels, at.x, at.y, key);
}

void CmdBitmapToScreenMerge(Machine& m) {
  Screen::Of(m).NeedWindow(m);
  const Bitmap& bitmap = NeedBitmap(m);
  const Bitmap& second = NeedBitmap(m);
  const ScreenPoint at = NeedScreenPoint(m);
  const auto key = static_cast<uint8_t>(m.NeedNumber());
  if (second.width != bitmap.width || second.height != bitmap.height) return;
  PutBitmapOnScreenMerged(m, bitmap.pixels, second.pixels, at.x, at.y, key);
}

void CmdBitmapGetPalette(Machine& m) {
  Bitmap& bitmap = NeedBitmap(m);
  const auto current = ScreenPalette::Of(m).Current();
  std::copy(current.begin(), current.end(), bitmap.NeedPalette().Bytes().begin());
}

// Only a palette that changes the current one counts as a palette change: one differing
// only in locked entries leaves everything as it was.
void CmdBitmapSetPalette(Machine& m) {
  const Bitmap& bitmap = NeedBitmap(m);
  if (!bitmap.palette) return;
  ScreenPalette& palette = ScreenPalette::Of(m);
  const auto current = palette.Current();
  const auto wanted = bitmap.palette->Bytes();
  if (std::equal(wanted.begin(), wanted.end(), current.begin())) return;
  const std::array<uint8_t, kPaletteBytes> before = [&] {
    std::array<uint8_t, kPaletteBytes> copy{};
    std::copy(current.begin(), current.end(), copy.begin());
    return copy;
  }();
  palette.Merge(wanted.data());
  if (std::equal(before.begin(), before.end(), current.begin())) return;
  palette.SetOnDisplay(m);
  palette.CountChange();
}

void CmdBitmapGetBrightestPaletteIndex(Machine& m) {
  VarName name;
  m.NeedName(name);
  const Bitmap& bitmap = NeedBitmap(m);
  m.VarSetNumber(name, bitmap.palette ? BrightestIndex(bitmap.palette->Bytes().data()) : 0);
}

void CmdBitmapGetDarkestPaletteIndex(Machine& m) {
  VarName name;
  m.NeedName(name);
  const Bitmap& bitmap = NeedBitmap(m);
  m.VarSetNumber(name, bitmap.palette ? DarkestIndex(bitmap.palette->Bytes().data()) : 0);
}

// One line per filled slot to the debug file, or without one to the screen's text output,
// each line followed by a line break of its own.
void CmdBitmapList(Machine& m) {
  Screen::Of(m).NeedWindow(m);
  if (m.Debugging()) m.Trace("\r\n");
  BitmapTable& table = BitmapTable::Of(m);
  for (int slot = 0; slot < kBitmapSlots; ++slot) {
    const Bitmap* bitmap = table.AtSlot(slot);
    if (bitmap == nullptr) continue;
    std::string line = "Number: " + std::to_string(kFirstBitmapNumber + slot) + "  Width: " +
                       std::to_string(bitmap->width) + "  Height: " + std::to_string(bitmap->height);
    if (m.Debugging()) {
      line += "\r\n";
      m.Trace(line);
      m.FlushTrace(true);
    } else {
      TextState& text = TextState::Of(m);
      text.TextOut(m, line);
      text.TextOut(m, "\n");
    }
  }
}

constexpr std::array kRows = {
    CommandRow{"BITMAPFROMSCREEN", CmdBitmapFromScreen},
    CommandRow{"BITMAPGETBRIGHTESTPALETTEINDEX", CmdBitmapGetBrightestPaletteIndex},
    CommandRow{"BITMAPGETDARKESTPALETTEINDEX", CmdBitmapGetDarkestPaletteIndex},
    CommandRow{"BITMAPGETPALETTE", CmdBitmapGetPalette},
    CommandRow{"BITMAPLIST", CmdBitmapList},
    CommandRow{"BITMAPSETPALETTE", CmdBitmapSetPalette},
    CommandRow{"BITMAPTOSCREEN", CmdBitmapToScreen},
    CommandRow{"BITMAPTOSCREENMASK", CmdBitmapToScreenMask},
    CommandRow{"BITMAPTOSCREENMERGE", CmdBitmapToScreenMerge},
    CommandRow{"BITMAPTOSCREENTRANS", CmdBitmapToScreenTrans},
};

}  // namespace

CommandRows BitmapScreenCommands() { return kRows; }

}  // namespace player
