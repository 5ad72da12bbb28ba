// Huffman encoder: statistics, tree building and writing, symbol encoding.
//
// The tree shape must be reproduced exactly (decoders read the pre-order form, and node storage
// figures are derived from it), so the weight-ordered list follows its insertion rule literally,
// including the move of an equal-weight tail item to the end.
#include "base/huffman_encoder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>

namespace {

constexpr uint32_t kByteSymbols = 256;
constexpr uint32_t kWordSymbols = 65536;
constexpr uint32_t kMaxCodeLength = 30;
constexpr uint8_t kUnusedEscape = 255;
constexpr uint32_t kEscapeThreshold = 31;  // a slot matched more often than this gets a code
constexpr uint32_t kInner = 0x80000000u;    // list item flag: an inner node, not a symbol
constexpr uint32_t kNoStatsStorage = 12;
// Escape slots when no unused value is left for them. The player takes a leaf whose value is
// an escape value as that slot's cache cell, so an escape value that is also a real symbol
// would corrupt it: slot 0 then gets a second leaf of value 0 (the player reads the last leaf
// of an escape value in pre-order as the cell and the earlier ones as literal 0), kept in the
// spare table entry; a later slot repeats the previous escape value, which the player tests
// first, and is never used.
constexpr uint32_t kSharedZeroEscape = 0x10000;
constexpr uint32_t kInertEscape = 0x20000;
constexpr uint32_t kOneSymbolStorage = 20;

bool IsEightBit(const HuffEncoder& e) { return e.lowBytes == nullptr; }
uint32_t SymbolCount(const HuffEncoder& e) { return IsEightBit(e) ? kByteSymbols : kWordSymbols; }
// The tables have one spare entry after the symbols (see kSharedZeroEscape).
uint32_t TableSize(const HuffEncoder& e) { return SymbolCount(e) + 1; }
uint32_t EscapeValue(uint32_t escape) { return escape & 0xFFFF; }

// True when the leaf with code `a` comes before the leaf with code `b` in pre-order: at the
// first branch where their paths part, `a` takes the 0-branch.
bool PreorderBefore(uint32_t a, uint32_t b) {
  const uint32_t differ = a ^ b;
  return differ != 0 && (a & (differ & (0u - differ))) == 0;
}

// The work tables of tree building (65536 entries each). The outermost HuffStartEncode
// allocates them and frees them when it returns; the byte encoders' trees built inside it reuse
// them. They belong to that one call rather than to the process, so a second thread building a
// tree at the same time has its own and cannot corrupt them.
struct WorkTables {
  std::unique_ptr<uint64_t[]> weights;  // inner node weights (64-bit: sums of 32-bit counts)
  std::unique_ptr<uint32_t[]> left;
  std::unique_ptr<uint32_t[]> right;
};

void ShiftRecent(HuffEncoder& e, uint32_t value) {
  e.recent[2] = e.recent[1];
  e.recent[1] = e.recent[0];
  e.recent[0] = value;
}

void PutBits(HuffEncoder& e, uint32_t value, uint32_t count) {
  // MoxFilePutBits reduces counts modulo 32, so a zero-length code must not reach it.
  if (count != 0) MoxFilePutBits(e.output, value, count);
}

// Weight-ordered list of the tree builder, heaviest first, kept as groups of equal weight.
//
// The insertion rule (the new item goes after every item at least as heavy; if the item found
// there weighs the same as the last item of the list, that item moves to the end and the new
// item takes its place; otherwise the tail shifts back) comes down to: append the item to its
// weight's group, and when the group right after it is the lightest one, move that group's
// first item to its end. Groups make every step logarithmic instead of a shift of the tail.
class WeightList {
 public:
  WeightList(const uint32_t* counts, const uint64_t* innerWeights)
      : counts_(counts), inner_(innerWeights) {}

  uint64_t Weight(uint32_t item) const {
    return (item & kInner) ? inner_[item & ~kInner] : counts_[item];
  }
  uint32_t Size() const { return size_; }
  uint32_t First() const {
    const Group& g = groups_.begin()->second;
    return g.items[g.head];
  }

  uint32_t Pop() {
    auto last = std::prev(groups_.end());
    Group& g = last->second;
    const uint32_t item = g.items.back();
    g.items.pop_back();
    if (g.items.size() == g.head) groups_.erase(last);
    --size_;
    return item;
  }

