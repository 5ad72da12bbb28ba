/*
 * Reports a failed QUARN_ASSERT on standard error, flushed before abort so the message is not
 * lost.
 */
#include "base/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace base {

void InvariantFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace base
