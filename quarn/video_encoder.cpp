/*
 * Turns one picture of palette indices into the symbol words of a frame in two passes over its 4x4
 * blocks. The first pass copies each block, lets Classify choose skip, solid, two-colour or full
 * (ClassifyLossy may pick a cheaper, inexact type when quality is below 100), stores the choice in
 * blocks_ and writes what the decoder will then show back into `shown`. The second pass merges
 * neighbouring blocks into runs, splits each run into run-table entries with SplitRun and appends
 * each entry's type word followed by the data of its blocks. The palette distance table is kept
 * between calls and rebuilt only when the palette changes.
 */
#include "quarn/video_encoder.h"

#include <algorithm>
#include <cstring>

namespace quarn {

namespace {

// kRunEntries is the size of kRunLengths; kShortRuns is the index of its first long entry (128),
// which is also the count of the lengths 1 to 59.
constexpr uint32_t kRunEntries = 64;
constexpr uint32_t kShortRuns = 59;

// The solid colour travels in the type word, so solid blocks join a run only when their colours
// match as well as their types.
bool SameRun(const auto& a, const auto& b) {
  return a.type == b.type && (a.type != BlockType::Solid || a.colour == b.colour);
}

// Packs two neighbouring indices with the first in the low byte, which is where the decoder's
// PairRow puts the left pixel.
uint16_t PairOf(const uint8_t* px, int first) {
  return static_cast<uint16_t>(px[first] | px[first + 1] << 8);
}

}  // namespace

// At the picture's end, the first entry at least as long as the run ends it at once: 70 blocks
// give entry 59 (128). Otherwise entries are taken greedily: 70 gives 58 (59) then 10 (11), and
// 300 gives 60 (256) then 43 (44). A run longer than 2048 at the end falls through to the greedy
// step and tries again with what is left.
void SplitRun(uint32_t length, bool endsPicture, std::vector<uint8_t>& indices) {
  while (length > 0) {
    if (endsPicture) {
      for (uint32_t i = 0; i < kRunEntries; ++i) {
        if (kRunLengths[i] >= length) {
          indices.push_back(static_cast<uint8_t>(i));
          return;
        }
      }
    }
    // The longest entry that fits: entries 0 to 58 are the lengths 1 to 59.
    uint32_t index = kRunEntries - 1;
    if (length < kRunLengths[kShortRuns]) {
      index = std::min(length, kShortRuns) - 1;
    } else {
      while (kRunLengths[index] > length) --index;
    }
    indices.push_back(static_cast<uint8_t>(index));
    length -= kRunLengths[index];
  }
}

// The threshold is per block, 16 pixels times (100 - quality)^2: quality 90 gives 16 * 100 = 1600,
// and 100 gives 0. Out-of-range quality is clamped first.
VideoEncoder::VideoEncoder(const VideoCoding& coding) : coding_(coding) {
  const int loss = 100 - std::clamp(coding.quality, 0, 100);
  threshold_ = 16u * static_cast<uint32_t>(loss * loss);
  blocks_.resize(coding.BlockCount());
}

// Entry a * 256 + b is the squared RGB distance between palette entries a and b, three bytes per
// entry. The table is symmetric and 0 on its diagonal.
void VideoEncoder::UpdateDistances(const base::Palette& palette) {
  if (haveDistances_ && palette == distancePalette_) return;
  distancePalette_ = palette;
  distance_.resize(256 * 256);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      uint32_t d = 0;
      for (int c = 0; c < 3; ++c) {
        const int diff = int{palette.Bytes()[static_cast<size_t>(3 * a + c)]} - int{palette.Bytes()[static_cast<size_t>(3 * b + c)]};
        d += static_cast<uint32_t>(diff * diff);
      }
      distance_[a * 256 + b] = d;
    }
  }
  haveDistances_ = true;
}

