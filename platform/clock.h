#pragma once
// The millisecond clock every pacing decision uses. Real runs read CLOCK_MONOTONIC; test runs
// may switch to a virtual clock that only moves when the program waits or a test advances it.
// The environment variable QUARN_VIRTUAL_CLOCK=1 starts a process on the virtual clock.
//
// All functions may be called from any thread. Readings never go backwards, also across
// threads and across switching the virtual clock on and off; they wrap as unsigned 32-bit.

#include <cstdint>

namespace platform {

// Milliseconds since the first call (which returns 0); never goes backwards.
uint32_t NowMilliseconds();

// Waits `ms` milliseconds; with the virtual clock the wait returns at once and the clock jumps.
void SleepMilliseconds(uint32_t ms);

// Switching on freezes the clock at its current reading; switching off lets real time run on
// from the virtual reading.
void UseVirtualClock(bool on);
bool VirtualClockInUse();
// Moves the virtual clock forward; ignored while the real clock is in use.
void AdvanceVirtualClock(uint32_t ms);

}  // namespace platform
