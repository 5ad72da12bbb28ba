// SSE2 block routines: 16-bit two-colour blocks two rows per vector, and wide stores for solid
// runs. 8-bit output has none: plain stores and memset are already as wide as the vector units.
#if defined(__SSE2__)
#include <emmintrin.h>

#include "quarn/video_blocks.h"

namespace quarn::video_detail {
namespace {

template <bool Doubled>
struct Sse2Ops16 {
  static void TwoColour(const Out16& out, uint8_t* p, ptrdiff_t step, uint32_t c, uint32_t pattern) {
    const __m128i bitMasks = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    const __m128i fg = _mm_set1_epi16(static_cast<short>(out.colours[c >> 8]));
    const __m128i bg = _mm_set1_epi16(static_cast<short>(out.colours[c & 0xFF]));
    for (int half = 0; half < 2; ++half) {
      const __m128i bits = _mm_set1_epi16(static_cast<short>(pattern >> (8 * half) & 0xFF));
      const __m128i set = _mm_cmpeq_epi16(_mm_and_si128(bits, bitMasks), bitMasks);
      const __m128i px = _mm_or_si128(_mm_and_si128(set, fg), _mm_andnot_si128(set, bg));
      const __m128i upper = _mm_srli_si128(px, 8);
      const int y = 2 * half;
      if constexpr (Doubled) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * y * step), px);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + (2 * y + 1) * step), px);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + (2 * y + 2) * step), upper);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + (2 * y + 3) * step), upper);
      } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + y * step), px);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + (y + 1) * step), upper);
      }
    }
  }
  static void Fill(const Out16& out, uint8_t* p, uint8_t colour, uint32_t pixels) {
    const uint16_t c = out.colours[colour];
    const __m128i v = _mm_set1_epi16(static_cast<short>(c));
    uint32_t i = 0;
    for (; i + 8 <= pixels; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i), v);
    for (; i < pixels; ++i) std::memcpy(p + 2 * i, &c, 2);
  }
};

// Everything inlined into one loop: with these routines that keeps 16-bit skip and solid runs
// as fast as before the table (the compiler's own choice costs about 9 % there).
template <bool Doubled, bool V4>
[[gnu::flatten]] VideoResult DecodeFrameSse2(BitReader& bits, TreeSet& trees, VideoTarget& target) {
  return DecodeBlocks<Out16, Sse2Ops16<Doubled>, Doubled, V4>(bits, trees, target, Out16{target.colours});
}

}  // namespace

void FillVideoSse2(VideoRoutines& routines) {
  auto& entries = routines.decode[1];
  entries[0][0] = DecodeFrameSse2<false, false>;
  entries[0][1] = DecodeFrameSse2<false, true>;
  entries[1][0] = DecodeFrameSse2<true, false>;
  entries[1][1] = DecodeFrameSse2<true, true>;
}

}  // namespace quarn::video_detail
#endif
