/*
 * Reads the Huffman trees stored in one bit block: four big trees in a fixed order, each of whose
 * leaves holds a 16-bit value spelled as a low and a high byte, coded by two small byte trees.
 * Both kinds of tree are stored depth first. A 1 bit opens an internal node whose 0-branch follows
 * at the next index, and whose 1-branch is patched in once the 0-branch subtree closes; a stack of
 * waiting nodes tracks this. After reading, each tree fills a lookup table indexed by its next
 * bits taken least significant first. Codes longer than the table go on bit by bit from the node
 * the table stores.
 */
#include "quarn/trees.h"

namespace quarn {

namespace {

// A byte tree has at most 256 distinct leaves; anything larger is damage.
constexpr size_t kMaxByteTreeNodes = 511;

}  // namespace

bool ByteTree::Read(BitReader& bits) {
  nodes_.clear();
  std::vector<uint16_t> waiting;  // internal nodes whose 1-branch is still to come
  for (;;) {
    // Checked before every node, so a stream that never closes the tree stops at the cap or at the
    // end of the input instead of growing without bound.
    if (nodes_.size() >= kMaxByteTreeNodes || bits.Overrun()) {
      nodes_.clear();
      return false;
    }
    // A 1 bit is an internal node; its 0-branch is simply the next node pushed, so only the
    // 1-branch index has to be filled in later.
    if (bits.ReadBit()) {
      waiting.push_back(static_cast<uint16_t>(nodes_.size()));
      nodes_.push_back({0, 0, false});
      continue;
    }
    nodes_.push_back({0, static_cast<uint8_t>(bits.Read(8)), true});
    // The leaf completes the tree when no internal node waits for its 1-branch.
    if (waiting.empty()) break;
    // The subtree just finished was the 0-branch of the innermost waiting node, so that node's
    // 1-branch starts at the next index.
    nodes_[waiting.back()].one = static_cast<uint16_t>(nodes_.size());
    waiting.pop_back();
  }
  bits.ReadBit();  // closing bit
  if (bits.Overrun()) {
    nodes_.clear();
    return false;
  }
  // Each of the 256 entries walks the tree with the index's bits, lowest first. For example, index
  // 0b110 takes the 0-branch and then the 1-branch twice. The entry keeps the node reached and the
  // bits used; a code longer than 8 bits leaves the internal node reached after 8.
  for (uint32_t index = 0; index < 256; ++index) {
    uint32_t node = 0;
    uint8_t used = 0;
    while (!nodes_[node].leaf && used < 8) {
      node = (index >> used) & 1 ? nodes_[node].one : node + 1;
      ++used;
    }
    table_[index] = {static_cast<uint16_t>(node), used};
  }
  return true;
}

// The table has 2^tableBits entries, one for each possible run of that many upcoming bits.
BigTree::BigTree(unsigned tableBits) : tableBits_(tableBits), table_(size_t{1} << tableBits, 0) {}

bool BigTree::Read(BitReader& bits, uint32_t nodeBudget) {
  nodes_.clear();
  present_ = false;
  std::fill(table_.begin(), table_.end(), 0u);
  ResetCache();
  // A 0 first bit means the tree is absent: nothing more is read, and the result is false only
  // when the reader ran out.
  if (!bits.ReadBit()) return !bits.Overrun();

  ByteTree low;
  ByteTree high;
  // Each byte tree is read only when its own flag bit is set.
  if (bits.ReadBit() && !low.Read(bits)) return false;
  if (bits.ReadBit() && !high.Read(bits)) return false;
  // Three 16-bit values name the leaves that decode to a cache cell instead of a literal.
  const uint16_t escapes[3] = {static_cast<uint16_t>(bits.Read(16)),
                               static_cast<uint16_t>(bits.Read(16)),
                               static_cast<uint16_t>(bits.Read(16))};

  // The node count is capped at a quarter of the caller's budget, which bounds both memory use and
  // the length of the read loop.
  const size_t maxNodes = nodeBudget / 4;
  std::vector<uint32_t> waiting;
  int64_t lastCacheLeaf[3] = {-1, -1, -1};
  for (;;) {
    if (nodes_.size() >= maxNodes || bits.Overrun()) return false;
    if (bits.ReadBit()) {
      waiting.push_back(static_cast<uint32_t>(nodes_.size()));
      nodes_.push_back({0, 0, kInternal});
      continue;
    }
    uint16_t lo = low.Decode(bits);
    uint16_t hi = high.Decode(bits);
    uint16_t value = static_cast<uint16_t>(hi << 8 | lo);
    uint8_t kind = kLiteral;
    // The first matching cell wins, so if two escape values are equal, only the lower cell is ever
    // used.
    for (int cell = 0; cell < 3; ++cell) {
      if (value == escapes[cell]) {
        kind = static_cast<uint8_t>(cell + 1);
        // Only the last leaf of an escape value is its cache cell; earlier ones decode as 0.
        if (lastCacheLeaf[cell] >= 0) nodes_[static_cast<size_t>(lastCacheLeaf[cell])] = {0, 0, kLiteral};
        lastCacheLeaf[cell] = static_cast<int64_t>(nodes_.size());
        break;
      }
    }
    nodes_.push_back({0, kind == kLiteral ? value : uint16_t{0}, kind});
    if (waiting.empty()) break;
    nodes_[waiting.back()].one = static_cast<uint32_t>(nodes_.size());
    waiting.pop_back();
  }
  bits.ReadBit();  // closing bit
  if (bits.Overrun()) return false;
  present_ = true;
  BuildTable();
  return true;
}

void BigTree::BuildTable() {
  const uint32_t size = uint32_t{1} << tableBits_;
  for (uint32_t index = 0; index < size; ++index) {
    uint32_t node = 0;
    unsigned used = 0;
    while (nodes_[node].kind == kInternal && used < tableBits_) {
      node = (index >> used) & 1 ? nodes_[node].one : node + 1;
      ++used;
    }
    const Node& n = nodes_[node];
    if (n.kind == kInternal) {
      table_[index] = kWalk | node;
    } else {
      // Entry layout: bits 0–15 hold the value, bits 16 and up hold the bits consumed, and bits 20
      // and up hold the kind; an internal node reached after tableBits bits is stored as kWalk
      // with the node index instead.
      table_[index] = uint32_t{n.value} | used << 16 | uint32_t{n.kind} << 20;
    }
  }
}

// Continues a code past the table, one bit per level; a cache-cell leaf returns that cell's
// current value rather than a stored one.
uint16_t BigTree::Walk(BitReader& bits, uint32_t node) const {
  while (nodes_[node].kind == kInternal) {
    node = bits.ReadBit() ? nodes_[node].one : node + 1;
  }
  const Node& n = nodes_[node];
  return n.kind == kLiteral ? n.value : cells_[n.kind - 1];
}

// All four trees share one reader and are read in sequence, so they must come in this order;
// reading stops at the first tree that fails.
bool TreeSet::Read(std::span<const uint8_t> block, const std::array<uint32_t, 4>& sizes) {
  BitReader bits(block);
  return pattern.Read(bits, sizes[0]) && colourPair.Read(bits, sizes[1]) &&
         full.Read(bits, sizes[2]) && type.Read(bits, sizes[3]);
}

}  // namespace quarn
