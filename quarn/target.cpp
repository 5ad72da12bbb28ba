// The decoding target and the changed rectangles handed to the caller after each frame.
#include <algorithm>
#include <cstring>

#include "quarn/anim_state.h"

namespace {

// Filling stops once this many rectangles are waiting, so the scan of the change map goes only as
// far as the caller consumes.
constexpr size_t kRectQueue = 4;

// True only for exact neighbours with a matching full edge: the same column span touching
// vertically, or the same row span touching horizontally.
bool SharesEdge(const base::Rect& a, const base::Rect& b) {
  if (a.x == b.x && a.width == b.width) return a.y + a.height == b.y || b.y + b.height == a.y;
  if (a.y == b.y && a.height == b.height) return a.x + a.width == b.x || b.x + b.width == a.x;
  return false;
}

// Aligns a finished rectangle (picture coordinates) and moves it into target coordinates.
base::Rect Finish(const QuarnAnim* anim, base::Rect r) {
  const QuarnState& s = *anim->state;
  const int32_t left = static_cast<int32_t>(anim->targetLeft);
  const int32_t targetX = r.x + left;
  // Moves the left edge down to a multiple of 8 target pixels, widening by the same amount, but
  // never to the left of the picture. For example, with left 3 and r.x 10, target x 13 becomes 8,
  // width grows by 5, and r.x is 5.
  const int32_t alignedX = targetX & ~7;
  if (alignedX > left) {
    r.width += targetX - alignedX;
    r.x = alignedX - left;
  }
  // The width is rounded up to a multiple of 8 only when the result still stays inside the
  // picture.
  const int32_t roundedW = (r.width + 7) & ~7;
  if (roundedW < static_cast<int32_t>(anim->width) - r.x) r.width = roundedW;
  // Under these open flags each picture row covers two target rows, so y and height are doubled.
  if (anim->openFlags & kQuarnOpenAsStored) {
    r.y *= 2;
    r.height *= 2;
  }
  (void)s;
  r.x += left;
  r.y += static_cast<int32_t>(anim->targetTop);
  return r;
}

// A new rectangle is merged into the first queued one it shares an edge with; otherwise it is
// queued after the others.
void Enqueue(QuarnState& s, const base::Rect& r) {
  for (base::Rect& q : s.rectQueue) {
    if (SharesEdge(q, r)) {
      q = base::Union(q, r);
      return;
    }
  }
  s.rectQueue.push_back(r);
}

// The next band of changed blocks: consecutive changed groups, cut at block-row ends.
bool NextBand(QuarnState& s, base::Rect* band) {
  const quarn::VideoTarget& t = s.target;
  const uint32_t total = t.BlockCount();
  uint32_t b = s.rectBlock;
  while (b < total && !t.changeMap[b / 16]) b = (b / 16 + 1) * 16;
  if (b >= total) {
    s.rectBlock = total;
    return false;
  }
  const uint32_t row = b / t.blocksPerRow;
  const uint32_t rowEnd = (row + 1) * t.blocksPerRow;
  uint32_t e = b;
  while (e < rowEnd && t.changeMap[e / 16]) e = std::min((e / 16 + 1) * 16, rowEnd);
  s.rectBlock = e;
  const uint32_t x = b - row * t.blocksPerRow;
  *band = {static_cast<int32_t>(x * 4), static_cast<int32_t>(row * 4), static_cast<int32_t>((e - b) * 4), 4};
  return true;
}

// Produces the next finished rectangle of the frame by the merging rule of `mode`.
bool NextRectangle(QuarnAnim* anim, uint32_t mode, base::Rect* out) {
  QuarnState& s = *anim->state;
  base::Rect current;
  if (!NextBand(s, &current)) return false;
  int64_t merged = current.Area();
  for (;;) {
    const uint32_t resume = s.rectBlock;
    base::Rect band;
    if (!NextBand(s, &band)) break;
    const base::Rect bound = base::Union(current, band);
    // A band joins while the bounding box is at most 1.25 times the area actually covered. Two
    // 160x4 bands in adjacent rows give 1280 against 1280 and merge; 16x4 bands far apart do not.
    // Mode 1 always merges.
    if (mode == 1 || bound.Area() * 4 <= (merged + band.Area()) * 5) {
      current = bound;
      merged += band.Area();
    } else {
      s.rectBlock = resume;  // this band starts the next rectangle
      break;
    }
  }
  *out = Finish(anim, current);
  return true;
}

}  // namespace

