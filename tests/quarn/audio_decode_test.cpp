// Audio chunk decoding: the Huffman delta codec and the transform codec, on streams written here.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "quarn/audio_decode.h"
#include "quarn/quarn_helpers.h"

namespace quarn {
namespace {

using testing::BitWriter;
using testing::ByteTreeWriter;

// A delta stream: header bits, one byte tree per symbol stream, raw first frame (given in
// stream order), then the coded deltas (one vector per tree, frame by frame).
std::vector<uint8_t> DeltaStream(bool stereo, bool wide, const std::vector<ByteTreeWriter>& trees,
                                 const std::vector<uint8_t>& raw,
                                 const std::vector<std::vector<uint8_t>>& frames) {
  // The stream opens with three header bits: a 1 marking a chunk that carries data, then the
  // stereo flag, then the 16-bit flag.
  BitWriter w;
  w.PutBit(true);
  w.PutBit(stereo);
  w.PutBit(wide);
  // Each tree is announced by a 1 bit and written by its own writer, in the order the decoder
  // takes its symbol streams.
  for (const auto& t : trees) {
    w.PutBit(true);
    t.Write(w);
  }
  // The raw first frame goes out byte by byte, 8 bits each, exactly as given, so callers list it
  // in stream order: right before left, high byte before low.
  for (uint8_t b : raw) w.Put(b, 8);
  // For every frame, tree t codes byte t of that frame's deltas, so a frame vector may not be
  // longer than the tree list.
  for (const auto& frame : frames) {
    for (size_t t = 0; t < frame.size(); ++t) trees[t].Encode(w, frame[t]);
  }
  return w.Bytes();
}

TEST(DeltaChunk, SingleLeafTreeRepeatsTheFirstSampleReadingNoMoreBits) {
  BitWriter w;
  // A tree of one leaf gives a code of zero bits: every delta reads as 0 without taking a bit, so
  // all 64 bytes repeat the first sample 0x80.
  w.Put(1, 3);       // data, mono, 8-bit
  w.PutBit(true);    // tree follows
  w.PutBit(false);   // a leaf...
  w.Put(0, 8);       // ...of value 0
  w.PutBit(false);   // closing bit
  w.Put(0x80, 8);    // first sample
  // 3 + 1 + 1 + 8 + 1 + 8 = 22 bits, so the stream ends right after the first sample and the
  // decoder must not need any more bits.
  ASSERT_EQ(w.BitCount(), 3u + 1 + 1 + 8 + 1 + 8);
  std::vector<uint8_t> ring(100, 0x11);
  DeltaTrees trees;
  EXPECT_EQ(DecodeDeltaChunk(w.Bytes(), 64, ring, 10, 1000, trees), 64u);
  // Only bytes 10 to 73 change, because decoding starts at ring offset 10 and writes 64 bytes.
  for (size_t i = 0; i < ring.size(); ++i) EXPECT_EQ(ring[i], i >= 10 && i < 74 ? 0x80 : 0x11) << i;
}

TEST(DeltaChunk, SixteenBitFirstSampleHighByteFirstAndCarryIntoHighByte) {
  ByteTreeWriter low({0x01, 0x00, 0xFF});
  ByteTreeWriter high({0x00, 0x7F});
  // The low and high trees give the two bytes of a 16-bit delta, added as one value: 0x00FF +
  // 0x0001 = 0x0100 carries into the high byte.
  const auto stream = DeltaStream(false, true, {low, high}, {0x00, 0xFF},
                                  {{0x01, 0x00}, {0x00, 0x7F}, {0xFF, 0x00}});
  std::vector<uint8_t> ring(8, 0);
  DeltaTrees trees;
  ASSERT_EQ(DecodeDeltaChunk(stream, 8, ring, 0, 8, trees), 8u);
  // 0x00FF, 0x0100 (the carry reaches the high byte), 0x8000, 0x80FF.
  EXPECT_EQ(ring, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0x01, 0x00, 0x80, 0xFF, 0x80}));

  // With no deltas only the raw sample is written, and it is stored low byte first: 0x1234 gives
  // 0x34 then 0x12.
  const auto first = DeltaStream(false, true, {low, high}, {0x12, 0x34}, {});
  ASSERT_EQ(DecodeDeltaChunk(first, 2, ring, 0, 8, trees), 2u);
  EXPECT_EQ(ring[0], 0x34);
  EXPECT_EQ(ring[1], 0x12);
}

