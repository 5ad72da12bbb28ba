// SSE2 row routines of the blitter. Each writes exactly what its scalar twin in blit_rows.cpp
// writes; the pixels left over after the last whole step go one by one. 8-bit smoothing has no
// vector twin: its byte lookups staged through memory ran slower than the scalar loop.
#include "blit/blit_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blit {

#if defined(__SSE2__)
namespace {

void Double8(uint8_t* out, const uint8_t* in, int count) {
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi8(pixels, pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), _mm_unpackhi_epi8(pixels, pixels));
  }
  for (; x < count; ++x) {
    out[2 * x] = in[x];
    out[2 * x + 1] = in[x];
  }
}

// Eight colours of the table, for the pixels in[0..7].
__m128i Lookup8(const uint8_t* in, const uint16_t* colours) {
  return _mm_setr_epi16(static_cast<short>(colours[in[0]]), static_cast<short>(colours[in[1]]),
                        static_cast<short>(colours[in[2]]), static_cast<short>(colours[in[3]]),
                        static_cast<short>(colours[in[4]]), static_cast<short>(colours[in[5]]),
                        static_cast<short>(colours[in[6]]), static_cast<short>(colours[in[7]]));
}

void Put16(uint8_t* out, uint16_t colour) {
  out[0] = static_cast<uint8_t>(colour);
  out[1] = static_cast<uint8_t>(colour >> 8);
}

void Convert16(uint8_t* out, const uint8_t* in, int count, const uint16_t* colours) {
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), Lookup8(in + x, colours));
  }
  for (; x < count; ++x) Put16(out + 2 * x, colours[in[x]]);
}

void Double16(uint8_t* out, const uint8_t* in, int count, const uint16_t* colours) {
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m128i pixels = Lookup8(in + x, colours);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi16(pixels, pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi16(pixels, pixels));
  }
  for (; x < count; ++x) {
    Put16(out + 4 * x, colours[in[x]]);
    Put16(out + 4 * x + 2, colours[in[x]]);
  }
}

// 16-bit smoothing, eight blocks per step after the first column, whose left neighbour is the
// pixel itself: the averages are looked up, then interleaved into the two output rows.
void Smooth16(uint8_t* top, uint8_t* bottom, const uint8_t* row, const uint8_t* above, int count,
              const uint16_t* pairs) {
  const auto block = [&](int x) {
    const unsigned c = row[x];
    const unsigned l = x > 0 ? row[x - 1] : c;
    const unsigned u = above[x];
    Put16(top + 4 * x, pairs[l * 256 + u]);
    Put16(top + 4 * x + 2, pairs[c * 256 + u]);
    Put16(bottom + 4 * x, pairs[c * 256 + l]);
    Put16(bottom + 4 * x + 2, pairs[c * 256 + c]);
  };
  if (count <= 0) return;
  block(0);
  int x = 1;
  for (; x + 8 <= count; x += 8) {
    alignas(16) uint16_t leftUp[8], centreUp[8], centreLeft[8], centre[8];
    for (int i = 0; i < 8; ++i) {
      const unsigned c = row[x + i];
      const unsigned l = row[x + i - 1];
      const unsigned u = above[x + i];
      leftUp[i] = pairs[l * 256 + u];
      centreUp[i] = pairs[c * 256 + u];
      centreLeft[i] = pairs[c * 256 + l];
      centre[i] = pairs[c * 256 + c];
    }
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(leftUp));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(centreUp));
    const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(centreLeft));
    const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(centre));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 4 * x), _mm_unpacklo_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 4 * x + 16), _mm_unpackhi_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 4 * x), _mm_unpacklo_epi16(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bottom + 4 * x + 16), _mm_unpackhi_epi16(c, d));
  }
  for (; x < count; ++x) block(x);
}

}  // namespace

void FillBlitRowsSse2(BlitRows& rows) {
  rows.smooth16 = Smooth16;
  rows.double8 = Double8;
  rows.convert16 = Convert16;
  rows.double16 = Double16;
}

#else

void FillBlitRowsSse2(BlitRows&) {}

#endif

}  // namespace blit
