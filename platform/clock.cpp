// The millisecond clock: CLOCK_MONOTONIC, or a virtual clock for tests.
#include "platform/clock.h"

#include <moxutil.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

struct ClockState {
  std::mutex mutex;
  bool started = false;
  bool readOnce = false;         // a reading has been handed out
  std::uint64_t startMs = 0;     // monotonic reading of the first call
  std::uint64_t offsetMs = 0;    // added to real readings after a stretch of virtual time
  std::uint64_t lastMs = 0;      // last reading handed out, 64-bit before wrapping
  bool virtualOn = false;
  std::uint64_t virtualMs = 0;
};

ClockState& State() {
  static ClockState state;
  return state;
}

std::uint64_t MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

// Caller holds the mutex.
void StartLocked(ClockState& state) {
  if (state.started) return;
  state.started = true;
  state.startMs = MonotonicMs();
  const char* setting = std::getenv("QUARN_VIRTUAL_CLOCK");
  state.virtualOn = setting != nullptr && std::strcmp(setting, "1") == 0;
}

std::uint64_t RealLocked(const ClockState& state) {
  return MonotonicMs() - state.startMs + state.offsetMs;
}

}  // namespace

uint32_t NowMilliseconds() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  StartLocked(state);
  if (!state.readOnce) {
    // Readings count from the first one, whatever touched the clock before it (a wait, or
    // virtual time moved on): the first reading is 0.
    state.readOnce = true;
    state.startMs = MonotonicMs();
    state.offsetMs = 0;
    state.virtualMs = 0;
    state.lastMs = 0;
    return 0;
  }
  std::uint64_t now = state.virtualOn ? state.virtualMs : RealLocked(state);
  // Handing out readings under one lock makes them ordered across threads as well.
  if (now < state.lastMs) now = state.lastMs;
  state.lastMs = now;
  return static_cast<uint32_t>(now);
}

void SleepMilliseconds(uint32_t ms) {
  {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    StartLocked(state);
    if (state.virtualOn) {
      state.virtualMs += ms;
      return;
    }
  }
  timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

void UseVirtualClock(bool on) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  StartLocked(state);
  if (on == state.virtualOn) return;
  if (on) {
    const std::uint64_t real = RealLocked(state);
    state.virtualMs = real > state.lastMs ? real : state.lastMs;
  } else {
    const std::uint64_t real = RealLocked(state);
    if (state.virtualMs > real) state.offsetMs += state.virtualMs - real;
  }
  state.virtualOn = on;
}

bool VirtualClockInUse() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  StartLocked(state);
  return state.virtualOn;
}

void AdvanceVirtualClock(uint32_t ms) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  StartLocked(state);
  if (state.virtualOn) state.virtualMs += ms;
}

}  // namespace platform

// The library's millisecond clock: milliseconds since its first call, never going backwards.
extern "C" uint32_t MoxTimerRead(void) { return platform::NowMilliseconds(); }
