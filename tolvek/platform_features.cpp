// The decoder's switch for processor-specific code paths. Every path of this library is chosen
// at run time from what the processor offers, so the flags are accepted and have no effect.
#include <moxutil.h>

extern "C" void TolvekControlPlatformFeatures(uint32_t /*flags*/) {}
