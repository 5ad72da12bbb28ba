/*
 * Each palette entry is ranked with one 32-bit key: a chosen component times 65536, plus the
 * component sum. The sum is at most 765, below 65536, so it only breaks ties of the first rank.
 */
#include "player/palette_index.h"

#include <algorithm>

namespace player {

namespace {

uint32_t Sum(const uint8_t* entry) { return uint32_t{entry[0]} + entry[1] + entry[2]; }

}  // namespace

int DarkestIndex(const uint8_t* palette768) {
  int best = 0;
  uint32_t bestKey = UINT32_MAX;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = palette768 + 3 * i;
    // Grey (200, 200, 200) gets the key 13107800 and counts as darker than red (255, 0, 0), whose
    // key is 16711935.
    const uint32_t key = uint32_t{std::max({entry[0], entry[1], entry[2]})} * 65536 + Sum(entry);
    if (key < bestKey) {
      bestKey = key;
      best = i;
    }
    if (key == 0) break;  // pure black: nothing can be darker
  }
  return best;
}

int BrightestIndex(const uint8_t* palette768) {
  int best = 0;
  uint32_t bestKey = 0;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = palette768 + 3 * i;
    const uint32_t key = uint32_t{std::min({entry[0], entry[1], entry[2]})} * 65536 + Sum(entry);
    if (key >= bestKey) {
      bestKey = key;
      best = i;
    }
  }
  return best;
}

}  // namespace player
