// Audio input of outside origin: the chunk decoders of the playback library (Huffman delta and
// both transform variants) into a small ring. The first byte picks the decoder and its format.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quarn/audio_decode.h"

namespace {

void DecodeChunk(uint8_t selector, std::span<const uint8_t> stream) {
  std::vector<uint8_t> ring(4096 + selector);
  const size_t writePos = selector * 13u % ring.size();
  const uint32_t unpacked = selector & 0x40 ? 0xFFFFFFFFu : 3000u + selector;
  if ((selector & 3) == 0) {
    quarn::DeltaTrees trees;
    quarn::DecodeDeltaChunk(stream, unpacked, ring, writePos, ring.size() - (selector & 7), trees);
    return;
  }
  static const uint32_t kRates[4] = {8000, 22050, 44100, 11025};
  const uint32_t rate = kRates[(selector >> 2) & 3];
  const uint32_t channels = (selector & 0x10) ? 2 : 1;
  if (auto decoder = quarn::TransformDecoder::Create(rate, channels, (selector & 1) != 0)) {
    quarn::DecodeTransformChunk(*decoder, stream, unpacked, ring, writePos, ring.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> input(data, size);
  DecodeChunk(input[0], input.subspan(1));
  return 0;
}
