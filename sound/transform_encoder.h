#pragma once
// The transform codec's encoder: blocks of 16-bit PCM turned into the quantized coefficients
// the playback library's transform decoder reads. Each block covers the samples its output
// delivers plus the short overlap the decoder crossfades into the next block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "quarn/audio_decode.h"

struct TransformEncoder {
 public:
  // `quality` 0 (finest) to 99 (coarsest); null for layouts the codec cannot have.
  static std::unique_ptr<TransformEncoder> Create(uint32_t rate, uint32_t channels, bool dct, uint32_t quality);

  // PCM bytes one block delivers: the encoder's input block size.
  uint32_t InputBytes() const { return layout_.OutputBytes(); }
  const quarn::transform::Layout& Layout() const { return layout_; }

  // Takes 16-bit interleaved PCM and appends every block whose samples are complete to `out`;
  // returns the PCM bytes those blocks deliver when decoded.
  size_t Put(std::span<const uint8_t> pcm, std::vector<uint8_t>& out);
  // Pads what is left with silence so that every sample given is delivered.
  size_t Flush(std::vector<uint8_t>& out);
  bool HasPending() const { return !pending_.empty(); }
  // Encodes one block of layout().blockSamples samples (the fuzz and test entry).
  void EncodeBlock(std::span<const int16_t> window, std::vector<uint8_t>& out);

 private:
  TransformEncoder(const quarn::transform::Layout& layout, uint32_t quality);
  void Forward(std::span<const float> x, std::span<float> c);
  void EncodeTransform(std::span<const float> c);

  quarn::transform::Layout layout_;
  quarn::transform::InverseTransform fft_;  // its FFT serves the forward transforms too
  float noiseRatio_ = 0;  // quantizer step per band, relative to the band's level
  float floorRatio_ = 0;  // ... and to the loudest band's level
  std::vector<int16_t> pending_;
  std::vector<float> x_, c_, re_, im_;
  std::vector<uint32_t> values_;
  // Bits of the block being written.
  std::vector<uint8_t>* out_ = nullptr;
  uint64_t bitAcc_ = 0;
  unsigned bitCount_ = 0;
  void PutBits(uint32_t value, unsigned count);
  void AlignWord();
};
