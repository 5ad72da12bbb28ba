// Transform encoding: forward DCT or real DFT of each block (through the decoder's FFT), one
// quantizer per band chosen from the band's level, and segments as narrow as their largest
// quantized value allows, with runs of equally wide segments merged.
#include "sound/transform_encoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "vocabulary/little_endian.h"

namespace {

using quarn::transform::kBandEdgeCount;
using quarn::transform::kQuantizerCount;
using quarn::transform::kRunLengths;
using quarn::transform::Quantizers;

constexpr double kQuantizerLog = 0.15289165;  // ln of the ratio between neighbouring quantizers
constexpr uint32_t kMaxValue = 32767;        // 15 bits, the widest segment
// How far each band's step follows the band's own level rather than the block's (0: one step for
// all, the least noise for the bits; 1: the same signal-to-noise ratio in every band).
constexpr double kBandLean = 0.2;
// Values are rounded towards zero by this much: small values become 0 and segments narrower,
// which buys more than the little noise it adds.
constexpr double kDeadZone = 0.2;

unsigned BitsFor(uint32_t v) { return v == 0 ? 0u : static_cast<unsigned>(std::bit_width(v)); }

}  // namespace

TransformEncoder::TransformEncoder(const quarn::transform::Layout& layout, uint32_t quality)
    : layout_(layout),
      fft_(layout),
      x_(layout.size),
      c_(layout.size),
      re_(layout.size),
      im_(layout.size),
      values_(layout.size) {
  quality = std::min<uint32_t>(quality, 99);
  // Quality 0 keeps the quantization noise about 36 dB under the block's level; every 10 steps
  // of quality allow about 5 dB more.
  noiseRatio_ = static_cast<float>(0.05 * std::pow(10.0, quality / 40.0));
  floorRatio_ = static_cast<float>(std::pow(10.0, (-70.0 + quality * 0.5) / 20.0));
}

std::unique_ptr<TransformEncoder> TransformEncoder::Create(uint32_t rate, uint32_t channels, bool dct,
                                                           uint32_t quality) {
  quarn::transform::Layout layout;
  if (!quarn::transform::MakeLayout(rate, channels, dct, &layout)) return nullptr;
  return std::unique_ptr<TransformEncoder>(new TransformEncoder(layout, quality));
}

void TransformEncoder::PutBits(uint32_t value, unsigned count) {
  bitAcc_ |= uint64_t{value & static_cast<uint32_t>((uint64_t{1} << count) - 1)} << bitCount_;
  bitCount_ += count;
  while (bitCount_ >= 8) {
    out_->push_back(static_cast<uint8_t>(bitAcc_));
    bitAcc_ >>= 8;
    bitCount_ -= 8;
  }
}

void TransformEncoder::AlignWord() {
  if (bitCount_ > 0) PutBits(0, 8 - bitCount_);
  while (out_->size() % 4 != 0) out_->push_back(0);
}

// c from x, scaled so that the decoder's inverse and its output scale give x back.
void TransformEncoder::Forward(std::span<const float> x, std::span<float> c) {
  const uint32_t n = layout_.size;
  const float norm = 1.0f / std::sqrt(static_cast<float>(n));
  if (layout_.dct) {
    // DCT-II through an N-point FFT of the even samples followed by the odd ones reversed.
    for (uint32_t i = 0; i < n / 2; ++i) {
      re_[i] = x[2 * i];
      re_[n - 1 - i] = x[2 * i + 1];
    }
    std::fill(im_.begin(), im_.end(), 0.0f);
    fft_.Fft(re_, im_);
    for (uint32_t j = 0; j < n; ++j) {
      const float value = fft_.TwistRe(j) * re_[j] - fft_.TwistIm(j) * im_[j];
      c[j] = value * norm;
    }
    c[0] *= 0.5f;
    return;
  }
  std::copy(x.begin(), x.end(), re_.begin());
  std::fill(im_.begin(), im_.end(), 0.0f);
  fft_.Fft(re_, im_);
  c[0] = re_[0] * norm;
  c[1] = re_[n / 2] * norm;
  for (uint32_t j = 1; j < n / 2; ++j) {
    c[2 * j] = re_[j] * norm;
    c[2 * j + 1] = im_[j] * norm;
  }
}

