#pragma once
// The Huffman trees of a Quarn file: byte trees (walked bit by bit) and the four big trees that
// map codes to 16-bit values through a lookup table and a three-value cache.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "quarn/bit_reader.h"

namespace quarn {

// A byte tree, decoded through a table of where the next 8 bits lead: most codes of a byte tree
// are short, so one look-up usually reaches the leaf.
class ByteTree {
 public:
  // Reads a tree body (structure and closing bit, no presence bit). False on malformed input,
  // which leaves the tree empty.
  bool Read(BitReader& bits);
  // A tree that was never read decodes every code to 0 without consuming bits.
  uint8_t Decode(BitReader& bits) const {
    if (nodes_.empty()) return 0;
    bits.Ensure(8);
    const Entry e = table_[bits.Peek(8)];
    if (nodes_[e.node].leaf) {
      bits.Consume(e.used);
      return nodes_[e.node].value;
    }
    bits.Consume(8);
    uint32_t node = e.node;
    while (!nodes_[node].leaf) node = bits.ReadBit() ? nodes_[node].one : node + 1;
    return nodes_[node].value;
  }
  bool Empty() const { return nodes_.empty(); }

 private:
  struct Node {
    uint16_t one;  // index of the 1-branch of an internal node
    uint8_t value;
    bool leaf;
  };
  struct Entry {
    uint16_t node;  // where 8 bits (or fewer, at a leaf) lead
    uint8_t used;
  };
  std::vector<Node> nodes_;
  std::array<Entry, 256> table_{};
};

class BigTree {
 public:
  enum class Kind { Pattern, ColourPair, Full, Type };

  explicit BigTree(unsigned tableBits = 12);

  // Reads one big tree including its presence bit. `nodeBudget` is the node storage the file
  // header reserves for the tree (4 bytes per node); a tree that needs more is rejected.
  bool Read(BitReader& bits, uint32_t nodeBudget);

  void ResetCache() { cells_ = {0, 0, 0}; }

  uint16_t Decode(BitReader& bits) {
    bits.Ensure(32);
    uint32_t entry = table_[bits.Peek(tableBits_)];
    uint16_t value;
    if (!(entry & kWalk)) [[likely]] {
      bits.Consume((entry >> 16) & 0xF);
      unsigned cell = (entry >> 20) & 3;
      value = cell ? cells_[cell - 1] : static_cast<uint16_t>(entry);
    } else {
      bits.Consume(tableBits_);
      value = Walk(bits, entry & ~kWalk);
    }
    if (value != cells_[0]) {
      cells_[2] = cells_[1];
      cells_[1] = cells_[0];
      cells_[0] = value;
    }
    return value;
  }

  bool Present() const { return present_; }
  size_t NodeCount() const { return nodes_.size(); }
  const std::array<uint16_t, 3>& Cells() const { return cells_; }

 private:
  static constexpr uint32_t kWalk = 0x80000000u;
  struct Node {
    uint32_t one;  // internal: index of the 1-branch
    uint16_t value;
    uint8_t kind;  // kLiteral, 1..3 cache cell, kInternal
  };
  static constexpr uint8_t kLiteral = 0;
  static constexpr uint8_t kInternal = 4;

  uint16_t Walk(BitReader& bits, uint32_t node) const;
  void BuildTable();

  unsigned tableBits_;
  bool present_ = false;
  std::vector<Node> nodes_;
  std::vector<uint32_t> table_;
  std::array<uint16_t, 3> cells_{};
};

// The four big trees of an animation, read from its trees block.
struct TreeSet {
  BigTree pattern{12};
  BigTree colourPair{12};
  BigTree full{12};
  BigTree type{10};

  // Sizes are the four header tree-size fields. False when the block is malformed, overruns
  // or a tree needs more node storage than its size field reserves.
  bool Read(std::span<const uint8_t> block, const std::array<uint32_t, 4>& sizes);

  void ResetCaches() {
    pattern.ResetCache();
    colourPair.ResetCache();
    full.ResetCache();
    type.ResetCache();
  }
};

}  // namespace quarn
