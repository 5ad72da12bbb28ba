/*
 * Keeps the numbered bitmap slots. A number maps to its slot by subtracting 9000, Allocate fills
 * the lowest empty slot, and Free empties one. Find, Need and AtSlot only read the slots.
 */
#include "player/bitmaps.h"

#include "vocabulary/size_limits.h"

namespace player {

base::Palette& Bitmap::NeedPalette() {
  if (!palette) palette = std::make_unique<base::Palette>();
  return *palette;
}

bool BitmapSizeAllowed(int width, int height) {
  if (width < 0 || height < 0) return false;
  // A zero side is allowed without the picture-size check, so that check only ever sees positive
  // sides.
  if (width == 0 || height == 0) return true;
  return base::PictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
}

BitmapTable& BitmapTable::Of(Machine& m) { return m.State<BitmapTable>(); }

Bitmap* BitmapTable::Find(int number) {
  // Widened to 64 bits so subtracting 9000 from a number near the int minimum cannot overflow;
  // 9005 gives slot 5.
  const int64_t slot = int64_t{number} - kFirstBitmapNumber;
  if (slot < 0 || slot >= kBitmapSlots) return nullptr;
  return slots_[static_cast<size_t>(slot)].get();
}

Bitmap& BitmapTable::Need(Machine& m, int number) {
  Bitmap* bitmap = Find(number);
  if (bitmap == nullptr) m.CommandError(kBadBitmap);
  return *bitmap;
}

int BitmapTable::Allocate(int width, int height) {
  // 0 can never be a bitmap number, since numbers start at 9000, so it signals refusal.
  if (!BitmapSizeAllowed(width, height)) return 0;
  for (size_t slot = 0; slot < slots_.size(); ++slot) {
    if (slots_[slot]) continue;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    // With a zero side, pixels stay empty while width and height keep the size asked for.
    if (width > 0 && height > 0) bitmap->pixels = base::Surface(width, height);
    slots_[slot] = std::move(bitmap);
    return kFirstBitmapNumber + static_cast<int>(slot);
  }
  return 0;
}

bool BitmapTable::Free(int number) {
  const int64_t slot = int64_t{number} - kFirstBitmapNumber;
  if (slot < 0 || slot >= kBitmapSlots || !slots_[static_cast<size_t>(slot)]) return false;
  slots_[static_cast<size_t>(slot)].reset();
  return true;
}

Bitmap* BitmapTable::AtSlot(int slot) {
  if (slot < 0 || slot >= kBitmapSlots) return nullptr;
  return slots_[static_cast<size_t>(slot)].get();
}

}  // namespace player
