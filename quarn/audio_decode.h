#pragma once
// Decoding of audio chunk payloads into a track's PCM ring: the Huffman delta codec and the
// transform codec. Every decoder stays inside its stream and its ring whatever the stream says;
// a damaged stream simply ends early and the caller plays silence in its place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "quarn/trees.h"

namespace quarn {

// Bytes written into a ring from `start`, wrapping at its end.
class RingCursor {
 public:
  RingCursor(std::span<uint8_t> ring, size_t start) : ring_(ring), pos_(start) {}
  void Put(uint8_t byte) {
    ring_[pos_] = byte;
    if (++pos_ == ring_.size()) pos_ = 0;
  }
  void Put(std::span<const uint8_t> bytes);
  size_t Position() const { return pos_; }

 private:
  std::span<uint8_t> ring_;
  size_t pos_;
};

// The byte trees a Huffman delta chunk carries: at most four, re-read for every chunk.
using DeltaTrees = std::array<ByteTree, 4>;

// Decodes a Huffman delta stream (the bytes after the unpacked-size field) into `ring` at
// `writePos`, wrapping. Writes whole sample frames, at most min(unpacked, limit) bytes, and
// returns how many it wrote.
size_t DecodeDeltaChunk(std::span<const uint8_t> stream, uint32_t unpacked, std::span<uint8_t> ring,
                        size_t writePos, size_t limit, DeltaTrees& trees);

// Constants of the transform codec, shared with its encoder.
namespace transform {
inline constexpr int kBandEdgeCount = 25;
inline constexpr std::array<uint32_t, kBandEdgeCount> kBandEdges = {
    0,    100,  200,  300,  400,  510,  630,  770,  920,  1080,  1270,  1480, 1720,
    2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};
inline constexpr int kQuantizerCount = 96;
inline constexpr std::array<uint32_t, 16> kRunLengths = {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32, 64};
// Q[i] = e^(0.15289165 i).
const std::array<float, kQuantizerCount>& Quantizers();

// The block geometry both ends of the codec derive from the track's rate, channels and variant.
struct Layout {
  uint32_t rate = 0;
  uint32_t channels = 0;
  bool dct = false;            // DCT variant (format bit 26): one transform per channel
  uint32_t baseLength = 0;     // L: samples per channel per block
  uint32_t size = 0;           // N: coefficients per transform
  uint32_t transforms = 0;     // per block
  uint32_t bandCount = 0;      // B
  std::array<uint32_t, kBandEdgeCount + 1> bandStart{};  // b[j]; coefficient 2 b[j] begins band j
  float scale = 0;             // S = 2 / sqrt(N)
  uint32_t blockSamples = 0;   // channels x L
  uint32_t overlapSamples = 0; // O / 2
  uint32_t OutputBytes() const { return (blockSamples - overlapSamples) * 2; }
};
// False for rates of 0 or above 24 bits and channel counts other than 1 and 2.
bool MakeLayout(uint32_t rate, uint32_t channels, bool dct, Layout* layout);

// Inverse transforms in floating point, N points each (through an FFT).
class InverseTransform {
 public:
  explicit InverseTransform(const Layout& layout);
  // Replaces c[0..N) by x[0..N) of the variant's definition, unscaled.
  void Run(std::span<float> c);
  // In place, v[k] = sum_j V[j] e^(+2 pi i j k / N) over the N points (the encoder's forward
  // transforms use it on conjugates).
  void Fft(std::span<float> re, std::span<float> im);
  // e^(i pi j / 2N) of the DCT variant, j < N.
  float TwistRe(uint32_t j) const { return twistRe_[j]; }
  float TwistIm(uint32_t j) const { return twistIm_[j]; }

 private:
  bool dct_;
  uint32_t n_;
  std::vector<float> cosTable_, sinTable_;      // per stage of length 2h: e^(2 pi i k / 2h), k < h, at offset h - 1
  std::vector<float> twistRe_, twistIm_;        // DCT: e^(i pi j / 2N)
  void Butterflies(float* re, float* im, uint32_t size, const std::vector<uint32_t>& reversed);
  void RealInverse(std::span<float> v);
  std::vector<uint32_t> reversed_, reversedHalf_;
  std::vector<float> re_, im_, halfRe_, halfIm_, scratch_;
};
}  // namespace transform

class TransformDecoder {
 public:
  // Null for layouts the codec cannot have.
  static std::unique_ptr<TransformDecoder> Create(uint32_t rate, uint32_t channels, bool dct);

  // Decodes the block that starts at byte `offset` (a multiple of 4) of `stream`. Returns its
  // output (block bytes minus the overlap), or nothing when the block runs past the stream;
  // `*next` receives the offset of the following block.
  std::span<const uint8_t> DecodeBlock(std::span<const uint8_t> stream, size_t offset, size_t* next);

  const transform::Layout& Layout() const { return layout_; }

 private:
  explicit TransformDecoder(const transform::Layout& layout);
  transform::Layout layout_;
  transform::InverseTransform inverse_;
  std::vector<float> coefficients_;
  std::vector<int16_t> samples_;
  std::vector<int16_t> saved_;
  std::vector<uint8_t> output_;
  bool first_ = true;
};

// Decodes the transform blocks of a chunk stream until `unpacked` bytes were produced, each
// block's output whole, writing at most `limit` bytes into `ring` at `writePos`. Returns the
// bytes written.
size_t DecodeTransformChunk(TransformDecoder& decoder, std::span<const uint8_t> stream,
                            uint32_t unpacked, std::span<uint8_t> ring, size_t writePos, size_t limit);

}  // namespace quarn
