#include "media/selective_dither.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {

// Whether the pixel at x of `row` lies in a low-contrast area that is not dark.
bool Dithers(const uint8_t* above, const uint8_t* row, const uint8_t* below, int x) {
  int spread = 0;
  bool bright = false;
  for (int c = 0; c < 3; ++c) {
    int low = 255;
    int high = 0;
    for (const uint8_t* line : {above, row, below}) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int v = line[4 * (x + dx) + c];
        low = std::min(low, v);
        high = std::max(high, v);
      }
    }
    if (high >= 32) bright = true;
    spread += high - low;
  }
  return bright && spread >= 5 && spread <= 15;
}

uint8_t DitherChannel(uint8_t c, int threshold) {
  const int base = c & ~15;
  const int v = threshold < (c & 15) ? base + 16 : base;
  return static_cast<uint8_t>(std::min(v, 255));
}

void CopyWithoutAlpha(const uint8_t* in, uint8_t* out, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    std::memcpy(out + 4 * x, in + 4 * x, 3);
    out[4 * x + 3] = 0;
  }
}

}  // namespace

void SelectiveDither(const WorkFrame& in, WorkFrame& out) {
  out.Resize(in.width, in.height);
  const int w = in.width;
  const int h = in.height;
  if (h == 0) return;
  CopyWithoutAlpha(in.Row(0), out.Row(0), w);
  if (h > 1) CopyWithoutAlpha(in.Row(h - 1), out.Row(h - 1), w);
  int counter = 56;
  for (int y = 1; y + 1 < h; ++y) {
    if (counter % 8 == 0) counter += 8;
    counter -= 1;
    const uint8_t* above = in.Row(y - 1);
    const uint8_t* row = in.Row(y);
    const uint8_t* below = in.Row(y + 1);
    uint8_t* dest = out.Row(y);
    CopyWithoutAlpha(row, dest, 1);
    if (w > 1) CopyWithoutAlpha(row + 4 * (w - 1), dest + 4 * (w - 1), 1);
    for (int x = 1; x + 1 < w; ++x) {
      if (counter < 8) counter += 64;
      counter -= 8;
      const uint8_t* pixel = row + 4 * x;
      uint8_t* to = dest + 4 * x;
      if (Dithers(above, row, below, x)) {
        const int threshold = kDitherThresholds[static_cast<size_t>(counter)];
        for (int c = 0; c < 3; ++c) to[c] = DitherChannel(pixel[c], threshold);
      } else {
        std::memcpy(to, pixel, 3);
      }
      to[3] = 0;
    }
  }
}

}  // namespace media