TEST(DeltaChunk, StereoRawFrameIsRightFirstAndChannelsWrapAlone) {
  ByteTreeWriter left({0x01, 0x02});
  ByteTreeWriter right({0x00, 0x05});
  // Raw: right 0x40, then left 0xFF. Then left += 1 (wraps to 0), right += 0.
  const auto stream = DeltaStream(true, false, {left, right}, {0x40, 0xFF}, {{0x01, 0x00}, {0x02, 0x05}});
  std::vector<uint8_t> ring(5, 0xEE);
  DeltaTrees trees;
  // The ring of 5 bytes starting at 3 wraps; the limit of 5 leaves room for two frames only.
  ASSERT_EQ(DecodeDeltaChunk(stream, 6, ring, 3, 5, trees), 4u);
  EXPECT_EQ(ring, (std::vector<uint8_t>{0x00, 0x40, 0xEE, 0xFF, 0x40}));
}

TEST(DeltaChunk, DamagedStreamsStopInsideTheirData) {
  ByteTreeWriter t({0x00, 0x01, 0x02, 0x03});
  std::vector<std::vector<uint8_t>> deltas(50, std::vector<uint8_t>{0x01, 0x02, 0x03, 0x00});
  // Four trees for stereo 16-bit give 4 bytes per frame: 1 raw frame plus 50 delta frames make the
  // 204 bytes expected below.
  const auto full = DeltaStream(true, true, {t, t, t, t}, {1, 2, 3, 4}, deltas);
  DeltaTrees trees;
  std::vector<uint8_t> ring(4096);
  EXPECT_EQ(DecodeDeltaChunk(full, 204, ring, 0, 4096, trees), 204u);
  // Every prefix of the stream must return fewer than 204 bytes and a whole number of 4-byte
  // frames; starting at 4000 in a 4096-byte ring makes the output wrap.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    const std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut));
    const size_t got = DecodeDeltaChunk(part, 0xFFFFFFFF, ring, 4000, 4096, trees);
    EXPECT_LT(got, 204u) << cut;
    EXPECT_EQ(got % 4, 0u);
  }
  // No data bit: nothing.
  EXPECT_EQ(DecodeDeltaChunk(std::vector<uint8_t>{0}, 100, ring, 0, 4096, trees), 0u);
}

// ---- Transform codec ---------------------------------------------------------------------

TEST(TransformLayout, FollowsRateChannelsAndVariant) {
  transform::Layout l;
  ASSERT_TRUE(transform::MakeLayout(22050, 2, false, &l));
  EXPECT_EQ(l.size, 2048u);
  EXPECT_EQ(l.blockSamples * 2, 4096u);
  EXPECT_EQ(l.overlapSamples * 2, 256u);
  EXPECT_EQ(l.OutputBytes(), 3840u);
  EXPECT_EQ(l.bandCount, 25u);  // H = 22050: every edge is below it
  ASSERT_TRUE(transform::MakeLayout(11025, 1, true, &l));
  EXPECT_EQ(l.size, 512u);
  EXPECT_EQ(l.bandCount, 20u);  // H = 5513: edges up to 5300
  EXPECT_EQ(l.bandStart[0], 1u);
  // 100 × 256 / 5513 is 4.64, truncated to 4 in integer arithmetic.
  EXPECT_EQ(l.bandStart[1], 100u * 256 / 5513);
  EXPECT_EQ(l.bandStart[20], 256u);
  ASSERT_TRUE(transform::MakeLayout(44100, 1, true, &l));
  EXPECT_EQ(l.size, 2048u);
  // A rate of 0 and a count of 3 channels are both refused.
  EXPECT_FALSE(transform::MakeLayout(0, 1, true, &l));
  EXPECT_FALSE(transform::MakeLayout(22050, 3, true, &l));
  EXPECT_NEAR(transform::Quantizers()[95], 2.03e6, 0.01e6);
  EXPECT_EQ(transform::Quantizers()[0], 1.0f);
}

// A 29-bit float: a 5-bit exponent, a 23-bit mantissa, then a sign bit. An exponent of 23 lets the
// mantissa read back as the integer itself, which the comparison with Direct relies on.
void PutFloat29(BitWriter& w, int exponent, uint32_t mantissa, bool negative) {
  w.Put(static_cast<uint32_t>(exponent), 5);
  w.Put(mantissa, 23);
  w.PutBit(negative);
}

