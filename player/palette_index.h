#pragma once
// The brightest and darkest entries of a palette (768 bytes: red, green, blue per entry). The
// darkest has the smallest brightest component, then the smallest sum (the lower index on a
// tie); the brightest has the largest darkest component, then the largest sum (the higher
// index on a tie).

#include <cstdint>

namespace player {

int BrightestIndex(const uint8_t* palette768);
int DarkestIndex(const uint8_t* palette768);

}  // namespace player
