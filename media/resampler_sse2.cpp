// SSE2 resampling rows. The sums run in single precision, four channels at a time; a channel
// whose sum lies within the plan's guard of a rounding boundary is summed again in double
// precision exactly as the scalar routine sums it, so the stored bytes are the scalar ones.
#include "media/resampler.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

namespace media {

#if defined(__SSE2__)
namespace {

// Lanes whose sum is too close to a stored value's boundary (x.5) to trust.
int NearBoundary(__m128 sums, __m128 guard) {
  // The sum is shifted down by 0.5 so that a boundary x.5 becomes an integer. _mm_cvtps_epi32
  // rounds to the nearest integer under the default rounding mode, so distance is how far the sum
  // lies from its nearest boundary. Example: a sum of 3.49 shifts to 2.99, the nearest integer is
  // 3 and the distance is 0.01, so the lane is flagged when guard exceeds 0.01. The result has one
  // bit per lane, in lane order.
  const __m128 half = _mm_set1_ps(0.5f);
  // All bits except the sign bit, so the AND below gives the absolute distance.
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 shifted = _mm_sub_ps(sums, half);
  const __m128 nearest = _mm_cvtepi32_ps(_mm_cvtps_epi32(shifted));
  const __m128 distance = _mm_and_ps(_mm_sub_ps(shifted, nearest), magnitude);
  return _mm_movemask_ps(_mm_cmplt_ps(distance, guard));
}

// Sums far from every boundary: rounding half up and saturating is the written rounding.
__m128i Rounded(__m128 sums) { return _mm_cvttps_epi32(_mm_add_ps(sums, _mm_set1_ps(0.5f))); }

// Exact sums (multiples of 1/4096): the written rounding takes an exact half down, except
// from 254.5 on, which is 255.
__m128i RoundedExact(__m128 sums) {
  const __m128 up = _mm_add_ps(sums, _mm_set1_ps(0.5f));
  const __m128i rounded = _mm_cvttps_epi32(up);
  // A lane is marked when adding 0.5 gave a whole number, which means the sum was exactly x.5, and
  // the sum is below 254.5. Example: 3.5 becomes 4, truncates to 4, is marked and ends as 3; 254.5
  // stays 255; 3.0 becomes 3.5, truncates to 3 and is not marked.
  const __m128 half = _mm_and_ps(_mm_cmpeq_ps(up, _mm_cvtepi32_ps(rounded)), _mm_cmplt_ps(sums, _mm_set1_ps(254.5f)));
  return _mm_add_epi32(rounded, _mm_castps_si128(half));  // the mask is -1 where a half goes down
}

// The whole source row is first widened into floats, four per pixel, so floats must hold 4 *
// sourceSize values. Then each destination pixel i sums taps first[i] up to first[i + 1] with the
// single-precision weights, so first holds destSize + 1 entries. Each result is stored in one of
// three ways.
void Horizontal(const uint8_t* source, uint8_t* dest, const AxisPlan& plan, float* floats) {
  const __m128i zero = _mm_setzero_si128();
  const int width = plan.sourceSize;
  int x = 0;
  // Four pixels (16 bytes) per iteration: bytes are widened to 16 bits, then to 32 bits, then
  // converted to float. The 16-byte load happens only while x + 4 <= width, so it stays inside the
  // row's 4 * width bytes. Leftover pixels are widened one at a time below.
  for (; x + 4 <= width; x += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * x));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    _mm_storeu_ps(floats + 4 * x, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
    _mm_storeu_ps(floats + 4 * x + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
    _mm_storeu_ps(floats + 4 * x + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
    _mm_storeu_ps(floats + 4 * x + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
  }
  for (; x < width; ++x) {
    for (int c = 0; c < 4; ++c) floats[4 * x + c] = source[4 * x + c];
  }
  const __m128 guard = _mm_set1_ps(plan.guard);
  const uint32_t* first = plan.first.data();
  const int32_t* index = plan.index.data();
  const float* weight = plan.weightSingle.data();
  for (int i = 0; i < plan.destSize; ++i) {
    __m128 sums = _mm_setzero_ps();
    for (uint32_t k = first[i]; k < first[i + 1]; ++k) {
      // The tap's weight is broadcast to all four channels of source pixel index[k].
      sums = _mm_add_ps(sums, _mm_mul_ps(_mm_set1_ps(weight[k]), _mm_loadu_ps(floats + 4 * index[k])));
    }
    if (plan.exact[static_cast<size_t>(i)] != 0) {
      __m128i packed = RoundedExact(sums);
      // Packing with signed saturation and then unsigned saturation clamps each lane to 0..255.
      // The pixel ends up in the low four bytes.
      packed = _mm_packs_epi32(packed, packed);
      packed = _mm_packus_epi16(packed, packed);
      const int32_t pixel = _mm_cvtsi128_si32(packed);
      std::memcpy(dest + 4 * i, &pixel, 4);
      continue;
    }
    // When any channel is flagged, all four channels of the pixel are summed again in double.
    // These sums use the source bytes and plan.weight, not the float copy, and are stored through
    // StoreChannel.
    if (NearBoundary(sums, guard) != 0) {
      double exact[4] = {0, 0, 0, 0};
      for (uint32_t k = first[i]; k < first[i + 1]; ++k) {
        const uint8_t* pixel = source + 4 * static_cast<size_t>(index[k]);
        for (int c = 0; c < 4; ++c) exact[c] += plan.weight[k] * pixel[c];
      }
      for (int c = 0; c < 4; ++c) dest[4 * i + c] = StoreChannel(exact[c]);
      continue;
    }
    __m128i packed = Rounded(sums);
    packed = _mm_packs_epi32(packed, packed);
    packed = _mm_packus_epi16(packed, packed);
    const int32_t pixel = _mm_cvtsi128_si32(packed);
    std::memcpy(dest + 4 * i, &pixel, 4);
  }
}

// Adds the taps in order k = 0 to taps - 1 for byte column x.
double ExactSum(const uint8_t* const* rows, const double* weight, int taps, int x) {
  double sum = 0;
  for (int k = 0; k < taps; ++k) sum += weight[k] * rows[k][x];
  return sum;
}

// rows[k] is the source row for tap k. weight and weightSingle each hold taps entries. bytes is
// the length of the row in bytes, with channels interleaved.
void Vertical(const uint8_t* const* rows, const double* weight, const float* weightSingle, int taps, float guardValue,
              bool exact, uint8_t* dest, int bytes, float*) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 guard = _mm_set1_ps(guardValue);
  int x = 0;
  // Sixteen bytes per iteration in four accumulators: s0 holds bytes x..x+3, s1 holds x+4..x+7, s2
  // holds x+8..x+11 and s3 holds x+12..x+15.
  for (; x + 16 <= bytes; x += 16) {
    __m128 s0 = _mm_setzero_ps();
    __m128 s1 = _mm_setzero_ps();
    __m128 s2 = _mm_setzero_ps();
    __m128 s3 = _mm_setzero_ps();
    for (int k = 0; k < taps; ++k) {
      const __m128 w = _mm_set1_ps(weightSingle[k]);
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
      const __m128i low = _mm_unpacklo_epi8(v, zero);
      const __m128i high = _mm_unpackhi_epi8(v, zero);
      s0 = _mm_add_ps(s0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero))));
      s1 = _mm_add_ps(s1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero))));
      s2 = _mm_add_ps(s2, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero))));
      s3 = _mm_add_ps(s3, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))));
    }
    if (exact) {
      // packs_epi32(s0, s1) and packs_epi32(s2, s3) keep byte order, so packus_epi16 lays out the
      // 16 bytes as x..x+15.
      const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(RoundedExact(s0), RoundedExact(s1)),
                                              _mm_packs_epi32(RoundedExact(s2), RoundedExact(s3)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x), packed);
      continue;
    }
    // The four lane masks are ORed together, so the result is nonzero if any of the 16 bytes is
    // near a boundary. In that case the vector store below is overwritten byte by byte with
    // double-precision sums.
    const int near = NearBoundary(s0, guard) | NearBoundary(s1, guard) | NearBoundary(s2, guard) |
                     NearBoundary(s3, guard);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(Rounded(s0), Rounded(s1)),
                                            _mm_packs_epi32(Rounded(s2), Rounded(s3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x), packed);
    if (near != 0) {
      for (int c = 0; c < 16; ++c) dest[x + c] = StoreChannel(ExactSum(rows, weight, taps, x + c));
    }
  }
  // The tail of fewer than 16 bytes is always summed in double.
  for (; x < bytes; ++x) dest[x] = StoreChannel(ExactSum(rows, weight, taps, x));
}

}  // namespace

void FillResampleRowsSse2(ResampleRows& rows) {
  // Replaces both row routines in rows.
  rows.horizontal = Horizontal;
  rows.vertical = Vertical;
}

#else

// Without SSE2 the caller's row routines are left as they were.
void FillResampleRowsSse2(ResampleRows&) {}

#endif

}  // namespace media
