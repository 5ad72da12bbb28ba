// The transform codec's decoder: quantized DCT or DFT coefficients per block, inverse
// transformed, rounded, clipped and crossfaded over a short overlap with the previous block.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "quarn/audio_decode.h"

namespace quarn {

namespace transform {

const std::array<float, kQuantizerCount>& Quantizers() {
  static const std::array<float, kQuantizerCount> table = [] {
    std::array<float, kQuantizerCount> q{};
    for (int i = 0; i < kQuantizerCount; ++i) q[static_cast<size_t>(i)] = static_cast<float>(std::exp(0.15289165 * i));
    return q;
  }();
  return table;
}

bool MakeLayout(uint32_t rate, uint32_t channels, bool dct, Layout* layout) {
  if (rate == 0 || rate > 0xFFFFFF || (channels != 1 && channels != 2)) return false;
  Layout l;
  l.rate = rate;
  l.channels = channels;
  l.dct = dct;
  l.baseLength = rate < 22050 ? 512 : rate < 44100 ? 1024 : 2048;
  l.size = dct ? l.baseLength : l.baseLength * channels;
  l.transforms = dct ? channels : 1;
  const uint32_t half = dct ? (rate + 1) / 2 : (rate * channels + 1) / 2;
  while (l.bandCount < static_cast<uint32_t>(kBandEdgeCount) && kBandEdges[l.bandCount] < half) ++l.bandCount;
  for (uint32_t j = 0; j < l.bandCount; ++j) {
    l.bandStart[j] = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{kBandEdges[j]} * (l.size / 2) / half));
  }
  l.bandStart[l.bandCount] = l.size / 2;
  l.scale = 2.0f / std::sqrt(static_cast<float>(l.size));
  l.blockSamples = channels * l.baseLength;
  l.overlapSamples = l.blockSamples / 16;
  *layout = l;
  return true;
}

