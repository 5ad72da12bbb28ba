/*
 * Builds Quarn test files. BitWriter packs bits least-significant bit first. ByteTreeWriter and
 * TreeWriter lay out balanced binary trees over sorted distinct values and hand out the code of
 * each leaf. BuildFile joins a header, a size table, one type byte per frame, the tree block and
 * padded frame records into one byte image. Encode codes only make sense against the structure
 * that Write emits for the same writer, so frame data must be encoded with the same TreeWriters
 * that the FileSpec carries.
 */
#include "quarn/quarn_helpers.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quarn::testing {

// Reads bit i of other from byte i/8 at position i%8, which is PutBit's layout, and writes the
// bits one at a time, so they follow on even when this writer is not byte aligned.
void BitWriter::Append(const BitWriter& other) {
  for (size_t i = 0; i < other.bits_; ++i) PutBit(other.bytes_[i / 8] >> (i % 8) & 1);
}

namespace {

// Halves the range exactly as WriteRange does, so each value's code is its path through the
// written tree: 0 for the left half, 1 for the right, stored at bit position `length`. For
// {a,b,c}, a gets bits 0 with length 1, b gets bits 1 with length 2 and c gets bits 3 with length
// 2. The range must hold at least one value.
template <class T>
void Assign(const std::vector<T>& values, size_t begin, size_t end, uint32_t bits, unsigned length,
            std::map<T, Code>& codes) {
  if (end - begin == 1) {
    codes[values[begin]] = Code{bits, length};
    return;
  }
  const size_t mid = begin + (end - begin) / 2;
  Assign(values, begin, mid, bits, length + 1, codes);
  Assign(values, mid, end, bits | 1u << length, length + 1, codes);
}

// Sorting and dropping duplicates makes the leaf order, and so every code, depend only on the set
// of values and not on the order they were given in.
template <class T>
std::vector<T> Distinct(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Code keeps its first bit in bit 0, which is the order Put sends bits out.
void PutCode(BitWriter& out, const Code& code) { out.Put(code.bits, code.length); }

}  // namespace

ByteTreeWriter::ByteTreeWriter(std::vector<uint8_t> values) : values_(Distinct(std::move(values))) {
  Assign(values_, 0, values_.size(), 0, 0, codes_);
}

// Writes the shape in preorder: 1 then both halves for an inner node, 0 then the raw 8-bit value
// for a leaf. {a,b,c} gives 1, 0 a, 1, 0 b, 0 c.
void ByteTreeWriter::WriteRange(BitWriter& out, size_t begin, size_t end) const {
  if (end - begin == 1) {
    out.PutBit(false);
    out.Put(values_[begin], 8);
    return;
  }
  out.PutBit(true);
  const size_t mid = begin + (end - begin) / 2;
  WriteRange(out, begin, mid);
  WriteRange(out, mid, end);
}

void ByteTreeWriter::Write(BitWriter& out) const {
  WriteRange(out, 0, values_.size());
  out.PutBit(false);
}

// at throws std::out_of_range for a byte that is not in the tree.
void ByteTreeWriter::Encode(BitWriter& out, uint8_t value) const { PutCode(out, codes_.at(value)); }

// Each leaf is later written as a low-byte code and a high-byte code, so two byte trees are built
// over the values' low and high bytes, and their constructors drop repeated bytes.
TreeWriter::TreeWriter(std::vector<uint16_t> values, std::array<uint16_t, 3> escapes)
    : values_(Distinct(std::move(values))), escapes_(escapes) {
  std::vector<uint8_t> lows;
  std::vector<uint8_t> highs;
  for (uint16_t v : values_) {
    lows.push_back(static_cast<uint8_t>(v));
    highs.push_back(static_cast<uint8_t>(v >> 8));
  }
  low_.emplace(lows);
  high_.emplace(highs);
  Assign(values_, 0, values_.size(), 0, 0, codes_);
}

// Same shape as the byte tree, but each leaf is written through the low and then the high byte
// tree instead of as 16 raw bits.
void TreeWriter::WriteRange(BitWriter& out, size_t begin, size_t end) const {
  if (end - begin == 1) {
    out.PutBit(false);
    low_->Encode(out, static_cast<uint8_t>(values_[begin]));
    high_->Encode(out, static_cast<uint8_t>(values_[begin] >> 8));
    return;
  }
  out.PutBit(true);
  const size_t mid = begin + (end - begin) / 2;
  WriteRange(out, begin, mid);
  WriteRange(out, mid, end);
}

// An absent tree is one 0 bit. A present one is a presence bit, a 1 before each byte tree, the
// three escapes as 16 bits each, the tree itself and a closing 0.
void TreeWriter::Write(BitWriter& out) const {
  if (values_.empty()) {
    out.PutBit(false);
    return;
  }
  out.PutBit(true);
  out.PutBit(true);
  low_->Write(out);
  out.PutBit(true);
  high_->Write(out);
  for (uint16_t e : escapes_) out.Put(e, 16);
  WriteRange(out, 0, values_.size());
  out.PutBit(false);
}

void TreeWriter::Encode(BitWriter& out, uint16_t value) const {
  auto it = codes_.find(value);
  if (it == codes_.end()) throw std::runtime_error("value not in tree");
  PutCode(out, it->second);
}

// n leaves in a balanced tree make 2n-1 nodes. For 64 values that is 127 nodes, so 127*4+12 = 520
// bytes.
uint32_t TreeWriter::NodeBytes() const {
  if (values_.empty()) return 0;
  return static_cast<uint32_t>(2 * values_.size() - 1) * 4 + 12;
}

// The trees follow each other in the order pattern, colour pair, full, type, with no byte
// alignment between them. Sizes reports in the same order.
std::vector<uint8_t> TreeWriters::Block() const {
  BitWriter out;
  pattern.Write(out);
  colourPair.Write(out);
  full.Write(out);
  type.Write(out);
  return out.Bytes();
}

std::array<uint32_t, 4> TreeWriters::Sizes() const {
  return {pattern.NodeBytes(), colourPair.NodeBytes(), full.NodeBytes(), type.NodeBytes()};
}

namespace {

// Appends by resize and copy (the range form of insert trips a false warning in GCC 12).
void Append(std::vector<uint8_t>& out, const void* data, size_t size) {
  // Returns before the pointer reaches memcpy, so an empty vector's data is never used.
  if (size == 0) return;
  const size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, data, size);
}

// Little-endian, low byte first.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> BuildFile(const FileSpec& recipe) {
  const std::vector<uint8_t> trees = recipe.trees.Block();
  // Tests can override the sizes to declare values other than what the trees need.
  const std::array<uint32_t, 4> sizes = recipe.treeSizes.value_or(recipe.trees.Sizes());
  const uint32_t stored = static_cast<uint32_t>(recipe.frames.size());
  // With a ring frame the last stored record is not counted in the header's frame count.
  const uint32_t frameCount = stored - (recipe.ring ? 1 : 0);