void VideoEncoder::Classify(const uint8_t* px, const uint8_t* shown, bool shownValid, bool lossy, Block& block) {
  // An exact skip needs a valid shown picture; without one every block is coded.
  if (shownValid && std::memcmp(px, shown, 16) == 0) {
    block.type = BlockType::Skip;
    return;
  }
  const uint8_t c0 = px[0];
  int second = -1;
  bool two = true;
  // Looks for a second distinct colour and stops as soon as a third one appears.
  for (int i = 1; i < 16; ++i) {
    if (px[i] == c0) continue;
    if (second < 0) {
      second = px[i];
    } else if (px[i] != second) {
      two = false;
      break;
    }
  }
  if (second < 0) {
    block.type = BlockType::Solid;
    block.colour = c0;
    // Even an exact solid block can become a skip in lossy mode when the shown block is close
    // enough.
    if (lossy && shownValid) ClassifyLossy(px, shown, shownValid, block);
    return;
  }
  if (lossy) {
    // Full is set first so that ClassifyLossy does not take its early return for solid blocks; it
    // stays Full when no cheaper approximation was found.
    block.type = BlockType::Full;
    ClassifyLossy(px, shown, shownValid, block);
    if (block.type != BlockType::Full) return;
  }
  if (two) {
    // Pixels 5 and 9 give low 5, high 9, pair 0x0905, with pattern bits set where the pixel is 9:
    // the decoder takes the low byte as background.
    const uint8_t low = std::min<uint8_t>(c0, static_cast<uint8_t>(second));
    const uint8_t high = std::max<uint8_t>(c0, static_cast<uint8_t>(second));
    uint16_t pattern = 0;
    for (int i = 0; i < 16; ++i) {
      if (px[i] == high) pattern = static_cast<uint16_t>(pattern | 1u << i);
    }
    block.type = BlockType::TwoColour;
    block.pair = static_cast<uint16_t>(high << 8 | low);
    block.pattern = pattern;
    return;
  }
  block.type = BlockType::Full;
  std::memcpy(block.pixels, px, 16);
}

// Cheapest acceptable approximation: skip, then solid, then two colours; an exact solid or
// two-colour block found by the caller is kept unless skipping is within the threshold.
void VideoEncoder::ClassifyLossy(const uint8_t* px, const uint8_t* shown, bool shownValid, Block& block) const {
  const uint32_t* d = distance_.data();
  if (shownValid) {
    uint32_t error = 0;
    // Summing stops once the threshold is passed, as the skip is already lost.
    for (int i = 0; i < 16 && error <= threshold_; ++i) error += d[px[i] * 256 + shown[i]];
    if (error <= threshold_) {
      block.type = BlockType::Skip;
      return;
    }
  }
  // A block that is exactly one colour needs no approximation beyond the skip test.
  if (block.type == BlockType::Solid) return;  // exact already

  uint8_t colours[16];
  int count = 0;
  for (int i = 0; i < 16; ++i) {
    if (std::find(colours, colours + count, px[i]) == colours + count) colours[count++] = px[i];
  }
  uint32_t bestSolid = UINT32_MAX;
  uint8_t solid = 0;
  // Only colours that occur in the block are tried as the solid colour; on equal errors the first
  // one found is kept.
  for (int k = 0; k < count; ++k) {
    uint32_t error = 0;
    for (int i = 0; i < 16; ++i) error += d[colours[k] * 256 + px[i]];
    if (error < bestSolid) {
      bestSolid = error;
      solid = colours[k];
    }
  }
  if (bestSolid <= threshold_) {
    block.type = BlockType::Solid;
    block.colour = solid;
    return;
  }
  if (count == 2) {
    // With exactly two colours the exact two-colour coding costs the same as any approximation, so
    // the caller codes it exactly.
    block.type = BlockType::Full;  // exact two-colour coding follows in the caller
    return;
  }
  uint32_t bestPair = UINT32_MAX;
  uint8_t low = 0;
  uint8_t high = 0;
  for (int a = 0; a < count; ++a) {
    for (int b = a + 1; b < count; ++b) {
      uint32_t error = 0;
      // Each pixel takes whichever of the two colours is nearer; a pair is abandoned once its
      // error reaches the best so far.
      for (int i = 0; i < 16 && error < bestPair; ++i) {
        error += std::min(d[colours[a] * 256 + px[i]], d[colours[b] * 256 + px[i]]);
      }
      if (error < bestPair) {
        bestPair = error;
        low = std::min(colours[a], colours[b]);
        high = std::max(colours[a], colours[b]);
      }
    }
  }
  if (bestPair <= threshold_) {
    uint16_t pattern = 0;
    for (int i = 0; i < 16; ++i) {
      // A pixel goes to the high colour only when strictly nearer to it; ties go to low.
      if (d[high * 256 + px[i]] < d[low * 256 + px[i]]) pattern = static_cast<uint16_t>(pattern | 1u << i);
    }
    block.type = BlockType::TwoColour;
    block.pair = static_cast<uint16_t>(high << 8 | low);
    block.pattern = pattern;
    return;
  }
  // With three or more colours and no approximation within the threshold, the caller copies the
  // pixels as a full block.
  block.type = BlockType::Full;
}