  void Insert(uint32_t item) {
    auto [it, created] = groups_.try_emplace(Weight(item));
    it->second.items.push_back(item);
    ++size_;
    const auto lighter = std::next(it);
    if (lighter != groups_.end() && std::next(lighter) == groups_.end()) {
      Group& g = lighter->second;
      g.items.push_back(g.items[g.head]);
      ++g.head;
    }
  }

 private:
  struct Group {
    std::vector<uint32_t> items;  // from `head` on, in list order
    size_t head = 0;
  };
  const uint32_t* counts_;
  const uint64_t* inner_;
  std::map<uint64_t, Group, std::greater<>> groups_;
  uint32_t size_ = 0;
};

void PutLeafValue(HuffEncoder& e, uint32_t symbol) {
  if (IsEightBit(e)) {
    PutBits(e, symbol, 8);
    return;
  }
  HuffEncoder& low = *e.lowBytes;
  HuffEncoder& high = *e.highBytes;
  PutBits(e, low.codes[symbol & 0xFF], low.lengths[symbol & 0xFF]);
  PutBits(e, high.codes[symbol >> 8], high.lengths[symbol >> 8]);
}

void PutEscapes(HuffEncoder& e) {
  if (IsEightBit(e)) return;
  for (uint32_t value : e.escapes) PutBits(e, EscapeValue(value), 16);
}

// Step 3 of tree building for the 16-bit flavour: choose the escape values, give frequently
// matched slots a count of their own, and feed the byte encoders one entry per symbol.
void ChooseEscapes(HuffEncoder& e, uint8_t inTree[3]) {
  uint32_t* counts = e.codes;
  uint32_t next = 0;
  for (int slot = 0; slot < 3; ++slot) {
    const uint32_t matches = e.escapes[slot];
    inTree[slot] = matches > kEscapeThreshold;
    uint32_t value = next;
    while (value < kWordSymbols && counts[value] != 0) ++value;
    if (value < kWordSymbols) {
      e.escapes[slot] = value;
      next = value + 1;
    } else if (slot == 0) {
      // The second leaf must exist even if rarely used: the only leaf of value 0 would
      // otherwise be read as the cache cell and the literal 0 lost.
      e.escapes[slot] = kSharedZeroEscape;
      inTree[slot] = 1;
      counts[kSharedZeroEscape] = std::max(matches, 1u);
      next = kWordSymbols;
      continue;
    } else {
      e.escapes[slot] = kInertEscape | EscapeValue(e.escapes[slot - 1]);
      inTree[slot] = 0;
      continue;
    }
    if (inTree[slot]) counts[e.escapes[slot]] = matches;
  }
  HuffInitStats(e.lowBytes);
  HuffInitStats(e.highBytes);
  for (uint32_t symbol = 0; symbol < kWordSymbols; ++symbol) {
    if (counts[symbol] == 0) continue;
    HuffAddStat(e.lowBytes, symbol & 0xFF);
    HuffAddStat(e.highBytes, symbol >> 8);
  }
}

uint32_t StartEncodeWith(HuffEncoder& e, WorkTables& tables) {
  e.recent[0] = e.recent[1] = e.recent[2] = 0;
  if (!e.hasStatistics) {
    PutBits(e, 0, 1);
    return kNoStatsStorage;
  }
  PutBits(e, 1, 1);
  const uint32_t symbols = TableSize(e);
  uint32_t* counts = e.codes;
  uint8_t escapeInTree[3] = {1, 1, 1};
  if (!IsEightBit(e)) ChooseEscapes(e, escapeInTree);

  WeightList list(counts, tables.weights.get());
  for (uint32_t symbol = 0; symbol < symbols; ++symbol) {
    if (counts[symbol] != 0) list.Insert(symbol);
  }

  if (!IsEightBit(e)) {
    StartEncodeWith(*e.lowBytes, tables);
    StartEncodeWith(*e.highBytes, tables);
  }

  std::memset(e.lengths, 0, symbols);
  auto markUnusedEscapes = [&] {
    if (IsEightBit(e)) return;
    for (int slot = 0; slot < 3; ++slot) {
      if (!escapeInTree[slot] && !(e.escapes[slot] & kInertEscape)) e.lengths[e.escapes[slot]] = kUnusedEscape;
    }
  };

  if (list.Size() == 1) {
    const uint32_t symbol = list.First();
    std::fill(counts, counts + symbols, 0u);
    markUnusedEscapes();
    PutEscapes(e);
    PutBits(e, 0, 1);
    PutLeafValue(e, EscapeValue(symbol));
    PutBits(e, 0, 1);
    e.bytesEncoded = 0;
    e.bitsWritten = 0;
    return kOneSymbolStorage;
  }

  uint32_t innerCount = 0;
  while (list.Size() >= 2) {
    const uint32_t right = list.Pop();
    const uint32_t left = list.Pop();
    tables.left[innerCount] = left;
    tables.right[innerCount] = right;
    tables.weights[innerCount] = list.Weight(left) + list.Weight(right);
    list.Insert(kInner | innerCount);
    ++innerCount;
  }
  const uint32_t root = list.First();

  // Codes from the root: the first branch lands in bit 0. The counts are consumed here.
  std::fill(counts, counts + symbols, 0u);
  struct Pending {
    uint32_t item;
    uint32_t code;
    uint32_t depth;
  };
  std::vector<Pending> stack;
  stack.push_back({root, 0, 0});
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    if (p.item & kInner) {
      if (p.depth >= kMaxCodeLength) {
        e.tooLong = 1;
        return HUFF_TOO_LONG;
      }
      const uint32_t node = p.item & ~kInner;
      stack.push_back({tables.right[node], p.code | 1u << p.depth, p.depth + 1});
      stack.push_back({tables.left[node], p.code, p.depth + 1});
    } else {
      counts[p.item] = p.code;
      e.lengths[p.item] = static_cast<uint8_t>(p.depth);
    }
  }
  markUnusedEscapes();
  if (!IsEightBit(e) && e.escapes[0] == kSharedZeroEscape && escapeInTree[0] &&
      PreorderBefore(counts[kSharedZeroEscape], counts[0])) {
    // Both leaves carry the value 0; the earlier one must be the literal.
    std::swap(counts[kSharedZeroEscape], counts[0]);
    std::swap(e.lengths[kSharedZeroEscape], e.lengths[0]);
  }

