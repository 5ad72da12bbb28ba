#include "player/draw.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace player {

namespace {

// Where a clipped copy lands: `size` pixels from (sourceX, sourceY) to (targetX, targetY).
struct Placement {
  int sourceX = 0;
  int sourceY = 0;
  int targetX = 0;
  int targetY = 0;
  int width = 0;
  int height = 0;
};

// `from` clipped to the source (and to `extra`, read at the source positions), then the placed
// rectangle clipped to the target. Computed in 64 bits, so any int input clips.
std::optional<Placement> Place(const base::Surface& target, int x, int y, const base::Surface& source,
                               base::Rect from, const base::Surface* extra) {
  if (target.Empty() || source.Empty()) return std::nullopt;
  base::Rect clipped = base::Intersect(from, source.Bounds());
  if (extra != nullptr) clipped = base::Intersect(clipped, extra->Bounds());
  if (clipped.Empty()) return std::nullopt;
  const int64_t shiftX = int64_t{x} - from.x;
  const int64_t shiftY = int64_t{y} - from.y;
  const int64_t left = std::max<int64_t>(clipped.x + shiftX, 0);
  const int64_t top = std::max<int64_t>(clipped.y + shiftY, 0);
  const int64_t right = std::min<int64_t>(clipped.Right() + shiftX, target.Width());
  const int64_t bottom = std::min<int64_t>(clipped.Bottom() + shiftY, target.Height());
  if (right <= left || bottom <= top) return std::nullopt;
  return Placement{static_cast<int>(left - shiftX), static_cast<int>(top - shiftY), static_cast<int>(left),
                   static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// The addresses a surface's pixels span.
std::pair<uintptr_t, uintptr_t> Extent(const base::Surface& surface) {
  const auto first = reinterpret_cast<uintptr_t>(surface.Row(0));
  const auto last = reinterpret_cast<uintptr_t>(surface.Row(surface.Height() - 1));
  return {std::min(first, last), std::max(first, last) + static_cast<uintptr_t>(surface.Width())};
}

bool Overlap(const base::Surface& a, const base::Surface& b) {
  const auto [aLow, aHigh] = Extent(a);
  const auto [bLow, bHigh] = Extent(b);
  return aLow < bHigh && bLow < aHigh;
}

using RowCopy = void (*)(uint8_t* target, const uint8_t* source, const uint8_t* extra, size_t count, uint8_t key);

// The rows never share memory with the target (KeyedCopy reads overlapping sources from
// copies), and every pixel is loaded whichever way the choice goes, which lets the compiler
// turn each loop into whole-vector selects.
void TransparentRow(uint8_t* __restrict target, const uint8_t* __restrict source, const uint8_t*, size_t count,
                    uint8_t key) {
  for (size_t i = 0; i < count; ++i) target[i] = source[i] == key ? target[i] : source[i];
}

void MaskedRow(uint8_t* __restrict target, const uint8_t* __restrict source, const uint8_t* __restrict mask,
               size_t count, uint8_t key) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t pixel = source[i];
    const uint8_t kept = target[i];
    target[i] = mask[i] != key ? pixel : kept;
  }
}

void MergedRow(uint8_t* __restrict target, const uint8_t* __restrict source, const uint8_t* __restrict second,
               size_t count, uint8_t key) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t pixel = source[i];
    const uint8_t behind = second[i];
    target[i] = pixel == key ? behind : pixel;
  }
}

// A keyed copy row by row. When the target shares memory with a source, the sources are read
// from copies first, so the result is that of copying from an untouched picture.
void KeyedCopy(base::Surface& target, int x, int y, const base::Surface& source, base::Rect from,
               const base::Surface* extra, uint8_t key, RowCopy row) {
  const std::optional<Placement> place = Place(target, x, y, source, from, extra);
  if (!place) return;
  const base::Rect read{place->sourceX, place->sourceY, place->width, place->height};
  base::Surface sourceCopy;
  base::Surface extraCopy;
  const base::Surface* from1 = &source;
  const base::Surface* from2 = extra;
  base::Rect read1 = read;
  base::Rect read2 = read;
  if (Overlap(target, source)) {
    sourceCopy = base::Surface(read.width, read.height);
    sourceCopy.Copy(source, read, 0, 0);
    from1 = &sourceCopy;
    read1 = {0, 0, read.width, read.height};
  }
  if (extra != nullptr && Overlap(target, *extra)) {
    extraCopy = base::Surface(read.width, read.height);
    extraCopy.Copy(*extra, read, 0, 0);
    from2 = &extraCopy;
    read2 = {0, 0, read.width, read.height};
  }
  const auto count = static_cast<size_t>(place->width);
  for (int r = 0; r < place->height; ++r) {
    const uint8_t* second = from2 != nullptr ? from2->Row(read2.y + r) + read2.x : nullptr;
    row(target.Row(place->targetY + r) + place->targetX, from1->Row(read1.y + r) + read1.x, second, count, key);
  }
}

}  // namespace

void DrawLine(base::Surface& target, int x1, int y1, int x2, int y2, uint8_t colour) {
  // The surface walks from its first point with the same rounding along the longer axis; only
  // the direction matters, so the line always starts at its upper end.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  target.Line(x1, y1, x2, y2, colour);
}

void CopyRect(base::Surface& target, int x, int y, const base::Surface& source, base::Rect from) {
  target.Copy(source, from, x, y);
}

void CopyRectTransparent(base::Surface& target, int x, int y, const base::Surface& source, base::Rect from,
                         uint8_t key) {
  KeyedCopy(target, x, y, source, from, nullptr, key, TransparentRow);
}

void CopyRectMasked(base::Surface& target, int x, int y, const base::Surface& source, base::Rect from,
                    const base::Surface& mask, uint8_t key) {
  if (mask.Empty()) return;
  KeyedCopy(target, x, y, source, from, &mask, key, MaskedRow);
}

void CopyRectMerged(base::Surface& target, int x, int y, const base::Surface& source, base::Rect from,
                    const base::Surface& second, uint8_t key) {
  if (second.Empty()) return;
  KeyedCopy(target, x, y, source, from, &second, key, MergedRow);
}

void ReplaceColor(base::Surface& target, uint8_t from, uint8_t to) {
  for (int y = 0; y < target.Height(); ++y) {
    uint8_t* row = target.Row(y);
    std::replace(row, row + target.Width(), from, to);
  }
}

}  // namespace player
