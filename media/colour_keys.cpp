/*
 * Builds, once, a 64 x 64 table of squared differences of 6-bit values, and places the 20 system
 * colours at palette entries 0-9 and 246-255.
 */
#include "media/colour_keys.h"

namespace media {

namespace {

constexpr std::array<base::Rgb, 20> kSystemColours{{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

}  // namespace

std::span<const uint16_t, 4096> SquaredDifferences() {
  // A function-local static is built exactly once even when two threads ask at the same time.
  static const std::array<uint16_t, 4096> table = [] {
    std::array<uint16_t, 4096> t{};
    for (int i = 0; i < 4096; ++i) {
      // i / 64 is a and i % 64 is b: i = 193 is a = 3, b = 1, giving 4; the largest, 63 squared,
      // is 3969 and fits 16 bits.
      const int d = i / 64 - i % 64;
      t[static_cast<size_t>(i)] = static_cast<uint16_t>(d * d);
    }
    return t;
  }();
  return table;
}

std::span<const base::Rgb, 20> SystemColours() { return kSystemColours; }

base::Rgb SystemColourOf(uint32_t entry) {
  if (entry < 10) return kSystemColours[entry];
  // Entry 246 maps to index 10; any other entry outside both ranges gives a default Rgb.
  if (entry >= 246 && entry < 256) return kSystemColours[entry - 236];
  return {};
}

void WriteSystemColours(std::span<uint8_t, 768> palette) {
  for (uint32_t e = 0; e < 256; ++e) {
    // Entries 10 to 245 keep whatever the palette already held.
    if (e >= 10 && e < 246) continue;
    const base::Rgb c = SystemColourOf(e);
    palette[3 * e] = c.red;
    palette[3 * e + 1] = c.green;
    palette[3 * e + 2] = c.blue;
  }
}

}  // namespace media
