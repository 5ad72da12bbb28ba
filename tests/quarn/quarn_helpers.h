#pragma once
// Test-side writers: a least-significant-bit-first bit writer, big trees over chosen values,
// and whole Quarn files assembled from frame records.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarn::testing {

class BitWriter {
 public:
  void Put(uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) PutBit(value >> i & 1);
  }
  void PutBit(bool bit) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() = static_cast<uint8_t>(bytes_.back() | 1u << (bits_ % 8));
    ++bits_;
  }
  void Append(const BitWriter& other);
  size_t BitCount() const { return bits_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

struct Code {
  uint32_t bits = 0;  // first bit to write in bit 0
  unsigned length = 0;
};

// A balanced byte tree over the distinct values given.
class ByteTreeWriter {
 public:
  explicit ByteTreeWriter(std::vector<uint8_t> values);
  void Write(BitWriter& out) const;  // structure and closing bit
  void Encode(BitWriter& out, uint8_t value) const;

 private:
  void WriteRange(BitWriter& out, size_t begin, size_t end) const;
  std::vector<uint8_t> values_;
  std::map<uint8_t, Code> codes_;
};

// A balanced big tree over the distinct leaf values given (escape values may be among them).
class TreeWriter {
 public:
  TreeWriter() = default;  // absent tree
  explicit TreeWriter(std::vector<uint16_t> values,
                      std::array<uint16_t, 3> escapes = {0xFFFF, 0xFFFE, 0xFFFD});
  void Write(BitWriter& out) const;  // presence bit and everything after it
  void Encode(BitWriter& out, uint16_t value) const;
  // Node storage the decoder needs: 4 bytes per node plus 12 for the cache cells.
  uint32_t NodeBytes() const;
  bool present() const { return !values_.empty(); }

 private:
  void WriteRange(BitWriter& out, size_t begin, size_t end) const;
  std::vector<uint16_t> values_;
  std::array<uint16_t, 3> escapes_{};
  std::optional<ByteTreeWriter> low_;
  std::optional<ByteTreeWriter> high_;
  std::map<uint16_t, Code> codes_;
};

struct TreeWriters {
  TreeWriter pattern;
  TreeWriter colourPair;
  TreeWriter full;
  TreeWriter type;
  std::vector<uint8_t> Block() const;
  std::array<uint32_t, 4> Sizes() const;
};

// Type value of a run: block type, run-table index and solid colour.
inline uint16_t TypeValue(unsigned type, unsigned runIndex, unsigned colour = 0) {
  return static_cast<uint16_t>(colour << 8 | runIndex << 2 | type);
}

struct FrameRecord {
  std::optional<std::vector<uint8_t>> palette;  // commands, without the length byte
  std::array<std::optional<std::vector<uint8_t>>, 7> audio;  // whole chunks, length field included
  std::vector<uint8_t> video;
  uint32_t sizeFlags = 0;  // the two low flag bits of the size entry
};

struct FileSpec {
  std::string signature = "QRN2";
  uint32_t width = 16;
  uint32_t height = 16;
  int32_t frameRate = 100;
  uint32_t fileFlags = 0;  // the ring bit is set from `ring`
  std::array<uint32_t, 7> trackFormat{};
  TreeWriters trees;
  std::optional<std::array<uint32_t, 4>> treeSizes;  // default: what the trees need
  std::vector<FrameRecord> frames;
  bool ring = false;  // the last record is the ring frame
};

std::vector<uint8_t> BuildFile(const FileSpec& recipe);

// Convenience: trees with every type value a test needs and a few colour values.
TreeWriters SimpleTrees(std::vector<uint16_t> types, std::vector<uint16_t> pairs = {0x0102},
                        std::vector<uint16_t> patterns = {0x00FF},
                        std::vector<uint16_t> fulls = {0x0304});

// A frame that paints the whole picture with one solid colour (`blocks` blocks in total).
std::vector<uint8_t> SolidFrame(const TreeWriters& trees, uint32_t blocks, uint8_t colour);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace quarn::testing
