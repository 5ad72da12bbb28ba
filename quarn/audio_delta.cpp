// The Huffman delta codec: per-channel byte trees over sample deltas, decoded straight into the
// track's ring.
#include <algorithm>
#include <cstring>

#include "quarn/audio_decode.h"
#include "quarn/bit_reader.h"

namespace quarn {

void RingCursor::Put(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), ring_.size() - pos_);
    std::memcpy(ring_.data() + pos_, bytes.data(), n);
    bytes = bytes.subspan(n);
    pos_ += n;
    if (pos_ == ring_.size()) pos_ = 0;
  }
}

size_t DecodeDeltaChunk(std::span<const uint8_t> stream, uint32_t unpacked, std::span<uint8_t> ring,
                        size_t writePos, size_t limit, DeltaTrees& trees) {
  if (ring.empty() || writePos >= ring.size()) return 0;
  limit = std::min<size_t>({limit, unpacked, ring.size()});
  BitReader bits(stream);
  if (!bits.ReadBit()) return 0;  // no data in this chunk
  const bool stereo = bits.ReadBit() != 0;
  const bool wide = bits.ReadBit() != 0;
  const unsigned channels = stereo ? 2 : 1;
  const unsigned treeCount = channels * (wide ? 2 : 1);
  for (unsigned t = 0; t < treeCount; ++t) {
    bits.ReadBit();  // always 1: the tree follows
    if (!trees[t].Read(bits)) return 0;
  }
  const size_t frameBytes = size_t{channels} * (wide ? 2 : 1);
  if (limit < frameBytes) return 0;

  // The first frame is stored raw, right channel first, high byte first.
  uint32_t value[2] = {0, 0};
  for (unsigned c = channels; c-- > 0;) {
    value[c] = wide ? bits.Read(8) << 8 : 0;
    value[c] |= bits.Read(8);
  }
  if (bits.Overrun()) return 0;

  RingCursor out(ring, writePos);
  size_t written = 0;
  auto emit = [&] {
    for (unsigned c = 0; c < channels; ++c) {
      out.Put(static_cast<uint8_t>(value[c]));
      if (wide) out.Put(static_cast<uint8_t>(value[c] >> 8));
    }
    written += frameBytes;
  };
  emit();
  while (limit - written >= frameBytes) {
    uint32_t next[2];
    for (unsigned c = 0; c < channels; ++c) {
      if (wide) {
        const uint32_t low = trees[2 * c].Decode(bits);
        const uint32_t high = trees[2 * c + 1].Decode(bits);
        next[c] = (value[c] + (high << 8 | low)) & 0xFFFF;
      } else {
        next[c] = (value[c] + trees[c].Decode(bits)) & 0xFF;
      }
    }
    // Bits beyond the chunk read as zeros; a frame that needed them is not trusted.
    if (bits.Overrun()) break;
    value[0] = next[0];
    value[1] = next[1];
    emit();
  }
  return written;
}

}  // namespace quarn
