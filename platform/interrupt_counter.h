#pragma once
// Ctrl-C as a button: while an InterruptCounter lives, SIGINT only counts presses (the program
// goes on) and the handler that was there before is put back when it goes. Calls waiting for
// input are not restarted after a press, so a question on the terminal notices it at once.

#include <signal.h>

#include <cstdint>

namespace platform {

class InterruptCounter {
 public:
  InterruptCounter();
  ~InterruptCounter();
  InterruptCounter(const InterruptCounter&) = delete;
  InterruptCounter& operator=(const InterruptCounter&) = delete;

  // Presses since this counter was made.
  uint32_t Presses() const;

 private:
  uint32_t start_;
  bool installed_ = false;
  struct sigaction saved_ {};
};

}  // namespace platform