  PutEscapes(e);
  stack.push_back({root, 0, 0});
  while (!stack.empty()) {
    const uint32_t item = stack.back().item;
    stack.pop_back();
    if (item & kInner) {
      PutBits(e, 1, 1);
      stack.push_back({tables.right[item & ~kInner], 0, 0});
      stack.push_back({tables.left[item & ~kInner], 0, 0});
    } else {
      PutBits(e, 0, 1);
      PutLeafValue(e, EscapeValue(item));
    }
  }
  PutBits(e, 0, 1);
  e.bytesEncoded = 0;
  e.bitsWritten = 0;
  return 16 + 8 * innerCount;
}

void FreeEncoder(HuffEncoder* e) {
  if (e == nullptr) return;
  utilfree(e->lengths);  // lengths and codes share one block
  utilfree(e);
}

HuffEncoder* NewEncoder(uint32_t symbols) {
  auto* e = static_cast<HuffEncoder*>(utilmalloc(sizeof(HuffEncoder)));
  if (e == nullptr) return nullptr;
  std::memset(e, 0, sizeof(HuffEncoder));
  const uint32_t entries = symbols + 1;
  const uint32_t lengthBytes = (entries + 31) / 32 * 32;  // keeps the code words aligned
  auto* block = static_cast<uint8_t*>(utilmalloc(lengthBytes + entries * 4));
  if (block == nullptr) {
    utilfree(e);
    return nullptr;
  }
  std::memset(block, 0, lengthBytes + entries * 4);
  e->lengths = block;
  e->codes = reinterpret_cast<uint32_t*>(block + lengthBytes);
  return e;
}

}  // namespace

extern "C" HuffEncoder* HuffOpen(int eightBit) {
  if (eightBit != 0) return NewEncoder(kByteSymbols);
  HuffEncoder* e = NewEncoder(kWordSymbols);
  if (e == nullptr) return nullptr;
  e->lowBytes = NewEncoder(kByteSymbols);
  e->highBytes = NewEncoder(kByteSymbols);
  if (e->lowBytes == nullptr || e->highBytes == nullptr) {
    HuffClose(e);
    return nullptr;
  }
  return e;
}

extern "C" void HuffSetOutput(HuffEncoder* e, MoxFile* output) {
  if (e == nullptr) return;
  e->output = output;
  if (e->lowBytes != nullptr) e->lowBytes->output = output;
  if (e->highBytes != nullptr) e->highBytes->output = output;
}