  std::vector<std::vector<uint8_t>> records;
  std::vector<uint8_t> types;
  for (const FrameRecord& frame : recipe.frames) {
    std::vector<uint8_t> record;
    uint8_t type = 0;
    if (frame.palette) {
      type |= 1;
      // The palette is a length byte plus its commands, rounded up to a multiple of 4, and the
      // byte counts 4-byte units. Six command bytes give 8 bytes in all: a length byte of 2, the 6
      // bytes and one zero of padding.
      const size_t length = (frame.palette->size() + 1 + 3) / 4 * 4;
      record.push_back(static_cast<uint8_t>(length / 4));
      Append(record, frame.palette->data(), frame.palette->size());
      record.resize(length, 0);
    }
    for (int k = 0; k < 7; ++k) {
      if (!frame.audio[static_cast<size_t>(k)]) continue;
      // Bit 0 of the type byte marks a palette, and bit k+1 marks a chunk for audio track k.
      type = static_cast<uint8_t>(type | 2u << k);
      const auto& chunk = *frame.audio[static_cast<size_t>(k)];
      Append(record, chunk.data(), chunk.size());
    }
    Append(record, frame.video.data(), frame.video.size());
    record.resize((record.size() + 3) / 4 * 4, 0);
    // Records are padded to a multiple of 4, and a frame with no content still takes 4 zero bytes.
    if (record.empty()) record.resize(4, 0);
    records.push_back(std::move(record));
    types.push_back(type);
  }

  std::vector<uint8_t> out;
  // The signature is padded with spaces and cut to four bytes, so "QRN" is stored as "QRN ".
  Append(out, (recipe.signature + "    ").data(), 4);
  PutU32(out, recipe.width);
  PutU32(out, recipe.height);
  PutU32(out, frameCount);
  PutU32(out, static_cast<uint32_t>(recipe.frameRate));
  PutU32(out, recipe.fileFlags | (recipe.ring ? 1u : 0u));
  for (int i = 0; i < 7; ++i) PutU32(out, 0);
  // After the seven zero words come the tree block's byte size, the four node sizes, seven track
  // formats and one zero word.
  PutU32(out, static_cast<uint32_t>(trees.size()));
  for (uint32_t s : sizes) PutU32(out, s);
  for (uint32_t f : recipe.trackFormat) PutU32(out, f);
  PutU32(out, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    // Record lengths are multiples of 4, which leaves the low two bits free for sizeFlags.
    PutU32(out, static_cast<uint32_t>(records[i].size()) | recipe.frames[i].sizeFlags);
  }
  // Data order is the type bytes, then the tree block, then the records in order.
  Append(out, types.data(), types.size());
  Append(out, trees.data(), trees.size());
  for (const auto& r : records) Append(out, r.data(), r.size());
  return out;
}

TreeWriters SimpleTrees(std::vector<uint16_t> types, std::vector<uint16_t> pairs,
                        std::vector<uint16_t> patterns, std::vector<uint16_t> fulls) {
  TreeWriters t;
  t.type = TreeWriter(std::move(types));
  t.colourPair = TreeWriter(std::move(pairs));
  t.pattern = TreeWriter(std::move(patterns));
  t.full = TreeWriter(std::move(fulls));
  return t;
}

std::vector<uint8_t> SolidFrame(const TreeWriters& trees, uint32_t blocks, uint8_t colour) {
  BitWriter out;
  while (blocks > 0) {
    // One type word covers at most 59 blocks, with run index run-1. 100 blocks give indices 58 and
    // 40. 16 blocks give one word, TypeValue(3, 15, colour), which the type tree must hold or
    // Encode throws.
    const uint32_t run = std::min<uint32_t>(blocks, 59);
    trees.type.Encode(out, TypeValue(3, run - 1, colour));
    blocks -= run;
  }
  return out.Bytes();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode with the default truncation, so an existing file is replaced byte for byte.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quarn::testing