// Writes one transform with integer coefficients (|c| < 2^15) under quantizer byte `q` for
// every band: segments of 8 with width 15, or a zero segment where all eight are 0.
void PutTransform(BitWriter& w, const transform::Layout& l, const std::vector<int>& c, uint8_t q) {
  PutFloat29(w, 23, static_cast<uint32_t>(std::abs(c[0])), c[0] < 0);
  PutFloat29(w, 23, static_cast<uint32_t>(std::abs(c[1])), c[1] < 0);
  // One quantizer byte per band, the same for every band here.
  for (uint32_t j = 0; j < l.bandCount; ++j) w.Put(q, 8);
  // From coefficient 2 on, segments of 8 each start with a 0 bit and a 4-bit width; the last
  // segment may be shorter, for example 6 coefficients when the size is 2048.
  for (uint32_t i = 2; i < l.size; i += 8) {
    w.PutBit(false);
    const uint32_t end = std::min(i + 8, l.size);
    bool zero = true;
    for (uint32_t k = i; k < end; ++k) zero = zero && c[k] == 0;
    w.Put(zero ? 0 : 15, 4);
    if (zero) continue;
    for (uint32_t k = i; k < end; ++k) {
      // Magnitudes take 15 bits; a sign bit follows only for nonzero values.
      w.Put(static_cast<uint32_t>(std::abs(c[k])), 15);
      if (c[k] != 0) w.PutBit(c[k] < 0);
    }
  }
}

// Blocks end on a 32-bit boundary; the next % 4 check below depends on it.
void PadToWord(BitWriter& w) {
  while (w.BitCount() % 32) w.PutBit(false);
}

// The definitions, computed directly.
std::vector<double> Direct(const transform::Layout& l, const std::vector<int>& c) {
  const double pi = std::numbers::pi;
  const uint32_t n = l.size;
  std::vector<double> x(n);
  for (uint32_t k = 0; k < n; ++k) {
    double sum = 0;
    if (l.dct) {
      // DCT variant: x[k] = sum of c[j] × cos(pi × j × (k + 1/2) / n).
      for (uint32_t j = 0; j < n; ++j) sum += c[j] * std::cos(pi * j * (k + 0.5) / n);
    } else {
      // Otherwise a real Fourier series: c[0] and c[1] (the cos(pi k) term) are halved, then each
      // later pair gives a cosine and a sine term.
      sum = (c[0] + c[1] * std::cos(pi * k)) / 2;
      for (uint32_t j = 1; j < n / 2; ++j) {
        sum += c[2 * j] * std::cos(2 * pi * j * k / n) + c[2 * j + 1] * std::sin(2 * pi * j * k / n);
      }
    }
    x[k] = sum * l.scale;
  }
  return x;
}

