// The stop signals: the handler sets a flag and nothing else, which is all a handler may safely do.
#include "platform/stop_signal.h"

#include <signal.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RecordStop(int signal) {
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RecordStop;
  sigemptyset(&action.sa_mask);
  // No automatic restart: a call waiting for input (a pipe, a terminal) returns at once, so the
  // stop is noticed even when no more input comes.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return stopSignal.load(std::memory_order_relaxed) != 0; }

int StopExitStatus() {
  const int signal = stopSignal.load(std::memory_order_relaxed);
  return signal == 0 ? 0 : 128 + signal;
}

}  // namespace platform