void TransformEncoder::EncodeTransform(std::span<const float> c) {
  const quarn::transform::Layout& l = layout_;
  const uint32_t n = l.size;
  const auto& q = Quantizers();

  // The two leading coefficients as 29-bit floats: exponent, mantissa, sign.
  for (int k = 0; k < 2; ++k) {
    const double magnitude = std::fabs(static_cast<double>(c[static_cast<size_t>(k)]));
    int exponent = 0;
    uint32_t mantissa = 0;
    if (magnitude > 0) {
      exponent = std::clamp(static_cast<int>(std::floor(std::log2(magnitude))) + 1, 0, 23);
      double m = std::nearbyint(std::ldexp(magnitude, 23 - exponent));
      if (m >= 8388608.0 && exponent < 23) {
        ++exponent;
        m = std::nearbyint(std::ldexp(magnitude, 23 - exponent));
      }
      mantissa = static_cast<uint32_t>(std::min(m, 8388607.0));
    }
    PutBits(static_cast<uint32_t>(exponent), 5);
    PutBits(mantissa, 23);
    PutBits(c[static_cast<size_t>(k)] < 0 ? 1 : 0, 1);
  }

  // One quantizer per band from the band's level, never so fine that a value needs more than
  // 15 bits.
  std::array<double, kBandEdgeCount> rms{};
  std::array<double, kBandEdgeCount> peak{};
  double loudest = 0;
  for (uint32_t j = 0; j < l.bandCount; ++j) {
    const uint32_t from = std::min(2 * l.bandStart[j], n);
    const uint32_t to = std::min(2 * l.bandStart[j + 1], n);
    double sum = 0;
    for (uint32_t k = from; k < to; ++k) {
      sum += double{c[k]} * c[k];
      peak[j] = std::max(peak[j], std::fabs(double{c[k]}));
    }
    rms[j] = to > from ? std::sqrt(sum / (to - from)) : 0.0;
    loudest = std::max(loudest, rms[j]);
  }
  double all = 0;
  for (uint32_t k = 2; k < n; ++k) all += double{c[k]} * c[k];
  const double overall = std::sqrt(all / (n - 2));
  std::array<uint8_t, kBandEdgeCount> index{};
  std::array<float, kBandEdgeCount> step{};
  for (uint32_t j = 0; j < l.bandCount; ++j) {
    // Mostly the same step everywhere (the least noise for the bits), leaning a little towards
    // each band's own level, where louder sound hides more noise.
    const double level = std::pow(std::max(overall, 1e-9), 1 - kBandLean) * std::pow(std::max(rms[j], 1e-9), kBandLean);
    const double wanted = std::max({noiseRatio_ * level, floorRatio_ * loudest, peak[j] / kMaxValue, 1.0});
    const int i = std::clamp(static_cast<int>(std::ceil(std::log(wanted) / kQuantizerLog - 1e-6)), 0, kQuantizerCount - 1);
    index[j] = static_cast<uint8_t>(i);
    step[j] = q[static_cast<size_t>(i)];
    PutBits(index[j], 8);
  }

  // Widths of the groups of 8 coefficients with the band in force by position, to choose the
  // segments; the values themselves are taken below with the band the decoder will be in.
  auto quantize = [&](uint32_t k, float quantizer) -> uint32_t {
    if (quantizer <= 0) return 0;
    const double v = std::floor(std::fabs(double{c[k]}) / quantizer + 0.5 - kDeadZone);
    return static_cast<uint32_t>(std::min<double>(v, kMaxValue));
  };
  const uint32_t groups = (n - 2 + 7) / 8;
  std::vector<unsigned> width(groups, 0);
  {
    uint32_t band = 0;
    float current = 0;
    for (uint32_t k = 2; k < n; ++k) {
      while (band < l.bandCount && 2 * l.bandStart[band] <= k) current = step[band++];
      width[(k - 2) / 8] = std::max(width[(k - 2) / 8], BitsFor(quantize(k, current)));
    }
  }

  uint32_t band = 0;
  float current = 0;
  uint32_t g = 0;
  while (g < groups) {
    uint32_t same = 1;
    while (g + same < groups && width[g + same] == width[g]) ++same;
    int run = -1;
    for (int r = 15; r >= 0; --r) {
      if (kRunLengths[static_cast<size_t>(r)] <= same) {
        run = r;
        break;
      }
    }
    const uint32_t i = 2 + 8 * g;
    const uint32_t span = run >= 0 ? kRunLengths[static_cast<size_t>(run)] : 1;
    const uint32_t end = std::min(i + span * 8, n);
    // Values as the decoder will scale them if the segment has a width.
    uint32_t walkBand = band;
    float walkCurrent = current;
    uint32_t largest = 0;
    for (uint32_t k = i; k < end; ++k) {
      if (walkBand < l.bandCount && k == 2 * l.bandStart[walkBand]) walkCurrent = step[walkBand++];
      values_[k] = quantize(k, walkCurrent);
      largest = std::max(largest, values_[k]);
    }
    const unsigned w = BitsFor(largest);
    if (run >= 0) {
      PutBits(1, 1);
      PutBits(static_cast<uint32_t>(run), 4);
    } else {
      PutBits(0, 1);
    }
    PutBits(w, 4);
    if (w == 0) {
      while (band < l.bandCount && 2 * l.bandStart[band] < end) current = step[band++];
    } else {
      band = walkBand;
      current = walkCurrent;
      for (uint32_t k = i; k < end; ++k) {
        PutBits(values_[k], w);
        if (values_[k] != 0) PutBits(c[k] < 0 ? 1 : 0, 1);
      }
    }
    g += span;
  }
}

