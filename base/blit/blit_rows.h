#pragma once
// The per-row routines of the blitter, in a vector code table: every vector routine writes the
// bytes its scalar twin writes (tests/blit checks each level against the scalar one).

#include <cstdint>

#include "vocabulary/vector_code.h"

namespace blit {

struct BlitRows {
  // `count` pixels p to p, p.
  void (*double8)(uint8_t* out, const uint8_t* in, int count);
  // `count` pixels to their 16-bit colours, low byte first.
  void (*convert16)(uint8_t* out, const uint8_t* in, int count, const uint16_t* colours);
  // `count` pixels to their 16-bit colours, each twice.
  void (*double16)(uint8_t* out, const uint8_t* in, int count, const uint16_t* colours);
  // One smoothed source row: `row` and the row above it (`above`, the row itself for the
  // rectangle's first row) give the output rows `top` and `bottom` through the pair table.
  void (*smooth8)(uint8_t* top, uint8_t* bottom, const uint8_t* row, const uint8_t* above, int count,
                  const uint8_t* pairs);
  void (*smooth16)(uint8_t* top, uint8_t* bottom, const uint8_t* row, const uint8_t* above, int count,
                   const uint16_t* pairs);
};

const base::VectorTable<BlitRows>& BlitRowTable();

// Fills the entries the SSE2 code has (blit_rows_sse2.cpp; nothing on other processors).
void FillBlitRowsSse2(BlitRows& rows);

}  // namespace blit