int16_t Sample(std::span<const uint8_t> bytes, size_t i) {
  // Samples are 16-bit little-endian.
  return static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

class TransformBlock : public ::testing::TestWithParam<std::tuple<uint32_t, uint32_t, bool>> {};

TEST_P(TransformBlock, MatchesTheDefinitionAndCrossfadesTheSecondBlock) {
  const auto [rate, channels, dct] = GetParam();
  auto decoder = TransformDecoder::Create(rate, channels, dct);
  ASSERT_NE(decoder, nullptr);
  const transform::Layout& l = decoder->Layout();
  std::mt19937 random(rate + channels);
  std::uniform_int_distribution<int> value(-300, 300);
  std::vector<std::vector<int>> coefficients[2];
  BitWriter w;
  for (int block = 0; block < 2; ++block) {
    // DCT blocks start with a 2-bit field, written as 0.
    if (l.dct) w.Put(0, 2);
    for (uint32_t t = 0; t < l.transforms; ++t) {
      std::vector<int> c(l.size, 0);
      // Only the lowest quarter of the coefficients is nonzero; c[0] goes up to ±15000, still
      // under the 2^15 limit of PutTransform.
      for (uint32_t k = 0; k < l.size / 4; ++k) c[k] = value(random);  // upper part zero
      c[0] *= 50;
      PutTransform(w, l, c, 0);
      coefficients[block].push_back(c);
    }
    PadToWord(w);
  }
  std::vector<int16_t> expected[2];
  for (int block = 0; block < 2; ++block) {
    expected[block].resize(l.blockSamples);
    for (uint32_t t = 0; t < l.transforms; ++t) {
      const auto x = Direct(l, coefficients[block][t]);
      for (uint32_t k = 0; k < l.size; ++k) {
        const auto s = static_cast<int16_t>(std::clamp(std::nearbyint(x[k]), -32768.0, 32767.0));
        // For stereo DCT, transform t fills channel t of interleaved samples; otherwise sample k
        // of each transform lands at index k.
        expected[block][l.dct && channels == 2 ? 2 * k + t : k] = s;
      }
    }
  }
  const auto stream = w.Bytes();
  size_t next = 0;
  auto out = decoder->DecodeBlock(stream, 0, &next);
  ASSERT_EQ(out.size(), l.OutputBytes());
  ASSERT_EQ(next % 4, 0u);
  // A tolerance of 1 allows for floating-point rounding against the direct sums.
  for (size_t i = 0; i < out.size() / 2; ++i) ASSERT_NEAR(Sample(out, i), expected[0][i], 1) << i;
  out = decoder->DecodeBlock(stream, next, &next);
  ASSERT_EQ(out.size(), l.OutputBytes());
  // The two blocks use up the whole stream.
  EXPECT_EQ(next, stream.size());
  // The first overlapSamples samples of the second block fade from the first block's tail, weight
  // (n − i)/n, to the new block, weight i/n, then are floored: at i = 0 the output is entirely the
  // old sample.
  const uint32_t n = l.overlapSamples;
  for (size_t i = 0; i < out.size() / 2; ++i) {
    double want = expected[1][i];
    if (i < n) {
      const double p = expected[0][l.blockSamples - n + i];
      want = std::floor((p * static_cast<double>(n - i) + want * static_cast<double>(i)) / n);
    }
    ASSERT_NEAR(Sample(out, i), want, 1.01) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, TransformBlock,
                         ::testing::Values(std::make_tuple(22050u, 2u, false), std::make_tuple(11025u, 1u, true),
                                           std::make_tuple(44100u, 2u, true), std::make_tuple(8000u, 1u, false)));

TEST(TransformChunk, QuantizerByteAbove95IsTakenAs95AndDamageStopsEarly) {
  auto decoder = TransformDecoder::Create(11025, 1, false);
  const transform::Layout& l = decoder->Layout();
  std::vector<int> c(l.size, 0);
  // Coefficient 2 is the first one after the two floats, so its band's quantizer decides the
  // output, and the nonzero result shows it was applied.
  c[2] = 1;  // band 0, scaled by Q[95]
  BitWriter w200;
  PutTransform(w200, l, c, 200);
  PadToWord(w200);
  BitWriter w95;
  PutTransform(w95, l, c, 95);
  PadToWord(w95);
  std::vector<uint8_t> a(l.OutputBytes()), b(l.OutputBytes());
  EXPECT_EQ(DecodeTransformChunk(*decoder, w200.Bytes(), 1, a, 0, a.size()), a.size());
  // A fresh decoder gives the same starting state for both streams, since each decoder carries the
  // overlap from its previous block.
  auto other = TransformDecoder::Create(11025, 1, false);
  EXPECT_EQ(DecodeTransformChunk(*other, w95.Bytes(), 1, b, 0, b.size()), b.size());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, std::vector<uint8_t>(a.size(), 0));

  // Cut streams decode nothing of the cut block; huge unpacked sizes stop at the ring.
  std::vector<uint8_t> ring(l.OutputBytes() * 3 / 2);
  const auto bytes = w95.Bytes();
  // Dropping the last 8 bytes leaves the only block incomplete, so nothing is written.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 8);
  EXPECT_EQ(DecodeTransformChunk(*other, cut, 0xFFFFFFFF, ring, 5, ring.size()), 0u);
  std::vector<uint8_t> many;
  for (int i = 0; i < 5; ++i) many.insert(many.end(), bytes.begin(), bytes.end());
  // Five blocks are more than a ring of 1.5 blocks holds; the count returned is the ring size.
  EXPECT_EQ(DecodeTransformChunk(*other, many, 0xFFFFFFFF, ring, 5, ring.size()), ring.size());
  // Every 4-byte word of zeros is a valid block of silence with all segments empty.
  std::vector<uint8_t> junk(4096);
  // For these bytes the only check is that the count written stays within the ring, for both codec
  // variants at 48000 Hz stereo.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 131 + 7);
  for (bool dct : {false, true}) {
    auto d = TransformDecoder::Create(48000, 2, dct);
    EXPECT_LE(DecodeTransformChunk(*d, junk, 0xFFFFFFFF, ring, 0, ring.size()), ring.size());
  }
}

}  // namespace
}  // namespace quarn
