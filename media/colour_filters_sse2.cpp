// SSE2 median rows: the nine neighbours of four pixels at a time through a 19-step exchange
// network of byte minima and maxima; alpha comes back from the centre pixel.
#include "media/colour_filters.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media {

#if defined(__SSE2__)
namespace {

inline void Order(__m128i& a, __m128i& b) {
  const __m128i low = _mm_min_epu8(a, b);
  b = _mm_max_epu8(a, b);
  a = low;
}

__m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

void MedianRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, int width) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
  int x = 1;
  for (; x + 4 < width; x += 4) {
    const int at = 4 * x;
    __m128i p0 = Load(above + at - 4), p1 = Load(above + at), p2 = Load(above + at + 4);
    __m128i p3 = Load(row + at - 4), p4 = Load(row + at), p5 = Load(row + at + 4);
    __m128i p6 = Load(below + at - 4), p7 = Load(below + at), p8 = Load(below + at + 4);
    const __m128i centre = p4;
    Order(p1, p2); Order(p4, p5); Order(p7, p8);
    Order(p0, p1); Order(p3, p4); Order(p6, p7);
    Order(p1, p2); Order(p4, p5); Order(p7, p8);
    Order(p0, p3); Order(p5, p8); Order(p4, p7);
    Order(p3, p6); Order(p1, p4); Order(p2, p5);
    Order(p4, p7); Order(p4, p2); Order(p6, p4);
    Order(p4, p2);
    const __m128i result = _mm_or_si128(_mm_andnot_si128(alpha, p4), _mm_and_si128(alpha, centre));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), result);
  }
  // The last pixels, too few for a whole step, through the scalar twin with the left edge
  // of the call moved so that it starts at x.
  if (x + 1 < width) {
    const MedianRows& scalar = MedianRowTable().Scalar();
    const int shift = 4 * (x - 1);
    scalar.row(above + shift, row + shift, below + shift, out + shift, width - (x - 1));
  }
}

}  // namespace

void FillMedianRowsSse2(MedianRows& rows) { rows.row = MedianRow; }

#else

void FillMedianRowsSse2(MedianRows&) {}

#endif

}  // namespace media
