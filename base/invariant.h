#pragma once
// QUARN_ASSERT(condition): an invariant of our own bookkeeping (ring positions, queue counts,
// stack depths, slot tables). It is checked in the sanitizer and fuzz builds and in debug
// builds, where a broken invariant stops the process at once with the place and the condition,
// so fuzzing finds wrong bookkeeping and not only crashes. Release builds compile it away.
//
// Never use it for outside input: damaged files and bad scripts are ordinary input and get
// their documented outcome.

#if defined(QUARN_CHECKS) || !defined(NDEBUG)
#define QUARN_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::base::InvariantFailed(#condition, __FILE__, __LINE__))
#define QUARN_ASSERTS_ON 1
#else
#define QUARN_ASSERT(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#define QUARN_ASSERTS_ON 0
#endif

namespace base {

// Writes "invariant failed: CONDITION (FILE:LINE)" to standard error and aborts.
[[noreturn]] void InvariantFailed(const char* condition, const char* file, int line);

}  // namespace base
