// The vector levels of this build and processor, and the process-wide switch.
#include "vocabulary/vector_code.h"

namespace base {
namespace {

// SSE2 is part of every x86-64 processor and NEON of every 64-bit ARM one, so what the
// compiler targets is what the processor runs. Levels that need a runtime check (AVX2) would
// ask the processor here.
constexpr std::array kLevels = {
    VectorLevel::Scalar,
#if defined(__SSE2__)
    VectorLevel::Sse2,
#endif
#if defined(__ARM_NEON)
    VectorLevel::Neon,
#endif
};

std::atomic<bool> vectorCodeAllowed{true};

}  // namespace

std::span<const VectorLevel> VectorLevels() { return kLevels; }

VectorLevel BestVectorLevel() { return kLevels.back(); }

const char* VectorLevelName(VectorLevel level) {
  switch (level) {
    case VectorLevel::Scalar:
      return "scalar";
    case VectorLevel::Sse2:
      return "sse2";
    case VectorLevel::Neon:
      return "neon";
  }
  return "?";
}

void AllowVectorCode(bool on) { vectorCodeAllowed.store(on, std::memory_order_relaxed); }
bool VectorCodeAllowed() { return vectorCodeAllowed.load(std::memory_order_relaxed); }

}  // namespace base
