#pragma once
// The script's bitmaps: 128 numbered slots (9000 to 9127), each empty or holding one 8-bit
// picture with an optional palette of its own. BITMAPALLOC and the animation commands fill
// slots, BITMAPFREE empties them; mouse areas only read them. Bitmaps live until freed or until
// the machine ends; closing the window leaves them alone.
//
// A bitmap is owned by its slot and stays at one address while the slot holds it, so a
// command may keep a reference for as long as it runs.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "player/machine.h"
#include "vocabulary/palette.h"
#include "vocabulary/surface.h"

namespace player {

constexpr int kFirstBitmapNumber = 9000;
constexpr int kBitmapSlots = 128;

constexpr std::string_view kBadBitmap = "  Bad frame parameter:\r\n    ";

struct Bitmap {
  // width x height pixels, rows from the top, pitch = width; empty when a side is 0.
  base::Surface pixels;
  // The size asked for at creation (a side may be 0, then there are no pixels).
  int width = 0;
  int height = 0;
  // None until first used: 256 entries of red, green and blue, stored unchanged.
  std::unique_ptr<base::Palette> palette;

  bool HasPixels() const { return !pixels.Empty(); }
  // The palette, made black when the bitmap had none.
  base::Palette& NeedPalette();
};

// Sides a bitmap may have: 0 (no pixels) or a picture size the readers would accept, so a
// script asking for 100000 x 100000 is refused before any memory is touched.
bool BitmapSizeAllowed(int width, int height);

class BitmapTable : public FamilyState {
 public:
  static BitmapTable& Of(Machine& m);

  // The bitmap numbered `number`; null when the number is outside 9000-9127 or its slot is
  // empty.
  Bitmap* Find(int number);
  // The same, but a bad number stops the script with "Bad frame parameter".
  Bitmap& Need(Machine& m, int number);

  // A new bitmap in the lowest empty slot, its pixels 0. Its number; 0 when every slot is full
  // or a side is negative. The size must satisfy BitmapSizeAllowed (callers check first and
  // report their own error).
  int Allocate(int width, int height);
  // Empties the slot of `number`; false when there was no bitmap.
  bool Free(int number);

  // The bitmap of slot 0-127, or null (for listing in slot order).
  Bitmap* AtSlot(int slot);

 private:
  std::array<std::unique_ptr<Bitmap>, kBitmapSlots> slots_;
};

}  // namespace player
