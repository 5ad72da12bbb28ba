#include "quarn/symbol_tuning.h"

#include <algorithm>

#include "quarn/video.h"
#include "quarn/video_encoder.h"

namespace quarn {

namespace {

constexpr uint32_t kRunEntries = 64;
constexpr uint32_t kTypeKeys = 1024;  // colour << 8 | block type, before the run index goes in
// An escape slot the encoder never uses: with no unused value left it repeats an earlier
// slot's value with this bit set.
constexpr uint32_t kInertEscape = 0x20000;
constexpr uint32_t kNoCodeExtra = 2;  // the leaf's bit and its place in the structure
constexpr uint32_t kMissingByte = 10;  // a byte the byte tree does not hold yet
constexpr uint32_t kMaxBits = 254;
constexpr uint8_t kUnusedEscape = 255;
constexpr uint8_t kNoTreeBits = 24;  // a value of a tree not written yet

uint16_t TypeWord(uint16_t key, uint32_t index) { return static_cast<uint16_t>(key | index << 2); }

uint32_t ByteBits(const HuffEncoder* bytes, uint32_t value) {
  if (bytes == nullptr || bytes->lengths == nullptr) return kMissingByte;
  const uint32_t length = bytes->lengths[value];
  return length == 0 ? kMissingByte : length;
}

uint32_t SubtypeBits(uint16_t subtype) { return subtype == static_cast<uint16_t>(FullSubtype::Double) ? 1 : 2; }

// Sums what a frame's words cost, keeping each tree's cache as the encoder does.
struct BitsVisitor {
  const TreeCosts& costs;
  std::array<TreeCost::Recent, 4> recent{};
  uint64_t bits = 0;
  void Add(size_t tree, uint16_t v) {
    bits += costs.tree[tree].Bits(v, recent[tree]);
    TreeCost::Remember(recent[tree], v);
  }
  void Pattern(uint16_t v) { Add(0, v); }
  void Pair(uint16_t v) { Add(1, v); }
  void Full(uint16_t v) { Add(2, v); }
  void Type(uint16_t v) { Add(3, v); }
  void Subtype(uint16_t s) { bits += SubtypeBits(s); }
};

}  // namespace

void TreeCost::Take(const HuffEncoder& tree, const base::HuffStats& stats) {
  escapes_ = {255, 255, 255};
  if (!stats.hasStatistics) {
    lengths_.assign(65536, kNoTreeBits);
    return;
  }
  // After building, only the values with a code have a length (255 marks an escape outside the
  // tree), but for the one leaf of a single-leaf tree, which costs nothing.
  lengths_.assign(tree.lengths, tree.lengths + 65536);
  uint8_t longest = 0;
  for (const uint8_t length : lengths_) longest = std::max<uint8_t>(longest, length == kUnusedEscape ? 0 : length);
  int single = -1;
  if (longest == 0) {
    for (uint32_t v = 0; v < 65536 && v < stats.counts.size(); ++v) {
      if (stats.counts[v] != 0) single = static_cast<int>(v);
    }
  }
  std::array<uint8_t, 256> low;
  std::array<uint8_t, 256> high;
  for (uint32_t b = 0; b < 256; ++b) {
    low[b] = static_cast<uint8_t>(ByteBits(tree.lowBytes, b));
    high[b] = static_cast<uint8_t>(ByteBits(tree.highBytes, b));
  }
  const uint32_t leaf = longest + 1 + kNoCodeExtra;
  for (uint32_t h = 0; h < 256; ++h) {
    uint8_t* row = lengths_.data() + h * 256;
    const uint32_t rowBits = leaf + high[h];
    for (uint32_t l = 0; l < 256; ++l) {
      if (row[l] == 0) row[l] = static_cast<uint8_t>(std::min(rowBits + low[l], kMaxBits));
    }
  }
  if (single >= 0) lengths_[static_cast<size_t>(single)] = 0;
  for (size_t slot = 0; slot < 3; ++slot) {
    const uint32_t escape = tree.escapes[slot];
    if ((escape & kInertEscape) != 0 || escape > 65536) continue;
    escapes_[slot] = tree.lengths[escape];
  }
}

void SymbolTuner::Count(std::span<const uint16_t> words, std::array<base::HuffStats, 4>& stats) const {
  struct Visitor {
    const TreeCosts& costs;
    std::array<base::HuffStats, 4>& stats;
    std::array<TreeCost::Recent, 4> recent{};
    void Add(size_t tree, uint16_t v) {
      base::HuffStats& s = stats[tree];
      if (s.counts.size() < 65536) s.counts.resize(65536, 0);
      s.hasStatistics = true;
      const int slot = costs.tree[tree].Escape(v, recent[tree]);
      // Every value keeps a code of its own: the encoder falls back to it.
      if (slot < 0 || s.counts[v] == 0) ++s.counts[v];
      if (slot >= 0) ++s.slotMatches[static_cast<size_t>(slot)];
      TreeCost::Remember(recent[tree], v);
    }
    void Pattern(uint16_t v) { Add(0, v); }
    void Pair(uint16_t v) { Add(1, v); }
    void Full(uint16_t v) { Add(2, v); }
    void Type(uint16_t v) { Add(3, v); }
    void Subtype(uint16_t) {}
  } visitor{costs_, stats};
  WalkSymbols(words, blockCount_, version_, visitor);
}

uint64_t TreeCost::Bits(const base::HuffStats& stats) const {
  uint64_t bits = 0;
  const size_t values = std::min<size_t>(stats.counts.size(), lengths_.size());
  for (size_t v = 0; v < values; ++v) bits += uint64_t{stats.counts[v]} * lengths_[v];
  for (size_t slot = 0; slot < 3; ++slot) {
    if (escapes_[slot] != kUnusedEscape) bits += uint64_t{stats.slotMatches[slot]} * escapes_[slot];
  }
  return bits;
}

bool PlainFullBlocks(std::span<const uint16_t> words, uint32_t blockCount, std::vector<uint16_t>& out) {
  struct Visitor {
    std::vector<uint16_t>& out;
    std::array<uint16_t, 4> values{};
    int subtype = 0;
    int seen = 0;
    void Type(uint16_t v) { out.push_back(v); }
    void Pair(uint16_t v) { out.push_back(v); }
    void Pattern(uint16_t v) { out.push_back(v); }
    void Subtype(uint16_t s) {
      subtype = s;
      seen = 0;
    }
    void Full(uint16_t v) {
      const bool doubled = subtype == static_cast<int>(FullSubtype::Double);
      if (!doubled && subtype != static_cast<int>(FullSubtype::Half)) {
        out.push_back(v);
        return;
      }
      values[static_cast<size_t>(seen++)] = v;
      if (doubled && seen == 2) {
        // Each byte covers a 2 x 2 square: a row is (low, low, high, high), right pair first.
        for (int y = 0; y < 4; ++y) {
          const uint16_t v2 = values[y < 2 ? 0 : 1];
          out.push_back(static_cast<uint16_t>((v2 >> 8) * 0x101));
          out.push_back(static_cast<uint16_t>((v2 & 0xFF) * 0x101));
        }
      } else if (!doubled && seen == 4) {
        // Rows 0 and 1 repeat (A, B), rows 2 and 3 repeat (C, D), each row right pair first.
        for (int y = 0; y < 4; ++y) {
          out.push_back(values[y < 2 ? 0 : 2]);
          out.push_back(values[y < 2 ? 1 : 3]);
        }
      }
    }
  } visitor{out};
  out.clear();
  return WalkSymbols(words, blockCount, Version::V4, visitor);
}

SymbolTuner::SymbolTuner(uint32_t blockCount, Version version, const TreeCosts& costs)
    : blockCount_(blockCount), version_(version), costs_(costs), splits_(kTypeKeys) {}

uint64_t SymbolTuner::Bits(std::span<const uint16_t> words) const {
  BitsVisitor visitor{costs_};
  WalkSymbols(words, blockCount_, version_, visitor);
  return visitor.bits;
}

bool SymbolTuner::Retune(std::span<const uint16_t> words, std::vector<uint16_t>& out) {
  out.clear();
  words_.assign(words.begin(), words.end());
  // Where each block's words are, walked as the decoder walks them; the type words are
  // rebuilt from the blocks.
  blocks_.clear();
  {
    size_t next = 0;
    uint32_t covered = 0;
    while (covered < blockCount_) {
      if (next >= words_.size()) {
        out.assign(words.begin(), words.end());
        return false;
      }
      const uint16_t t = words_[next++];
      const uint16_t key = static_cast<uint16_t>(t & 0xFF03);
      const auto type = static_cast<BlockType>(t & 3);
      const uint32_t run = std::min<uint32_t>(kRunLengths[(t >> 2) & 63], blockCount_ - covered);
      for (uint32_t i = 0; i < run; ++i) {
        uint32_t count = 0;
        if (type == BlockType::TwoColour) {
          count = 2;
        } else if (type == BlockType::Full) {
          count = 8;
          if (version_ == Version::V4 && next < words_.size()) {
            const uint16_t subtype = words_[next];
            count = 1 + (subtype == static_cast<uint16_t>(FullSubtype::Double) ? 2
                         : subtype == static_cast<uint16_t>(FullSubtype::Half) ? 4
                                                                               : 8);
          }
        }
        if (next + count > words_.size()) {
          out.assign(words.begin(), words.end());
          return false;
        }
        blocks_.push_back({key, static_cast<uint32_t>(next), count});
        next += count;
      }
      covered += run;
    }
    if (next != words_.size()) {
      out.assign(words.begin(), words.end());
      return false;
    }
  }

  PutFirstPixelLow();
  typeRecent_ = {};
  for (uint32_t start = 0; start < blocks_.size();) {
    uint32_t end = start + 1;
    while (end < blocks_.size() && blocks_[end].key == blocks_[start].key) ++end;
    EmitRun(start, end, end == blocks_.size(), out);
    start = end;
  }
  return true;
}

// A two-colour block decodes the same with its colours swapped and its pattern inverted.
void SymbolTuner::PutFirstPixelLow() {
  for (const Block& block : blocks_) {
    if ((block.key & 3) != static_cast<uint16_t>(BlockType::TwoColour)) continue;
    uint16_t& pair = words_[block.first];
    uint16_t& pattern = words_[block.first + 1];
    if ((pattern & 1) != 0) {
      pair = static_cast<uint16_t>(pair >> 8 | (pair & 0xFF) << 8);
      pattern = static_cast<uint16_t>(~pattern);
    }
  }
}

const SymbolTuner::Split& SymbolTuner::SplitFor(uint16_t key, bool endsPicture, uint32_t length) {
  Split& split = splits_[key >> 8 << 2 | (key & 3)][endsPicture ? 1 : 0];
  const TreeCost& types = costs_.tree[3];
  uint32_t r = static_cast<uint32_t>(split.cost.size());
  if (r > length) return split;
  split.cost.resize(length + 1);
  split.choice.resize(length + 1);
  if (r == 0) {
    split.cost[0] = 0;
    r = 1;
  }
  for (; r <= length; ++r) {
    uint32_t best = UINT32_MAX;
    uint8_t choice = 0;
    for (uint32_t i = 0; i < kRunEntries; ++i) {
      const uint32_t run = kRunLengths[i];
      if (run > r && !endsPicture) break;
      const uint32_t rest = run >= r ? 0 : split.cost[r - run];
      const uint32_t cost = types.Literal(TypeWord(key, i)) + rest;
      if (cost < best) {
        best = cost;
        choice = static_cast<uint8_t>(i);
      }
    }
    split.cost[r] = best;
    split.choice[r] = choice;
  }
  return split;
}

uint64_t SymbolTuner::PiecesBits(uint16_t key, const std::vector<uint8_t>& pieces, TreeCost::Recent recent) const {
  uint64_t bits = 0;
  for (uint8_t index : pieces) {
    const uint16_t word = TypeWord(key, index);
    bits += costs_.tree[3].Bits(word, recent);
    TreeCost::Remember(recent, word);
  }
  return bits;
}

void SymbolTuner::EmitRun(uint32_t begin, uint32_t end, bool endsPicture, std::vector<uint16_t>& out) {
  const uint16_t key = blocks_[begin].key;
  const uint32_t length = end - begin;
  // The encoder's first choice (longest entries first) against the cheapest sum of codes,
  // weighed with the type tree's cache, which favours repeating one entry.
  std::vector<uint8_t> greedy;
  SplitRun(length, endsPicture, greedy);
  const Split& split = SplitFor(key, endsPicture, length);
  std::vector<uint8_t> cheapest;
  for (uint32_t r = length; r > 0;) {
    const uint8_t index = split.choice[r];
    cheapest.push_back(index);
    r = kRunLengths[index] >= r ? 0 : r - kRunLengths[index];
  }
  // Equal entries side by side hit the cache; an entry reaching past the picture stays last.
  const bool overshoots = endsPicture && !cheapest.empty();
  std::stable_sort(cheapest.begin(), cheapest.end() - (overshoots ? 1 : 0), std::greater<>());
  const std::vector<uint8_t>& pieces =
      PiecesBits(key, cheapest, typeRecent_) < PiecesBits(key, greedy, typeRecent_) ? cheapest : greedy;

  uint32_t b = begin;
  for (uint8_t index : pieces) {
    const uint16_t word = TypeWord(key, index);
    out.push_back(word);
    TreeCost::Remember(typeRecent_, word);
    const uint32_t pieceEnd = std::min<uint32_t>(b + kRunLengths[index], end);
    for (; b < pieceEnd; ++b) {
      const Block& block = blocks_[b];
      out.insert(out.end(), words_.begin() + block.first, words_.begin() + block.first + block.count);
    }
  }
}

}  // namespace quarn