void VideoEncoder::EmitFull(const uint8_t* px, std::vector<uint16_t>& symbols) const {
  // Version 4 adds a sub-type word before the values; other versions always send the 8 plain
  // values.
  if (coding_.version == Version::V4) {
    // Each 2x2 quarter is one colour, so one byte per quarter suffices and the decoder's
    // DoubledRow widens each byte to two pixels.
    const bool doubled = px[0] == px[1] && px[0] == px[4] && px[0] == px[5] &&  //
                         px[2] == px[3] && px[2] == px[6] && px[2] == px[7] &&  //
                         px[8] == px[9] && px[8] == px[12] && px[8] == px[13] &&
                         px[10] == px[11] && px[10] == px[14] && px[10] == px[15];
    if (doubled) {
      symbols.push_back(static_cast<uint16_t>(FullSubtype::Double));
      symbols.push_back(static_cast<uint16_t>(px[0] | px[2] << 8));
      symbols.push_back(static_cast<uint16_t>(px[8] | px[10] << 8));
      return;
    }
    // Rows 0 and 1 match, and rows 2 and 3 match, so only two rows are sent, right pair first as
    // in the plain coding.
    if (std::memcmp(px, px + 4, 4) == 0 && std::memcmp(px + 8, px + 12, 4) == 0) {
      symbols.push_back(static_cast<uint16_t>(FullSubtype::Half));
      symbols.push_back(PairOf(px, 2));
      symbols.push_back(PairOf(px, 0));
      symbols.push_back(PairOf(px, 10));
      symbols.push_back(PairOf(px, 8));
      return;
    }
    symbols.push_back(static_cast<uint16_t>(FullSubtype::Plain));
  }
  for (int y = 0; y < 4; ++y) {
    symbols.push_back(PairOf(px, 4 * y + 2));
    symbols.push_back(PairOf(px, 4 * y));
  }
}

void VideoEncoder::Encode(std::span<const uint8_t> picture, std::span<uint8_t> shown, bool shownValid,
                          const base::Palette& palette, bool exact, std::vector<uint16_t>& symbols) {
  const uint32_t width = coding_.width;
  const uint32_t perRow = coding_.BlocksPerRow();
  const uint32_t total = coding_.BlockCount();
  // Distances are needed only when coding lossily; an exact picture or quality 100 never builds
  // them.
  const bool lossy = !exact && coding_.quality < 100;
  if (lossy) UpdateDistances(palette);

  uint8_t px[16];
  uint8_t old[16];
  for (uint32_t b = 0; b < total; ++b) {
    // Block b lies at block row b / perRow, column b % perRow: width 64 and block 17 give 1 * 4 *
    // 64 + 4 = 260. Columns and rows beyond whole blocks are never read.
    const size_t origin = size_t{b / perRow} * 4 * width + size_t{b % perRow} * 4;
    for (int y = 0; y < 4; ++y) {
      std::memcpy(px + 4 * y, picture.data() + origin + y * width, 4);
      std::memcpy(old + 4 * y, shown.data() + origin + y * width, 4);
    }
    Block& block = blocks_[b];
    Classify(px, old, shownValid, lossy, block);

    // What the decoder will show from now on.
    switch (block.type) {
      case BlockType::Skip:
        continue;
      case BlockType::Solid:
        std::memset(px, block.colour, 16);
        break;
      case BlockType::TwoColour:
        for (int i = 0; i < 16; ++i) {
          px[i] = static_cast<uint8_t>((block.pattern >> i & 1) ? block.pair >> 8 : block.pair & 0xFF);
        }
        break;
      case BlockType::Full:
        break;
    }
    for (int y = 0; y < 4; ++y) std::memcpy(shown.data() + origin + y * width, px + 4 * y, 4);
  }

  std::vector<uint8_t> pieces;
  for (uint32_t start = 0; start < total;) {
    uint32_t end = start + 1;
    while (end < total && SameRun(blocks_[start], blocks_[end])) ++end;
    pieces.clear();
    // A run that reaches the last block may be covered by a longer entry.
    SplitRun(end - start, end == total, pieces);
    const Block& first = blocks_[start];
    uint32_t b = start;
    for (uint8_t index : pieces) {
      const uint8_t colour = first.type == BlockType::Solid ? first.colour : 0;
      // The type word holds colour << 8 | run index << 2 | block type, which the decoder unpacks
      // as t >> 8, t >> 2 & 63 and t & 3.
      symbols.push_back(static_cast<uint16_t>(colour << 8 | index << 2 | static_cast<uint8_t>(first.type)));
      // Clamped so that an oversized last entry does not step past the run's blocks.
      const uint32_t pieceEnd = std::min<uint32_t>(b + kRunLengths[index], end);
      for (; b < pieceEnd; ++b) {
        const Block& block = blocks_[b];
        if (block.type == BlockType::TwoColour) {
          symbols.push_back(block.pair);
          symbols.push_back(block.pattern);
        } else if (block.type == BlockType::Full) {
          EmitFull(block.pixels, symbols);
        }
      }
    }
    start = end;
  }
}

}  // namespace quarn