void TransformEncoder::EncodeBlock(std::span<const int16_t> window, std::vector<uint8_t>& out) {
  const quarn::transform::Layout& l = layout_;
  out_ = &out;
  bitAcc_ = 0;
  bitCount_ = 0;
  if (l.dct) PutBits(0, 2);
  for (uint32_t t = 0; t < l.transforms; ++t) {
    for (uint32_t k = 0; k < l.size; ++k) {
      const size_t at = l.dct && l.channels == 2 ? 2 * k + t : k;
      x_[k] = at < window.size() ? static_cast<float>(window[at]) : 0.0f;
    }
    Forward(x_, c_);
    EncodeTransform(c_);
  }
  AlignWord();
  out_ = nullptr;
}

size_t TransformEncoder::Put(std::span<const uint8_t> pcm, std::vector<uint8_t>& out) {
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    pending_.push_back(base::LoadLeS16(&pcm[i]));
  }
  const size_t window = layout_.blockSamples;
  const size_t advance = window - layout_.overlapSamples;
  size_t delivered = 0;
  size_t consumed = 0;
  while (pending_.size() - consumed >= window) {
    EncodeBlock(std::span<const int16_t>(pending_).subspan(consumed, window), out);
    consumed += advance;
    delivered += advance * 2;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(consumed));
  return delivered;
}

size_t TransformEncoder::Flush(std::vector<uint8_t>& out) {
  const size_t window = layout_.blockSamples;
  const size_t advance = window - layout_.overlapSamples;
  size_t delivered = 0;
  size_t real = pending_.size();
  while (real > 0) {
    pending_.resize(std::max(pending_.size(), window), 0);
    EncodeBlock(std::span<const int16_t>(pending_).first(window), out);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(advance));
    delivered += advance * 2;
    real = real > advance ? real - advance : 0;
  }
  pending_.clear();
  return delivered;
}
