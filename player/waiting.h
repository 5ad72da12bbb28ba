#pragma once
// Waits of the script commands on the millisecond clock of the back end (real or virtual).
// While waiting the window's messages are drained and the sound output gets its service call;
// nothing else runs.

#include <cstdint>

#include "player/machine.h"

namespace player {

// Waits until `ms` milliseconds have passed; right across the clock's wrap.
void WaitFor(Machine& m, uint32_t ms);

// Waits while the clock is below `target`, the two compared as unsigned numbers: a target
// already passed, or one beyond the clock's wrap, returns at once.
void WaitUntil(Machine& m, uint32_t target);

}  // namespace player
