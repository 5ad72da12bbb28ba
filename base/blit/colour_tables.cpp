// The palette-dependent tables of the blitter.
#include "blit/colour_tables.h"

#include <algorithm>
#include <array>

namespace blit {

void BuildColourTable(std::span<const uint8_t, 768> palette, Layout16 layout, std::span<uint16_t, 256> colours) {
  for (size_t i = 0; i < 256; ++i) {
    colours[i] = Colour16(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], layout);
  }
}

void BuildSmoothingTable16(std::span<const uint8_t, 768> palette, Layout16 layout,
                           std::span<uint16_t, 65536> pairs) {
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t* a = &palette[3 * i];
    for (size_t j = 0; j < 256; ++j) {
      const uint8_t* b = &palette[3 * j];
      const auto mean = [](uint8_t x, uint8_t y) { return ((x & 0xFEu) + (y & 0xFEu)) / 2; };
      pairs[i * 256 + j] = Colour16(mean(a[0], b[0]), mean(a[1], b[1]), mean(a[2], b[2]), layout);
    }
  }
}

void BuildSmoothingTable8(std::span<const uint8_t, 768> palette, std::span<uint8_t, 65536> pairs) {
  // The candidates in order of red, ties by index (keys red x 256 + index). The walk stops at the
  // first candidate whose red alone is too far and not below the target's red: every later one
  // is further still.
  struct Candidate {
    int red, green, blue;
    uint8_t index;
  };
  std::array<Candidate, 256> sorted;
  for (int i = 0; i < 256; ++i) {
    sorted[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], static_cast<uint8_t>(i)};
  }
  std::sort(sorted.begin(), sorted.end(), [](const Candidate& a, const Candidate& b) {
    return a.red * 256 + a.index < b.red * 256 + b.index;
  });

  for (int i = 0; i < 256; ++i) {
    pairs[i * 256 + i] = static_cast<uint8_t>(i);
    const uint8_t* a = &palette[3 * i];
    for (int j = i + 1; j < 256; ++j) {
      const uint8_t* b = &palette[3 * j];
      const int red = (a[0] + b[0]) >> 1;
      const int green = (a[1] + b[1]) >> 1;
      const int blue = (a[2] + b[2]) >> 1;
      int best = 0x40000;
      uint8_t nearest = 0;
      for (const Candidate& k : sorted) {
        const int redDistance = (red - k.red) * (red - k.red);
        if (redDistance < best) {
          const int distance = redDistance + (green - k.green) * (green - k.green) + (blue - k.blue) * (blue - k.blue);
          if (distance < best) {
            best = distance;
            nearest = k.index;
          }
        } else if (k.red >= red) {
          break;
        }
      }
      pairs[i * 256 + j] = nearest;
      pairs[j * 256 + i] = nearest;
    }
  }
}

}  // namespace blit
