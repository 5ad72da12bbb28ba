#pragma once
// Second thoughts on a frame's symbol words once the trees are known.
//
// The video encoder decides each block before any tree exists. Several codings decode to the
// same pixels, and which is cheapest depends on the trees built from all frames: a two-colour
// block can name its colours in either order (with the pattern inverted), and a run can be cut
// into run-table entries in many ways. The writer builds the trees, re-decides each frame's
// words (see SymbolTuner::Retune), builds the trees again from the new words, and keeps them
// when the whole file comes out smaller.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <moxutil.h>

#include "base/huffman_encoder.h"
#include "quarn/format.h"

namespace quarn {

// What each value of one big tree costs in bits, as HuffEncode will write it.
class TreeCost {
 public:
  TreeCost() = default;
  // Given lengths per value and per escape slot (255: a slot never used).
  TreeCost(std::vector<uint8_t> lengths, std::array<uint8_t, 3> escapes)
      : lengths_(std::move(lengths)), escapes_(escapes) {}

  // From a tree just built by HuffStartEncode out of `stats` (the counts it was built from).
  // A value without a code costs an estimate of adding it: a new leaf and a long code.
  void Take(const HuffEncoder& tree, const base::HuffStats& stats);

  // The three most recent values, most recent first, as the encoder and the player keep them.
  using Recent = std::array<uint32_t, 3>;

  uint32_t Bits(uint16_t value, const Recent& recent) const {
    const int slot = Escape(value, recent);
    return slot < 0 ? lengths_[value] : escapes_[static_cast<size_t>(slot)];
  }
  // The cache slot whose escape code the encoder writes for `value`, or -1 for its own code.
  int Escape(uint16_t value, const Recent& recent) const {
    for (size_t slot = 0; slot < 3; ++slot) {
      if (recent[slot] == value && escapes_[slot] < lengths_[value]) return static_cast<int>(slot);
    }
    return -1;
  }
  uint32_t Literal(uint16_t value) const { return lengths_[value]; }
  // About what the words counted in `stats` cost: each value's own codes and the escapes.
  uint64_t Bits(const base::HuffStats& stats) const;
  static void Remember(Recent& recent, uint16_t value) {
    if (recent[0] == value) return;
    recent[2] = recent[1];
    recent[1] = recent[0];
    recent[0] = value;
  }

 private:
  std::vector<uint8_t> lengths_ = std::vector<uint8_t>(65536, 24);
  std::array<uint8_t, 3> escapes_{255, 255, 255};
};

// The four trees in the header's order: pattern, colour pair, full, type.
struct TreeCosts {
  std::array<TreeCost, 4> tree;
};

// Re-decides one frame's words under `costs`; the result decodes to the same pixels.
class SymbolTuner {
 public:
  SymbolTuner(uint32_t blockCount, Version version, const TreeCosts& costs);

  // Two-colour blocks take the top-left pixel's colour as the pair's low byte, so that a shape
  // has one pattern whatever its colours (the encoder's first choice, the lower colour number
  // as the low byte, gives a shape and its inverse a leaf each); runs are cut into the entries
  // whose type codes cost least under `costs`, the type tree's cache counted. False when `words`
  // do not make a whole frame (then `out` is a copy of them).
  bool Retune(std::span<const uint16_t> words, std::vector<uint16_t>& out);

  // The bits the frame's words take in the video stream under `costs`.
  uint64_t Bits(std::span<const uint16_t> words) const;

  // Adds to `stats` (per tree) how often the encoder writes each code for the frame's words
  // under `costs`: each value's own code or a cache slot's escape. Trees built from these counts
  // fit what is written better than the first statistics, which guess the escapes' use.
  void Count(std::span<const uint16_t> words, std::array<base::HuffStats, 4>& stats) const;

 private:
  struct Block {
    uint16_t key;  // the type value without its run index: colour << 8 | block type
    uint32_t first;  // its words in the frame's word copy
    uint32_t count;
  };
  struct Split {
    std::vector<uint32_t> cost;   // per length: the cheapest sum of type codes
    std::vector<uint8_t> choice;  // ... and the run-table entry it starts with
  };

  void PutFirstPixelLow();
  void EmitRun(uint32_t begin, uint32_t end, bool endsPicture, std::vector<uint16_t>& out);
  const Split& SplitFor(uint16_t key, bool endsPicture, uint32_t length);
  uint64_t PiecesBits(uint16_t key, const std::vector<uint8_t>& pieces, TreeCost::Recent recent) const;

  uint32_t blockCount_;
  Version version_;
  const TreeCosts& costs_;
  std::vector<uint16_t> words_;
  std::vector<Block> blocks_;
  TreeCost::Recent typeRecent_{};
  // Cheapest splits per type key, separately for runs that end the picture (their last entry
  // may reach past it).
  std::vector<std::array<Split, 2>> splits_;
};

// The words of a version-4 frame as a version-2 file takes them: full blocks lose their
// sub-type, and doubled or halved ones spell out their eight values. False when `words` do
// not make a whole frame.
bool PlainFullBlocks(std::span<const uint16_t> words, uint32_t blockCount, std::vector<uint16_t>& out);

}  // namespace quarn