extern "C" int32_t HuffInitStats(HuffEncoder* e) {
  if (e == nullptr) return 0;
  std::memset(e->codes, 0, TableSize(*e) * sizeof(uint32_t));
  std::memset(e->lengths, 0, TableSize(*e));
  e->recent[0] = e->recent[1] = e->recent[2] = 0;
  e->escapes[0] = e->escapes[1] = e->escapes[2] = 0;
  e->hasStatistics = 0;
  e->tooLong = 0;
  return 0;
}

extern "C" int32_t HuffInitLasts(HuffEncoder* e) {
  if (e == nullptr) return 0;
  e->recent[0] = e->recent[1] = e->recent[2] = 0;
  return 0;
}

extern "C" void HuffAddStat(HuffEncoder* e, uint32_t symbol) {
  if (e == nullptr) return;
  e->hasStatistics = 1;
  auto bump = [](uint32_t& count) {
    if (count != UINT32_MAX) ++count;
  };
  if (IsEightBit(*e)) {
    bump(e->codes[symbol & 0xFF]);
    return;
  }
  const uint32_t value = symbol & 0xFFFF;
  for (int slot = 0; slot < 3; ++slot) {
    if (e->recent[slot] != value) continue;
    if (e->codes[value] == 0) e->codes[value] = 1;
    bump(e->escapes[slot]);
    if (slot != 0) ShiftRecent(*e, value);
    return;
  }
  ShiftRecent(*e, value);
  bump(e->codes[value]);
}

extern "C" uint32_t HuffStartEncode(HuffEncoder* e) {
  if (e == nullptr) return HUFF_TOO_LONG;
  WorkTables tables;
  tables.weights = std::make_unique<uint64_t[]>(kWordSymbols);
  tables.left = std::make_unique<uint32_t[]>(kWordSymbols);
  tables.right = std::make_unique<uint32_t[]>(kWordSymbols);
  return StartEncodeWith(*e, tables);
}

extern "C" void HuffEncode(HuffEncoder* e, uint32_t symbol) {
  if (e == nullptr) return;
  uint32_t out;
  if (IsEightBit(*e)) {
    out = symbol & 0xFF;
    e->bytesEncoded += 1;
  } else {
    const uint32_t value = symbol & 0xFFFF;
    out = value;
    for (int slot = 0; slot < 3; ++slot) {
      const uint32_t escape = e->escapes[slot];
      if (e->recent[slot] == value && !(escape & kInertEscape) && e->lengths[escape] < e->lengths[value]) {
        out = e->escapes[slot];
        break;
      }
    }
    if (value != e->recent[0]) ShiftRecent(*e, value);
    e->bytesEncoded += 2;
  }
  e->bitsWritten += e->lengths[out];
  PutBits(*e, e->codes[out], e->lengths[out]);
}

extern "C" void HuffClose(HuffEncoder* e) {
  if (e == nullptr) return;
  FreeEncoder(e->lowBytes);
  FreeEncoder(e->highBytes);
  FreeEncoder(e);
}

namespace base {

HuffStats HuffSaveStats(const HuffEncoder& encoder) {
  HuffStats stats;
  const uint32_t symbols = SymbolCount(encoder);
  stats.counts.assign(encoder.codes, encoder.codes + symbols);
  for (int slot = 0; slot < 3; ++slot) stats.slotMatches[slot] = encoder.escapes[slot];
  stats.hasStatistics = encoder.hasStatistics != 0;
  return stats;
}

void HuffRestoreStats(HuffEncoder& encoder, const HuffStats& stats, unsigned shift) {
  HuffInitStats(&encoder);
  auto flatten = [shift](uint32_t count) {
    if (count == 0) return 0u;
    return shift >= 32 ? 1u : std::max(1u, count >> shift);
  };
  const uint32_t symbols = std::min<uint32_t>(SymbolCount(encoder), static_cast<uint32_t>(stats.counts.size()));
  for (uint32_t s = 0; s < symbols; ++s) encoder.codes[s] = flatten(stats.counts[s]);
  for (int slot = 0; slot < 3; ++slot) encoder.escapes[slot] = flatten(stats.slotMatches[slot]);
  encoder.hasStatistics = stats.hasStatistics ? 1 : 0;
}

}  // namespace base
