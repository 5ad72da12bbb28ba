// The smoothing tables: the pruned nearest-colour search of the 8-bit table against a search of
// every entry, and the 16-bit averages.
#include "blit/colour_tables.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Entry i * 256 + j for i != j: of all indices in order of red (ties by index), the first at the
// smallest squared distance from the average colour.
std::vector<uint8_t> NearestEverywhere(const std::array<uint8_t, 768>& palette) {
  std::array<int, 256> order;
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return palette[3 * a] < palette[3 * b]; });
  std::vector<uint8_t> pairs(65536);
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; ++j) {
      if (i == j) {
        pairs[i * 256 + j] = static_cast<uint8_t>(i);
        continue;
      }
      int target[3];
      for (int k = 0; k < 3; ++k) target[k] = (palette[3 * i + k] + palette[3 * j + k]) >> 1;
      int best = -1, bestDistance = 0;
      for (int candidate : order) {
        int distance = 0;
        for (int k = 0; k < 3; ++k) distance += (target[k] - palette[3 * candidate + k]) * (target[k] - palette[3 * candidate + k]);
        if (best < 0 || distance < bestDistance) {
          best = candidate;
          bestDistance = distance;
        }
      }
      pairs[i * 256 + j] = static_cast<uint8_t>(best);
    }
  }
  return pairs;
}

TEST(SmoothingTable8, IsTheNearestColourOfEveryPair) {
  std::mt19937 random(11);
  struct Case {
    const char* name;
    int distinct;  // colours drawn at random, repeated over the palette (many ties)
  };
  for (const Case c : {Case{"random", 256}, Case{"sixteen colours", 16}, Case{"three colours", 3}, Case{"one colour", 1}}) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, 768> drawn;
    for (uint8_t& b : drawn) b = static_cast<uint8_t>(random());
    std::array<uint8_t, 768> palette;
    for (int i = 0; i < 256; ++i) {
      const int from = static_cast<int>(random() % static_cast<unsigned>(c.distinct));
      std::copy_n(&drawn[3 * from], 3, &palette[3 * i]);
    }
    std::vector<uint8_t> pairs(65536);
    blit::BuildSmoothingTable8(palette, std::span<uint8_t, 65536>(pairs.data(), 65536));
    ASSERT_EQ(pairs, NearestEverywhere(palette));
  }
  // A grey ramp: every average of two greys is a grey of the ramp (rounded down).
  std::array<uint8_t, 768> greys;
  for (int i = 0; i < 768; ++i) greys[i] = static_cast<uint8_t>(i / 3);
  std::vector<uint8_t> pairs(65536);
  blit::BuildSmoothingTable8(greys, std::span<uint8_t, 65536>(pairs.data(), 65536));
  EXPECT_EQ(pairs[10 * 256 + 13], 11);
  EXPECT_EQ(pairs[0 * 256 + 255], 127);
  EXPECT_EQ(pairs, NearestEverywhere(greys));
}

TEST(SmoothingTable16, AveragesWithTheLowBitCleared) {
  std::array<uint8_t, 768> palette{};
  const std::array<uint8_t, 3> white{255, 255, 255}, odd{9, 7, 3};
  std::copy(white.begin(), white.end(), &palette[3 * 1]);
  std::copy(odd.begin(), odd.end(), &palette[3 * 2]);
  std::vector<uint16_t> pairs(65536);
  blit::BuildSmoothingTable16(palette, blit::Layout16::Rgb565, std::span<uint16_t, 65536>(pairs.data(), 65536));
  EXPECT_EQ(pairs[0 * 256 + 1], 0x7BEF);  // 127, 127, 127
  EXPECT_EQ(pairs[1 * 256 + 0], 0x7BEF);
  EXPECT_EQ(pairs[1 * 256 + 1], 0xFFFF);
  EXPECT_EQ(pairs[2 * 256 + 1], 0x8410);  // (8 + 254) / 2 = 131, (6 + 254) / 2 = 130, (2 + 254) / 2 = 128
  blit::BuildSmoothingTable16(palette, blit::Layout16::Rgb555, std::span<uint16_t, 65536>(pairs.data(), 65536));
  EXPECT_EQ(pairs[0 * 256 + 1], 0x3DEF);
}

}  // namespace
