#pragma once
// The state of the arithmetic family: the random generator (the C library's linear
// congruential one). The program seeds it from the clock at start-up; RANDOMIZE sets it.

#include <cstdint>

#include "player/machine.h"

namespace player {

struct RandomState : FamilyState {
  uint32_t state = 0;
};

}  // namespace player
