#include "media/selective_dither.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace media {

namespace {

void CopyWithoutAlpha(const uint8_t* in, uint8_t* out, int pixels) {
  for (int x = 0; x < pixels; ++x) {
    std::memcpy(out + 4 * x, in + 4 * x, 3);
    out[4 * x + 3] = 0;
  }
}

// One row's work, in passes over bytes or whole pixels that the compiler vectorises: the
// scalar form (27 comparisons per channel and a branch per pixel) cost several milliseconds
// a frame.
struct RowWork {
  std::vector<uint8_t> columnLow, columnHigh, low, high, threshold;
  std::vector<uint32_t> keep;  // per pixel: all ones where it is dithered, else 0

  explicit RowWork(size_t bytes)
      : columnLow(bytes), columnHigh(bytes), low(bytes), high(bytes), threshold(bytes), keep(bytes / 4) {}

  // Per byte: the lowest and highest value of the 3 x 3 pixels around it, down the three rows
  // first, then across three pixels.
  void Ranges(const uint8_t* above, const uint8_t* row, const uint8_t* below) {
    const size_t bytes = low.size();
    for (size_t i = 0; i < bytes; ++i) {
      columnLow[i] = std::min({above[i], row[i], below[i]});
      columnHigh[i] = std::max({above[i], row[i], below[i]});
    }
    for (size_t i = 4; i + 4 < bytes; ++i) {
      low[i] = std::min({columnLow[i - 4], columnLow[i], columnLow[i + 4]});
      high[i] = std::max({columnHigh[i - 4], columnHigh[i], columnHigh[i + 4]});
    }
  }

  // Which inner pixels are dithered: a low-contrast area (the channels' ranges add up to 5-15)
  // that is not dark (some channel reaches 32).
  void Choose() {
    const size_t pixels = keep.size();
    for (size_t x = 1; x + 1 < pixels; ++x) {
      uint32_t top = 0;
      uint32_t bottom = 0;
      std::memcpy(&top, &high[4 * x], 4);
      std::memcpy(&bottom, &low[4 * x], 4);
      const uint32_t range = top - bottom;  // no byte borrows: each high byte >= its low byte
      const uint32_t spread = (range & 0xFF) + (range >> 8 & 0xFF) + (range >> 16 & 0xFF);
      const bool bright = (top & 0x00E0E0E0u) != 0;
      keep[x] = bright && spread >= 5 && spread <= 15 ? 0xFFFFFFFFu : 0u;
    }
  }

  // The counter steps down by 8 (modulo 64) from pixel to pixel, so a row's thresholds repeat
  // every 8 pixels; each pixel's bytes get its threshold.
  void Thresholds(int counter) {
    uint8_t period[32];
    for (size_t x = 0; x < 8; ++x) {
      std::memset(&period[4 * x], kDitherThresholds[static_cast<size_t>((counter - 8 * static_cast<int>(x)) & 63)], 4);
    }
    for (size_t i = 0; i < threshold.size(); i += sizeof period) {
      std::memcpy(&threshold[i], period, std::min(sizeof period, threshold.size() - i));
    }
  }

  // The inner pixels: each channel of a dithered pixel goes up to the next multiple of 16 when
  // its threshold is below the value's low four bits (at most 255), else down to the multiple.
  void Write(const uint8_t* row, uint8_t* dest) const {
    const size_t bytes = low.size();
    const auto* mask = reinterpret_cast<const uint8_t*>(keep.data());
    for (size_t i = 4; i + 4 < bytes; ++i) {
      const uint8_t v = row[i];
      const uint8_t down = v & 0xF0;
      const auto up = static_cast<uint8_t>(down + ((v & 15) > threshold[i] ? 16 : 0));
      const uint8_t dithered = up < down ? 0xFF : up;
      dest[i] = static_cast<uint8_t>((dithered & mask[i]) | (v & ~mask[i]));
    }
    for (size_t i = 7; i + 4 < bytes; i += 4) dest[i] = 0;
  }
};

}  // namespace

void SelectiveDither(const PixelRows& in, WorkFrame& out) {
  out.Resize(in.width, in.height);
  const int w = in.width;
  const int h = in.height;
  if (h == 0) return;
  CopyWithoutAlpha(in.Row(0), out.Row(0), w);
  if (h > 1) CopyWithoutAlpha(in.Row(h - 1), out.Row(h - 1), w);
  RowWork work(static_cast<size_t>(w) * 4);
  int counter = 56;
  for (int y = 1; y + 1 < h; ++y) {
    if (counter % 8 == 0) counter += 8;
    counter -= 1;
    const uint8_t* row = in.Row(y);
    uint8_t* dest = out.Row(y);
    CopyWithoutAlpha(row, dest, 1);
    if (w > 1) CopyWithoutAlpha(row + 4 * (w - 1), dest + 4 * (w - 1), 1);
    if (w > 2) {
      work.Ranges(in.Row(y - 1), row, in.Row(y + 1));
      work.Choose();
      work.Thresholds(counter);
      work.Write(row, dest);
    }
    counter = (counter - 8 * std::max(w - 2, 0)) & 63;
  }
}

void SelectiveDither(const WorkFrame& in, WorkFrame& out) {
  SelectiveDither(PixelRows{in.pixels.data(), in.width, in.height, in.Pitch()}, out);
}

}  // namespace media
