// Counting Ctrl-C presses: the handler adds one to a lock-free counter and does nothing else.
#include "platform/interrupt_counter.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<uint32_t> interrupts{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

extern "C" void CountInterrupt(int) { interrupts.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

InterruptCounter::InterruptCounter()
    : start_(interrupts.load(std::memory_order_relaxed)) {
  struct sigaction action {};
  action.sa_handler = CountInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a read of the terminal returns on a press
  installed_ = sigaction(SIGINT, &action, &saved_) == 0;
}

InterruptCounter::~InterruptCounter() {
  if (installed_) sigaction(SIGINT, &saved_, nullptr);
}

uint32_t InterruptCounter::Presses() const {
  return interrupts.load(std::memory_order_relaxed) - start_;
}

}  // namespace platform
