#pragma once
// Internal helpers around the Huffman encoder for writers that must rebuild a tree whose codes
// came out longer than 30 bits: HuffStartEncode replaces the counts by codes, so the counts are
// saved first and restored flattened for the next attempt.

#include <moxutil.h>

#include <array>
#include <cstdint>
#include <vector>

namespace base {

struct HuffStats {
  std::vector<uint32_t> counts;
  std::array<uint32_t, 3> slotMatches{};
  bool hasStatistics = false;
};

HuffStats HuffSaveStats(const HuffEncoder& encoder);

// Restores saved statistics with every count divided by 2^shift; a count that was not zero
// stays at least 1, so every symbol keeps a code.
void HuffRestoreStats(HuffEncoder& encoder, const HuffStats& stats, unsigned shift);

}  // namespace base