InverseTransform::InverseTransform(const Layout& layout)
    : dct_(layout.dct), n_(layout.size), re_(layout.size), im_(layout.size) {
  const double pi = std::numbers::pi;
  cosTable_.resize(n_ / 2);
  sinTable_.resize(n_ / 2);
  for (uint32_t k = 0; k < n_ / 2; ++k) {
    cosTable_[k] = static_cast<float>(std::cos(2 * pi * k / n_));
    sinTable_[k] = static_cast<float>(std::sin(2 * pi * k / n_));
  }
  if (dct_) {
    twistRe_.resize(n_);
    twistIm_.resize(n_);
    for (uint32_t j = 0; j < n_; ++j) {
      twistRe_[j] = static_cast<float>(std::cos(pi * j / (2.0 * n_)));
      twistIm_[j] = static_cast<float>(std::sin(pi * j / (2.0 * n_)));
    }
  }
  reversed_.resize(n_);
  const unsigned bits = static_cast<unsigned>(std::countr_zero(n_));
  for (uint32_t i = 0; i < n_; ++i) {
    uint32_t r = 0;
    for (unsigned b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    reversed_[i] = r;
  }
}

// In place, v[k] = sum_j V[j] e^(+2 pi i j k / N).
void InverseTransform::Fft(std::span<float> re, std::span<float> im) {
  for (uint32_t i = 0; i < n_; ++i) {
    const uint32_t r = reversed_[i];
    if (r > i) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
  for (uint32_t len = 2; len <= n_; len <<= 1) {
    const uint32_t half = len / 2;
    const uint32_t step = n_ / len;
    for (uint32_t start = 0; start < n_; start += len) {
      float* ar = re.data() + start;
      float* ai = im.data() + start;
      float* br = ar + half;
      float* bi = ai + half;
      for (uint32_t k = 0; k < half; ++k) {
        const float wr = cosTable_[k * step];
        const float wi = sinTable_[k * step];
        const float tr = br[k] * wr - bi[k] * wi;
        const float ti = br[k] * wi + bi[k] * wr;
        br[k] = ar[k] - tr;
        bi[k] = ai[k] - ti;
        ar[k] += tr;
        ai[k] += ti;
      }
    }
  }
}

void InverseTransform::Run(std::span<float> c) {
  const uint32_t n = n_;
  if (dct_) {
    // With V[j] = c[j] e^(i pi j / 2N) and v = the inverse DFT of V, Re v[m] is x[2m] for
    // m < N/2 and x[2N - 1 - 2m] above.
    for (uint32_t j = 0; j < n; ++j) {
      re_[j] = c[j] * twistRe_[j];
      im_[j] = c[j] * twistIm_[j];
    }
    Fft(re_, im_);
    for (uint32_t m = 0; m < n / 2; ++m) c[2 * m] = re_[m];
    for (uint32_t m = n / 2; m < n; ++m) c[2 * n - 1 - 2 * m] = re_[m];
    return;
  }
  // A real inverse DFT: Y[0] = c0 / 2, Y[N/2] = c1 / 2, Y[j] = c[2j] - i c[2j+1], zero above.
  std::fill(re_.begin(), re_.end(), 0.0f);
  std::fill(im_.begin(), im_.end(), 0.0f);
  re_[0] = c[0] / 2;
  re_[n / 2] = c[1] / 2;
  for (uint32_t j = 1; j < n / 2; ++j) {
    re_[j] = c[2 * j];
    im_[j] = -c[2 * j + 1];
  }
  Fft(re_, im_);
  std::copy(re_.begin(), re_.end(), c.begin());
}

}  // namespace transform

namespace {

// Least-significant-bit-first reads from a bounded stream; past its end the bits read as 0 and
// Overrun() tells.
class BlockBits {
 public:
  BlockBits(std::span<const uint8_t> data, size_t bytePos) : data_(data), pos_(bytePos * 8) {}
  uint32_t Read(unsigned n) {  // n <= 32
    const size_t byte = pos_ >> 3;
    const unsigned shift = static_cast<unsigned>(pos_ & 7);
    uint64_t word = 0;
    if (byte + 8 <= data_.size()) {
      std::memcpy(&word, data_.data() + byte, 8);
    } else if (byte < data_.size()) {
      std::memcpy(&word, data_.data() + byte, data_.size() - byte);
    }
    pos_ += n;
    return static_cast<uint32_t>((word >> shift) & ((uint64_t{1} << n) - 1));
  }
  bool Overrun() const { return pos_ > data_.size() * 8; }
  size_t BitPosition() const { return pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_;
};

float ReadFloat29(BlockBits& bits) {
  const int exponent = static_cast<int>(bits.Read(5));
  const uint32_t mantissa = bits.Read(23);
  const float value = std::ldexp(static_cast<float>(mantissa), exponent - 23);
  return bits.Read(1) ? -value : value;
}

}  // namespace

TransformDecoder::TransformDecoder(const transform::Layout& layout)
    : layout_(layout),
      inverse_(layout),
      coefficients_(layout.size),
      samples_(layout.blockSamples),
      saved_(layout.overlapSamples),
      output_(layout.OutputBytes()) {}

std::unique_ptr<TransformDecoder> TransformDecoder::Create(uint32_t rate, uint32_t channels, bool dct) {
  transform::Layout layout;
  if (!transform::MakeLayout(rate, channels, dct, &layout)) return nullptr;
  return std::unique_ptr<TransformDecoder>(new TransformDecoder(layout));
}

std::span<const uint8_t> TransformDecoder::DecodeBlock(std::span<const uint8_t> stream, size_t offset,
                                                       size_t* next) {
  const transform::Layout& l = layout_;
  const auto& quantizers = transform::Quantizers();
  const uint32_t n = l.size;
  *next = stream.size();
  if (offset >= stream.size()) return {};
  BlockBits bits(stream, offset);
  if (l.dct) bits.Read(2);
  std::array<float, transform::kBandEdgeCount> q{};
  for (uint32_t t = 0; t < l.transforms; ++t) {
    float* c = coefficients_.data();
    c[0] = ReadFloat29(bits);
    c[1] = ReadFloat29(bits);
    for (uint32_t j = 0; j < l.bandCount; ++j) q[j] = quantizers[std::min<uint32_t>(bits.Read(8), 95)];
    float current = 0.0f;
    uint32_t band = 0;
    uint32_t i = 2;
    while (i < n) {
      if (bits.Overrun()) return {};
      uint32_t end = i + (bits.Read(1) ? transform::kRunLengths[bits.Read(4)] * 8 : 8);
      end = std::min(end, n);
      const unsigned width = bits.Read(4);
      if (width == 0) {
        std::fill(c + i, c + end, 0.0f);
        while (band < l.bandCount && 2 * l.bandStart[band] < end) current = q[band++];
      } else {
        for (uint32_t k = i; k < end; ++k) {
          if (band < l.bandCount && k == 2 * l.bandStart[band]) current = q[band++];
          const uint32_t v = bits.Read(width);
          if (v == 0) {
            c[k] = 0.0f;
          } else {
            const float magnitude = static_cast<float>(v) * current;
            c[k] = bits.Read(1) ? -magnitude : magnitude;
          }
        }
      }
      i = end;
    }
    if (bits.Overrun()) return {};
    inverse_.Run(coefficients_);
    for (uint32_t k = 0; k < n; ++k) {
      const float v = std::nearbyint(c[k] * l.scale);
      // Damaged streams can produce NaN; it plays as silence.
      const int16_t s = std::isnan(v) ? int16_t{0} : static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
      if (l.dct && l.channels == 2) {
        samples_[2 * k + t] = s;
      } else {
        samples_[k] = s;
      }
    }
  }
  *next = (bits.BitPosition() + 31) / 32 * 4;

  const uint32_t overlap = l.overlapSamples;
  if (!first_) {
    const int shift = std::countr_zero(overlap);
    for (uint32_t i = 0; i < overlap; ++i) {
      const int32_t mixed = (int32_t{saved_[i]} * static_cast<int32_t>(overlap - i) + int32_t{samples_[i]} * static_cast<int32_t>(i)) >> shift;
      samples_[i] = static_cast<int16_t>(mixed);
    }
  }
  std::copy(samples_.end() - overlap, samples_.end(), saved_.begin());
  first_ = false;
  const uint32_t out = l.blockSamples - overlap;
  for (uint32_t i = 0; i < out; ++i) {
    const uint16_t u = static_cast<uint16_t>(samples_[i]);
    output_[2 * i] = static_cast<uint8_t>(u);
    output_[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
  return output_;
}

size_t DecodeTransformChunk(TransformDecoder& decoder, std::span<const uint8_t> stream, uint32_t unpacked,
                            std::span<uint8_t> ring, size_t writePos, size_t limit) {
  if (ring.empty() || writePos >= ring.size()) return 0;
  limit = std::min(limit, ring.size());
  RingCursor out(ring, writePos);
  size_t produced = 0;
  size_t offset = 0;
  while (produced < unpacked && produced < limit) {
    size_t next = 0;
    const std::span<const uint8_t> block = decoder.DecodeBlock(stream, offset, &next);
    if (block.empty()) break;
    const size_t n = std::min(block.size(), limit - produced);
    out.Put(block.first(n));
    produced += n;
    offset = next;
  }
  return produced;
}

}  // namespace quarn
