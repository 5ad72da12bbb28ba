// SSE2 row routines of the blitter. Each writes exactly what its scalar twin in blit_rows.cpp
// writes; the pixels left over after the last whole step go one by one.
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

}  // namespace

void FillBlitRowsSse2(BlitRows& rows) { rows.double8 = Double8; }

#else

void FillBlitRowsSse2(BlitRows&) {}

#endif

}  // namespace blit
