// The transform codec's decoder: quantized DCT or DFT coefficients per block, inverse
// transformed, rounded, clipped and crossfaded over a short overlap with the previous block.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "quarn/audio_decode.h"
#include "quarn/bit_reader.h"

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
    : dct_(layout.dct),
      n_(layout.size),
      re_(layout.size),
      im_(layout.size),
      halfRe_(layout.size / 2),
      halfIm_(layout.size / 2),
      scratch_(layout.size) {
  const double pi = std::numbers::pi;
  // Each stage's twiddles lie side by side, so the butterflies read them in order.
  cosTable_.resize(n_);
  sinTable_.resize(n_);
  for (uint32_t half = 1; half < n_; half <<= 1) {
    for (uint32_t k = 0; k < half; ++k) {
      cosTable_[half - 1 + k] = static_cast<float>(std::cos(pi * k / half));
      sinTable_[half - 1 + k] = static_cast<float>(std::sin(pi * k / half));
    }
  }
  if (dct_) {
    twistRe_.resize(n_);
    twistIm_.resize(n_);
    for (uint32_t j = 0; j < n_; ++j) {
      twistRe_[j] = static_cast<float>(std::cos(pi * j / (2.0 * n_)));
      twistIm_[j] = static_cast<float>(std::sin(pi * j / (2.0 * n_)));
    }
  }
  auto reversal = [](uint32_t size) {
    std::vector<uint32_t> table(size);
    const unsigned bits = static_cast<unsigned>(std::countr_zero(size));
    for (uint32_t i = 0; i < size; ++i) {
      uint32_t r = 0;
      for (unsigned b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
      table[i] = r;
    }
    return table;
  };
  reversed_ = reversal(n_);
  reversedHalf_ = reversal(n_ / 2);
}

void InverseTransform::Butterflies(float* re, float* im, uint32_t size, const std::vector<uint32_t>& reversed) {
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t r = reversed[i];
    if (r > i) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
  for (uint32_t len = 2; len <= size; len <<= 1) {
    const uint32_t half = len / 2;
    const float* cosines = cosTable_.data() + half - 1;
    const float* sines = sinTable_.data() + half - 1;
    for (uint32_t start = 0; start < size; start += len) {
      float* __restrict ar = re + start;
      float* __restrict ai = im + start;
      float* __restrict br = ar + half;
      float* __restrict bi = ai + half;
      for (uint32_t k = 0; k < half; ++k) {
        const float wr = cosines[k];
        const float wi = sines[k];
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

void InverseTransform::Fft(std::span<float> re, std::span<float> im) { Butterflies(re.data(), im.data(), n_, reversed_); }

// With X (re_, im_) the spectrum of a real sequence v of N points, v[n] = sum_k X[k] e^(2 pi i kn/N):
// the even and odd points come out as the real and imaginary parts of an N/2-point transform of
// Z[k] = (X[k] + X[k + N/2]) + i e^(2 pi i k/N) (X[k] - X[k + N/2]).
void InverseTransform::RealInverse(std::span<float> v) {
  const uint32_t h = n_ / 2;
  const float* wr = cosTable_.data() + h - 1;  // e^(2 pi i k / N), k < N/2
  const float* wi = sinTable_.data() + h - 1;
  for (uint32_t k = 0; k < h; ++k) {
    const float er = re_[k] + re_[k + h];
    const float ei = im_[k] + im_[k + h];
    const float dr = re_[k] - re_[k + h];
    const float di = im_[k] - im_[k + h];
    // i w (d) = i (wr + i wi)(dr + i di) = -(wr di + wi dr) + i (wr dr - wi di)
    halfRe_[k] = er - (wr[k] * di + wi[k] * dr);
    halfIm_[k] = ei + (wr[k] * dr - wi[k] * di);
  }
  Butterflies(halfRe_.data(), halfIm_.data(), h, reversedHalf_);
  for (uint32_t m = 0; m < h; ++m) {
    v[2 * m] = halfRe_[m];
    v[2 * m + 1] = halfIm_[m];
  }
}

void InverseTransform::Run(std::span<float> c) {
  const uint32_t n = n_;
  if (dct_) {
    // x[2m] = v[m] and x[2m+1] = v[N-1-m], where v is the real inverse DFT of
    // e^(i pi k / 2N) (d[k] - i d[N-k]) with d[0] = c[0], d[k] = c[k] / 2 and d[N] = 0.
    for (uint32_t k = 0; k < n; ++k) {
      const float a = k == 0 ? c[0] : c[k] / 2;
      const float b = k == 0 ? 0.0f : c[n - k] / 2;
      re_[k] = twistRe_[k] * a + twistIm_[k] * b;
      im_[k] = twistIm_[k] * a - twistRe_[k] * b;
    }
    RealInverse(scratch_);
    for (uint32_t m = 0; m < n / 2; ++m) {
      c[2 * m] = scratch_[m];
      c[2 * m + 1] = scratch_[n - 1 - m];
    }
    return;
  }
  // The real inverse DFT of the spectrum c0/2, (c[2j] - i c[2j+1])/2 ..., c1/2 and its mirror.
  re_[0] = c[0] / 2;
  im_[0] = 0;
  re_[n / 2] = c[1] / 2;
  im_[n / 2] = 0;
  for (uint32_t j = 1; j < n / 2; ++j) {
    re_[j] = c[2 * j] / 2;
    im_[j] = -c[2 * j + 1] / 2;
    re_[n - j] = re_[j];
    im_[n - j] = -im_[j];
  }
  RealInverse(c);
}

}  // namespace transform

namespace {

// Least-significant-bit-first reads from a bounded stream, counting the bits taken; past its end
// the bits read as 0 and Overrun() tells.
class BlockBits {
 public:
  BlockBits(std::span<const uint8_t> data, size_t bytePos) : reader_(data.subspan(bytePos)), start_(bytePos * 8) {}
  uint32_t Read(unsigned n) {  // n <= 32
    taken_ += n;
    return reader_.Read(n);
  }
  uint32_t Peek(unsigned n) {  // n <= 32
    reader_.Ensure(n);
    return reader_.Peek(n);
  }
  void Consume(unsigned n) {
    taken_ += n;
    reader_.Consume(n);
  }
  bool Overrun() const { return reader_.Overrun(); }
  size_t BitPosition() const { return start_ + taken_; }

 private:
  BitReader reader_;
  size_t start_;
  size_t taken_ = 0;
};

// Rounds to the nearest integer, ties to even, for |v| < 2^22 (the default rounding mode does
// the work when the magic constant is added and taken away again).
inline float RoundToEven(float v) {
  constexpr float kMagic = 12582912.0f;  // 1.5 * 2^23
  return (v + kMagic) - kMagic;
}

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
        // A value and the sign that follows it when it is not 0 are looked at together.
        const uint32_t mask = (1u << width) - 1;
        uint32_t k = i;
        while (k < end) {
          if (band < l.bandCount && k == 2 * l.bandStart[band]) current = q[band++];
          // Up to the next band start (or the segment end) the quantizer stays.
          uint32_t stop = end;
          if (band < l.bandCount && 2 * l.bandStart[band] > k) stop = std::min(stop, 2 * l.bandStart[band]);
          // Without branches: zeros and signs come in no predictable order.
          for (; k < stop; ++k) {
            const uint32_t word = bits.Peek(width + 1);
            const uint32_t v = word & mask;
            const uint32_t nonzero = v != 0 ? 1u : 0u;
            const uint32_t negative = (word >> width) & nonzero;
            const float magnitude = static_cast<float>(v) * current;
            c[k] = std::bit_cast<float>(std::bit_cast<uint32_t>(magnitude) ^ (negative << 31));
            bits.Consume(width + nonzero);
          }
        }
      }
      i = end;
    }
    if (bits.Overrun()) return {};
    inverse_.Run(coefficients_);
    for (uint32_t k = 0; k < n; ++k) {
      const float v = c[k] * l.scale;
      int16_t s;
      if (v >= -32768.0f && v <= 32767.0f) {
        s = static_cast<int16_t>(RoundToEven(v));
      } else {
        s = v > 0 ? int16_t{32767} : v < 0 ? int16_t{-32768} : int16_t{0};  // NaN from damage: silence
      }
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
