#pragma once
// The millisecond clock every pacing decision uses. Real runs read CLOCK_MONOTONIC; test runs
// may switch to a virtual clock that only moves when the program waits or a test advances it.

#include <cstdint>

namespace platform {

// Milliseconds since the first call (which returns 0); never goes backwards.
uint32_t NowMilliseconds();

// Waits `ms` milliseconds; with the virtual clock the wait returns at once and the clock jumps.
void SleepMilliseconds(uint32_t ms);

void UseVirtualClock(bool on);
bool VirtualClockInUse();
void AdvanceVirtualClock(uint32_t ms);

}  // namespace platform
