// convertrgbtopal: true colour reduced to a palette of its own through the best-palette
// reduction the frame input uses, each pixel mapped to the nearest colour of that palette.
#include <moxutil.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/best_palette.h"
#include "media/colour_keys.h"

namespace {

// Needs a non-null buffer, both sides at least 1, a non-negative pitch, and a pitch that holds one
// row. The product is taken in 64 bits so a large width cannot wrap. For example, width 100 at 3
// bytes a pixel needs a pitch of at least 300.
bool RowsFit(const void* pixels, int32_t pitch, int32_t width, int32_t height, size_t bytesPerPixel) {
  return pixels != nullptr && width >= 1 && height >= 1 && pitch >= 0 &&
         static_cast<uint64_t>(pitch) >= static_cast<uint64_t>(width) * bytesPerPixel;
}

// The pixel is read in blue, green, red byte order. The result is the squared distance, so no
// square root is taken. Each difference lies within ±255, so the sum is at most 3 × 255² = 195075
// and fits the int.
uint32_t Distance(const base::Rgb& a, const uint8_t* bgr) {
  const int r = int{a.red} - bgr[2], g = int{a.green} - bgr[1], b = int{a.blue} - bgr[0];
  return static_cast<uint32_t>(r * r + g * g + b * b);
}

}  // namespace

// Returns 0 and touches nothing when any argument is rejected, otherwise 1. Three passes run in
// order: count the colour keys over the whole picture, reduce that histogram to a palette, then
// write one palette index per pixel.
extern "C" int convertrgbtopal(int32_t colours, const uint8_t* source, int32_t sourcePitch, int32_t sourceBits,
                               int32_t width, int32_t height, uint8_t* destination, int32_t destinationPitch,
                               uint8_t* palette) {
  if (colours < 1 || colours > 256 || (sourceBits != 24 && sourceBits != 32) || palette == nullptr ||
      !RowsFit(source, sourcePitch, width, height, static_cast<size_t>(sourceBits) / 8) ||
      !RowsFit(destination, destinationPitch, width, height, 1)) {
    return 0;
  }
  // Three or four bytes a pixel. With 32 bits the fourth byte is stepped over and never read.
  const size_t step = static_cast<size_t>(sourceBits) / 8;
  std::vector<uint32_t> histogram(media::kColourKeys, 0);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = source + static_cast<ptrdiff_t>(y) * sourcePitch;
    for (int32_t x = 0; x < width; ++x, in += step) {
      uint32_t& count = histogram[media::ColourKey(in[2], in[1], in[0])];
      // Adds 1 only while the count is below UINT32_MAX, so a huge run of one colour stops there
      // instead of wrapping to zero.
      count += count != UINT32_MAX;
    }
  }
  const std::vector<base::Rgb> reduced = media::ReduceColours(histogram, colours);
  // `palette` holds 768 bytes, red, green, blue per entry. Entries past the reduced colours stay
  // black.
  std::fill_n(palette, 768, uint8_t{0});
  for (size_t i = 0; i < reduced.size(); ++i) {
    palette[3 * i] = reduced[i].red, palette[3 * i + 1] = reduced[i].green, palette[3 * i + 2] = reduced[i].blue;
  }
  // Nearest entry per colour key, found once.
  std::vector<int16_t> nearest(media::kColourKeys, -1);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = source + static_cast<ptrdiff_t>(y) * sourcePitch;
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationPitch;
    for (int32_t x = 0; x < width; ++x, in += step) {
      int16_t& entry = nearest[media::ColourKey(in[2], in[1], in[0])];
      // -1 marks a key not yet searched. Every later pixel with the same colour key reuses the
      // first pixel's answer, even if its exact colour differs.
      if (entry < 0) {
        entry = 0;
        for (size_t i = 1; i < reduced.size(); ++i) {
          // The comparison is strict, so on a tie the lower palette index wins.
          if (Distance(reduced[i], in) < Distance(reduced[static_cast<size_t>(entry)], in)) entry = static_cast<int16_t>(i);
        }
      }
      // One byte per pixel, as RowsFit checked with a byte size of 1.
      out[x] = static_cast<uint8_t>(entry);
    }
  }
  return 1;
}