void QuarnSetTarget(QuarnAnim* anim, uint32_t left, uint32_t top, uint32_t pitch, uint32_t height,
                    void* pixels, uint32_t flags) {
  if (anim == nullptr || anim->state == nullptr) return;
  QuarnState& s = *anim->state;
  // A null buffer drops the target and its change map.
  if (pixels == nullptr) {
    s.hasTarget = false;
    s.target = quarn::VideoTarget{};
    return;
  }
  // Either of the top two flag bits selects 16-bit pixels; the 0x40000000 bit also chooses the 565
  // colour layout over 555.
  const bool sixteen = (flags & 0xC0000000u) != 0;
  const bool bottomUp = (flags & kQuarnTargetBottomUp) != 0;
  const bool interlaced = (anim->openFlags & kQuarnOpenAsStored) == kQuarnOpenInterlaced;
  const bool doubled = (anim->openFlags & kQuarnOpenAsStored) == kQuarnOpenDoubled;
  const uint32_t stored = s.storedHeight;
  const uint64_t bytesPerPixel = sixteen ? 2 : 1;

  anim->targetLeft = left;
  anim->targetTop = top;
  s.hasTarget = false;
  // The picture must fit the buffer described by pitch and height: columns beyond the pitch
  // would land in the next row, rows beyond the height outside the buffer. Block rows that
  // do not fit are left out; a picture wider than the buffer gets no target at all.
  if ((uint64_t{left} + anim->width / 4 * 4) * bytesPerPixel > pitch || top >= height) return;
  // Interlaced output writes every other row; doubled output spreads each block over 8 rows; plain
  // output uses 4 rows.
  const uint64_t rowSpacing = interlaced ? 2 : 1;
  const uint64_t lastRowInBlock = doubled ? 7 : 3 * rowSpacing;
  const uint64_t blockRowSpan = doubled ? 8 : 4 * rowSpacing;
  const uint64_t rowsAvailable = height - top;  // rows from the picture's first row onwards
  uint64_t blockRows = stored / 4;
  if (rowsAvailable <= lastRowInBlock) {
    blockRows = 0;
  } else {
    // Only whole block rows that fit are kept. For example, with plain output and 10 rows
    // available, (10-1-3)/4+1 gives 2 block rows, since a third would need rows 8 to 11.
    blockRows = std::min<uint64_t>(blockRows, (rowsAvailable - 1 - lastRowInBlock) / blockRowSpan + 1);
  }

  // Bottom-up buffers start at the highest row and step backwards through memory with a negative
  // stride.
  const uint64_t row = bottomUp ? height - 1 - top : top;
  quarn::VideoTarget& t = s.target;
  const uint64_t writtenRows = blockRows * blockRowSpan / rowSpacing;
  t.picture = base::Surface::View(static_cast<uint8_t*>(pixels) + row * pitch + bytesPerPixel * left,
                                  static_cast<int>(anim->width / 4 * 4 * bytesPerPixel),
                                  static_cast<int>(writtenRows),
                                  static_cast<ptrdiff_t>(pitch) * static_cast<ptrdiff_t>(rowSpacing) * (bottomUp ? -1 : 1));
  t.blocksPerRow = anim->width / 4;
  t.blockRows = static_cast<uint32_t>(blockRows);
  t.doubled = doubled;
  t.sixteenBit = sixteen;
  t.version = s.version;
  t.colours = s.colours.data();
  const size_t groups = t.GroupCount();
  // An existing change map is kept when it is already large enough.
  if (t.changeMap.size() < groups) t.changeMap.assign(groups, 0);
  const quarn::ColourLayout layout =
      (flags & 0x40000000u) ? quarn::ColourLayout::Rgb565 : quarn::ColourLayout::Rgb555;
  if (layout != s.layout) s.coloursStale = true;
  s.layout = layout;
  s.coloursStale = true;
  s.hasTarget = true;
  // Any rectangles from a previous target are discarded.
  s.rectsPending = false;
  s.rectsStarted = false;
  s.rectQueue.clear();
}

void QuarnSetTarget(QuarnAnim* anim, uint32_t left, uint32_t top, base::Surface& surface) {
  if (surface.Empty()) {
    QuarnSetTarget(anim, left, top, 0, 0, nullptr, 0);
    return;
  }
  // A negative pitch means bottom-up, and the lowest-addressed row is passed as the buffer start,
  // which the other overload expects for bottom-up buffers.
  const bool bottomUp = surface.Pitch() < 0;
  uint8_t* first = bottomUp ? surface.Row(surface.Height() - 1) : surface.Row(0);
  const ptrdiff_t pitch = bottomUp ? -surface.Pitch() : surface.Pitch();
  QuarnSetTarget(anim, left, top, static_cast<uint32_t>(pitch), static_cast<uint32_t>(surface.Height()), first,
                 bottomUp ? uint32_t{kQuarnTargetBottomUp} : 0u);
}

uint32_t QuarnNextRect(QuarnAnim* anim, uint32_t mode) {
  if (anim == nullptr || anim->state == nullptr) return 0;
  QuarnState& s = *anim->state;
  if (!s.hasTarget) return 0;
  // Mode 2 only hands out rectangles already queued and never starts a scan of a new frame.
  if (mode == 2) {
    if (s.rectsPending) return 0;
  } else {
    // The first call after a frame restarts the scan from block 0 with an empty queue.
    if (s.rectsPending) {
      s.rectsPending = false;
      s.rectsStarted = true;
      s.rectBlock = 0;
      s.rectQueue.clear();
      const auto& map = s.target.changeMap;
      const bool anyChanged = std::any_of(map.begin(), map.begin() + s.target.GroupCount(),
                                          [](uint8_t g) { return g != 0; });
      // With no changed block but a palette change, a zero-sized rectangle at the target origin is
      // reported instead.
      if (!anyChanged && s.paletteRect) {
        s.rectQueue.push_back({static_cast<int32_t>(anim->targetLeft), static_cast<int32_t>(anim->targetTop), 0, 0});
      }
    }
    // Rectangles are queued up to the limit, each one merged where it shares an edge.
    base::Rect r;
    while (s.rectsStarted && s.rectQueue.size() < kRectQueue && NextRectangle(anim, mode, &r)) Enqueue(s, r);
  }
  if (s.rectQueue.empty()) return 0;
  // Rectangles come out in the order they were queued; the caller reads the one taken from the
  // rect fields.
  const base::Rect r = s.rectQueue.front();
  s.rectQueue.erase(s.rectQueue.begin());
  anim->rectX = r.x;
  anim->rectY = r.y;
  anim->rectW = r.width;
  anim->rectH = r.height;
  return 1;
}

// One byte per group of 16 blocks, empty while there is no target.
std::span<const uint8_t> QuarnChangeMap(const QuarnAnim* anim) {
  if (anim == nullptr || anim->state == nullptr || !anim->state->hasTarget) return {};
  const quarn::VideoTarget& t = anim->state->target;
  return std::span<const uint8_t>(t.changeMap.data(), t.GroupCount());
}
