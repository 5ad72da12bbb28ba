/*
 * Feeds any input bytes to Trim in a std::string, whose data() is NUL-terminated, so the call only
 * has to survive.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <moxutil.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Trim(text.data());
  return 0;
}
