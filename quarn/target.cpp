// The decoding target and the changed rectangles handed to the caller after each frame.
#include <algorithm>
#include <cstring>

#include "quarn/anim_state.h"

namespace {

constexpr size_t kRectQueue = 4;

bool SharesEdge(const QuarnRect& a, const QuarnRect& b) {
  if (a.x == b.x && a.w == b.w) return a.y + a.h == b.y || b.y + b.h == a.y;
  if (a.y == b.y && a.h == b.h) return a.x + a.w == b.x || b.x + b.w == a.x;
  return false;
}

QuarnRect Union(const QuarnRect& a, const QuarnRect& b) {
  const int32_t x0 = std::min(a.x, b.x);
  const int32_t y0 = std::min(a.y, b.y);
  const int32_t x1 = std::max(a.x + a.w, b.x + b.w);
  const int32_t y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

int64_t Area(const QuarnRect& r) { return int64_t{r.w} * r.h; }

// Aligns a finished rectangle (picture coordinates) and moves it into target coordinates.
QuarnRect Finish(const QuarnAnim* anim, QuarnRect r) {
  const QuarnState& s = *anim->state;
  const int32_t left = static_cast<int32_t>(anim->targetLeft);
  const int32_t targetX = r.x + left;
  const int32_t alignedX = targetX & ~7;
  if (alignedX > left) {
    r.w += targetX - alignedX;
    r.x = alignedX - left;
  }
  const int32_t roundedW = (r.w + 7) & ~7;
  if (roundedW < static_cast<int32_t>(anim->width) - r.x) r.w = roundedW;
  if (anim->openFlags & kQuarnOpenAsStored) {
    r.y *= 2;
    r.h *= 2;
  }
  (void)s;
  r.x += left;
  r.y += static_cast<int32_t>(anim->targetTop);
  return r;
}

void Enqueue(QuarnState& s, const QuarnRect& r) {
  for (QuarnRect& q : s.rectQueue) {
    if (SharesEdge(q, r)) {
      q = Union(q, r);
      return;
    }
  }
  s.rectQueue.push_back(r);
}

// The next band of changed blocks: consecutive changed groups, cut at block-row ends.
bool NextBand(QuarnState& s, QuarnRect* band) {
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
bool NextRectangle(QuarnAnim* anim, uint32_t mode, QuarnRect* out) {
  QuarnState& s = *anim->state;
  QuarnRect current;
  if (!NextBand(s, &current)) return false;
  int64_t merged = Area(current);
  for (;;) {
    const uint32_t resume = s.rectBlock;
    QuarnRect band;
    if (!NextBand(s, &band)) break;
    const QuarnRect bound = Union(current, band);
    if (mode == 1 || Area(bound) * 4 <= (merged + Area(band)) * 5) {
      current = bound;
      merged += Area(band);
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
  if (pixels == nullptr) {
    s.hasTarget = false;
    s.target = quarn::VideoTarget{};
    return;
  }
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
  const uint64_t rowSpacing = interlaced ? 2 : 1;
  const uint64_t lastRowInBlock = doubled ? 7 : 3 * rowSpacing;
  const uint64_t blockRowSpan = doubled ? 8 : 4 * rowSpacing;
  const uint64_t rowsAvailable = height - top;  // rows from the picture's first row onwards
  uint64_t blockRows = stored / 4;
  if (rowsAvailable <= lastRowInBlock) {
    blockRows = 0;
  } else {
    blockRows = std::min<uint64_t>(blockRows, (rowsAvailable - 1 - lastRowInBlock) / blockRowSpan + 1);
  }

  const uint64_t row = bottomUp ? height - 1 - top : top;
  quarn::VideoTarget& t = s.target;
  t.origin = static_cast<uint8_t*>(pixels) + row * pitch + bytesPerPixel * left;
  t.rowStep = static_cast<ptrdiff_t>(pitch) * static_cast<ptrdiff_t>(rowSpacing) * (bottomUp ? -1 : 1);
  t.blocksPerRow = anim->width / 4;
  t.blockRows = static_cast<uint32_t>(blockRows);
  t.doubled = doubled;
  t.sixteenBit = sixteen;
  t.version = s.version;
  t.colours = s.colours.data();
  const size_t groups = t.GroupCount();
  if (t.changeMap.size() < groups) t.changeMap.assign(groups, 0);
  const quarn::ColourLayout layout =
      (flags & 0x40000000u) ? quarn::ColourLayout::Rgb565 : quarn::ColourLayout::Rgb555;
  if (layout != s.layout) s.coloursStale = true;
  s.layout = layout;
  s.coloursStale = true;
  s.hasTarget = true;
  s.rectsPending = false;
  s.rectsStarted = false;
  s.rectQueue.clear();
}

uint32_t QuarnNextRect(QuarnAnim* anim, uint32_t mode) {
  if (anim == nullptr || anim->state == nullptr) return 0;
  QuarnState& s = *anim->state;
  if (!s.hasTarget) return 0;
  if (mode == 2) {
    if (s.rectsPending) return 0;
  } else {
    if (s.rectsPending) {
      s.rectsPending = false;
      s.rectsStarted = true;
      s.rectBlock = 0;
      s.rectQueue.clear();
      const auto& map = s.target.changeMap;
      const bool anyChanged = std::any_of(map.begin(), map.begin() + s.target.GroupCount(),
                                          [](uint8_t g) { return g != 0; });
      if (!anyChanged && s.paletteRect) {
        s.rectQueue.push_back({static_cast<int32_t>(anim->targetLeft), static_cast<int32_t>(anim->targetTop), 0, 0});
      }
    }
    QuarnRect r;
    while (s.rectsStarted && s.rectQueue.size() < kRectQueue && NextRectangle(anim, mode, &r)) Enqueue(s, r);
  }
  if (s.rectQueue.empty()) return 0;
  const QuarnRect r = s.rectQueue.front();
  s.rectQueue.erase(s.rectQueue.begin());
  anim->rectX = r.x;
  anim->rectY = r.y;
  anim->rectW = r.w;
  anim->rectH = r.h;
  return 1;
}

std::span<const uint8_t> QuarnChangeMap(const QuarnAnim* anim) {
  if (anim == nullptr || anim->state == nullptr || !anim->state->hasTarget) return {};
  const quarn::VideoTarget& t = anim->state->target;
  return std::span<const uint8_t>(t.changeMap.data(), t.GroupCount());
}
