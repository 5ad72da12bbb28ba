// The BITMAP commands that stay off the screen: allocating and freeing the numbered bitmaps,
// drawing into them, copying between bitmaps, and their palette values. Those that meet the
// screen or its palette are in bitmap_screen_commands.cpp; BITMAPTEXT belongs to the text
// family and BITMAPFADEINPALETTE to the palette family.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "player/bitmaps.h"
#include "player/command_table.h"
#include "player/draw.h"
#include "player/machine.h"
#include "player/script_text.h"

namespace player {

namespace {

constexpr std::string_view kTooLarge = "  Bitmap too large in command:\r\n    ";

Bitmap& NeedBitmap(Machine& m) { return BitmapTable::Of(m).Need(m, m.NeedNumber()); }

uint8_t NeedColour(Machine& m) { return static_cast<uint8_t>(m.NeedNumber()); }

// The pixel BITMAPSETPIXEL and BITMAPGETPIXEL address: each coordinate is cut to the last
// column or row, compared unsigned, so a negative one addresses the last column or row.
uint8_t* ClampedPixel(Bitmap& bitmap, int x, int y) {
  if (!bitmap.HasPixels()) return nullptr;
  const uint32_t column = std::min(static_cast<uint32_t>(x), static_cast<uint32_t>(bitmap.pixels.Width() - 1));
  const uint32_t row = std::min(static_cast<uint32_t>(y), static_cast<uint32_t>(bitmap.pixels.Height() - 1));
  return bitmap.pixels.Row(static_cast<int>(row)) + column;
}

void CmdBitmapAlloc(Machine& m) {
  VarName name;
  m.NeedName(name);
  const int width = m.NeedNumber();
  const int height = m.NeedNumber();
  if (width >= 0 && height >= 0 && !BitmapSizeAllowed(width, height)) m.CommandError(kTooLarge);
  m.VarSetNumber(name, BitmapTable::Of(m).Allocate(width, height));
}

void CmdBitmapFree(Machine& m) {
  VarName name;
  m.NeedName(name);
  const int number = ScriptAtoi(m.VarGet(name.text));
  // A bitmap already freed (the variable emptied, or another one holding the same number)
  // is a bad number, never a second free.
  if (!BitmapTable::Of(m).Free(number)) m.CommandError(kBadBitmap);
  m.VarSet(name, {});
}

void CmdBitmapWidth(Machine& m) {
  VarName name;
  m.NeedName(name);
  m.VarSetNumber(name, NeedBitmap(m).width);
}

void CmdBitmapHeight(Machine& m) {
  VarName name;
  m.NeedName(name);
  m.VarSetNumber(name, NeedBitmap(m).height);
}

void CmdBitmapClear(Machine& m) {
  Bitmap& bitmap = NeedBitmap(m);
  const uint8_t colour = NeedColour(m);
  bitmap.pixels.Fill(bitmap.pixels.Bounds(), colour);
}

void CmdBitmapSetPixel(Machine& m) {
  Bitmap& bitmap = NeedBitmap(m);
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  const uint8_t colour = NeedColour(m);
  if (uint8_t* pixel = ClampedPixel(bitmap, x, y)) *pixel = colour;
}

void CmdBitmapGetPixel(Machine& m) {
  VarName name;
  m.NeedName(name);
  Bitmap& bitmap = NeedBitmap(m);
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  const uint8_t* pixel = ClampedPixel(bitmap, x, y);
  m.VarSetNumber(name, pixel != nullptr ? *pixel : 0);
}

void CmdBitmapLine(Machine& m) {
  Bitmap& bitmap = NeedBitmap(m);
  const int x1 = m.NeedNumber();
  const int y1 = m.NeedNumber();
  const int x2 = m.NeedNumber();
  const int y2 = m.NeedNumber();
  DrawLine(bitmap.pixels, x1, y1, x2, y2, NeedColour(m));
}

// Four lines through the corners (x, y) and (x + w, y + h): w + 1 columns, h + 1 rows.
void CmdBitmapBox(Machine& m) {
  Bitmap& bitmap = NeedBitmap(m);
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  const int w = m.NeedNumber();
  const int h = m.NeedNumber();
  const uint8_t colour = NeedColour(m);
  const int right = AddClamped(x, w);
  const int bottom = AddClamped(y, h);
  base::Surface& pixels = bitmap.pixels;
  DrawLine(pixels, x, y, right, y, colour);
  DrawLine(pixels, right, y, right, bottom, colour);
  DrawLine(pixels, right, bottom, x, bottom, colour);
  DrawLine(pixels, x, bottom, x, y, colour);
}

void CmdBitmapFilledBox(Machine& m) {
  Bitmap& bitmap = NeedBitmap(m);
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  const int w = m.NeedNumber();
  const int h = m.NeedNumber();
  bitmap.pixels.Fill({x, y, w, h}, NeedColour(m));
}

void CmdBitmapChangeColor(Machine& m) {
  Bitmap& bitmap = NeedBitmap(m);
  const uint8_t from = NeedColour(m);
  const uint8_t to = NeedColour(m);
  ReplaceColor(bitmap.pixels, from, to);
}

// ---- bitmap to bitmap ------------------------------------------------------------------------

enum class CopyKind { Plain, Transparent, Masked, Merged };

// The larger bitmap is the canvas and (x, y) a position in it. A destination at least as large
// as the source gets the whole source pasted at (x, y); a smaller one is filled from the source
// rectangle at (x, y). Negative positions (compared unsigned) copy nothing; the rectangle is
// cut at the canvas's right and bottom edges.
void CopyBitmap(Machine& m, CopyKind kind) {
  BitmapTable& table = BitmapTable::Of(m);
  Bitmap& target = table.Need(m, m.NeedNumber());
  Bitmap& source = table.Need(m, m.NeedNumber());
  Bitmap* extra = nullptr;
  if (kind == CopyKind::Masked || kind == CopyKind::Merged) extra = &table.Need(m, m.NeedNumber());
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  const uint8_t key = kind == CopyKind::Plain ? 0 : NeedColour(m);
  // The mask or second bitmap is read at the source's positions: it must have its exact size.
  if (extra != nullptr && (extra->width != source.width || extra->height != source.height)) return;
  if (!target.HasPixels() || !source.HasPixels()) return;

  const auto ux = static_cast<uint32_t>(x);
  const auto uy = static_cast<uint32_t>(y);
  base::Rect from;
  int toX = 0;
  int toY = 0;
  if (target.width >= source.width && target.height >= source.height) {
    if (ux >= static_cast<uint32_t>(target.width) || uy >= static_cast<uint32_t>(target.height)) return;
    from = {0, 0, std::min(source.width, target.width - x), std::min(source.height, target.height - y)};
    toX = x;
    toY = y;
  } else {
    if (ux >= static_cast<uint32_t>(source.width) || uy >= static_cast<uint32_t>(source.height)) return;
    from = {x, y, std::min({target.width, source.width, source.width - x}),
            std::min({target.height, source.height, source.height - y})};
  }
  switch (kind) {
    case CopyKind::Plain:
      CopyRect(target.pixels, toX, toY, source.pixels, from);
      break;
    case CopyKind::Transparent:
      CopyRectTransparent(target.pixels, toX, toY, source.pixels, from, key);
      break;
    case CopyKind::Masked:
      CopyRectMasked(target.pixels, toX, toY, source.pixels, from, extra->pixels, key);
      break;
    case CopyKind::Merged:
      CopyRectMerged(target.pixels, toX, toY, source.pixels, from, extra->pixels, key);
      break;
  }
}

void CmdBitmapToBitmap(Machine& m) { CopyBitmap(m, CopyKind::Plain); }
void CmdBitmapToBitmapTrans(Machine& m) { CopyBitmap(m, CopyKind::Transparent); }
void CmdBitmapToBitmapMask(Machine& m) { CopyBitmap(m, CopyKind::Masked); }
void CmdBitmapToBitmapMerge(Machine& m) { CopyBitmap(m, CopyKind::Merged); }

// ---- palettes --------------------------------------------------------------------------------

bool PaletteEntry(int index) { return index >= 0 && index < base::kPaletteEntries; }

void CmdBitmapPaletteToPalette(Machine& m) {
  BitmapTable& table = BitmapTable::Of(m);
  Bitmap& target = table.Need(m, m.NeedNumber());
  Bitmap& source = table.Need(m, m.NeedNumber());
  if (&target == &source) return;
  if (source.palette) {
    target.NeedPalette() = *source.palette;
  } else {
    target.palette.reset();
  }
}

// Entries outside 0-255 do not exist: reading one gives 0, writing one does nothing.
void CmdBitmapGetPaletteValue(Machine& m) {
  VarName name;
  m.NeedName(name);
  Bitmap& bitmap = NeedBitmap(m);
  const int index = m.NeedNumber();
  int32_t value = 0;
  if (bitmap.palette && PaletteEntry(index)) {
    const base::Rgb colour = (*bitmap.palette)[static_cast<size_t>(index)];
    value = colour.red + 256 * colour.green + 65536 * colour.blue;
  }
  m.VarSetNumber(name, value);
}

void CmdBitmapSetPaletteValue(Machine& m) {
  Bitmap& bitmap = NeedBitmap(m);
  const int index = m.NeedNumber();
  const auto value = static_cast<uint32_t>(m.NeedNumber());
  if (!PaletteEntry(index)) return;
  bitmap.NeedPalette().Set(static_cast<size_t>(index),
                           {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16)});
}

constexpr std::array kRows = {
    CommandRow{"BITMAPALLOC", CmdBitmapAlloc},
    CommandRow{"BITMAPBOX", CmdBitmapBox},
    CommandRow{"BITMAPCHANGECOLOR", CmdBitmapChangeColor},
    CommandRow{"BITMAPCLEAR", CmdBitmapClear},
    CommandRow{"BITMAPFILLEDBOX", CmdBitmapFilledBox},
    CommandRow{"BITMAPFREE", CmdBitmapFree},
    CommandRow{"BITMAPGETPALETTEVALUE", CmdBitmapGetPaletteValue},
    CommandRow{"BITMAPGETPIXEL", CmdBitmapGetPixel},
    CommandRow{"BITMAPHEIGHT", CmdBitmapHeight},
    CommandRow{"BITMAPLINE", CmdBitmapLine},
    CommandRow{"BITMAPPALETTETOPALETTE", CmdBitmapPaletteToPalette},
    CommandRow{"BITMAPSETPALETTEVALUE", CmdBitmapSetPaletteValue},
    CommandRow{"BITMAPSETPIXEL", CmdBitmapSetPixel},
    CommandRow{"BITMAPTOBITMAP", CmdBitmapToBitmap},
    CommandRow{"BITMAPTOBITMAPMASK", CmdBitmapToBitmapMask},
    CommandRow{"BITMAPTOBITMAPMERGE", CmdBitmapToBitmapMerge},
    CommandRow{"BITMAPTOBITMAPTRANS", CmdBitmapToBitmapTrans},
    CommandRow{"BITMAPWIDTH", CmdBitmapWidth},
};

}  // namespace

CommandRows BitmapCommands() { return kRows; }

}  // namespace player
