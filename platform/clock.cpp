// Placeholder until the clock lands.
#include <moxutil.h>

#include <chrono>

extern "C" uint32_t MoxTimerRead(void) {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}
