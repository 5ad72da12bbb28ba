// The scalar row routines of the blitter and their table.
#include "blit/blit_rows.h"

namespace blit {
namespace {

void Put16(uint8_t* out, uint16_t colour) {
  out[0] = static_cast<uint8_t>(colour);
  out[1] = static_cast<uint8_t>(colour >> 8);
}

void Double8(uint8_t* out, const uint8_t* in, int count) {
  for (int x = 0; x < count; ++x) {
    out[2 * x] = in[x];
    out[2 * x + 1] = in[x];
  }
}

void Convert16(uint8_t* out, const uint8_t* in, int count, const uint16_t* colours) {
  for (int x = 0; x < count; ++x) Put16(out + 2 * x, colours[in[x]]);
}

void Double16(uint8_t* out, const uint8_t* in, int count, const uint16_t* colours) {
  for (int x = 0; x < count; ++x) {
    const uint16_t colour = colours[in[x]];
    Put16(out + 4 * x, colour);
    Put16(out + 4 * x + 2, colour);
  }
}

// The 2 x 2 block of pixel C with its left neighbour L and the pixel above U:
//   avg(L, U) avg(C, U)
//   avg(C, L) C
// L is C in the first column (U is C in the first row: the caller passes the row as `above`).
void Smooth8(uint8_t* top, uint8_t* bottom, const uint8_t* row, const uint8_t* above, int count,
             const uint8_t* pairs) {
  for (int x = 0; x < count; ++x) {
    const unsigned c = row[x];
    const unsigned l = x > 0 ? row[x - 1] : c;
    const unsigned u = above[x];
    top[2 * x] = pairs[l * 256 + u];
    top[2 * x + 1] = pairs[c * 256 + u];
    bottom[2 * x] = pairs[c * 256 + l];
    bottom[2 * x + 1] = static_cast<uint8_t>(c);
  }
}

void Smooth16(uint8_t* top, uint8_t* bottom, const uint8_t* row, const uint8_t* above, int count,
              const uint16_t* pairs) {
  for (int x = 0; x < count; ++x) {
    const unsigned c = row[x];
    const unsigned l = x > 0 ? row[x - 1] : c;
    const unsigned u = above[x];
    Put16(top + 4 * x, pairs[l * 256 + u]);
    Put16(top + 4 * x + 2, pairs[c * 256 + u]);
    Put16(bottom + 4 * x, pairs[c * 256 + l]);
    Put16(bottom + 4 * x + 2, pairs[c * 256 + c]);
  }
}

void Fill(BlitRows& rows, base::VectorLevel level) {
  switch (level) {
    case base::VectorLevel::Scalar:
      rows = {Double8, Convert16, Double16, Smooth8, Smooth16};
      break;
    case base::VectorLevel::Sse2:
      FillBlitRowsSse2(rows);
      break;
    case base::VectorLevel::Neon:
      break;
  }
}

}  // namespace

const base::VectorTable<BlitRows>& BlitRowTable() {
  static const base::VectorTable<BlitRows> table(Fill);
  return table;
}

}  // namespace blit
