// Programs with an embedded animation: the whole input is the program file, read through the
// same bounded reads the frame input uses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "media/program_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const media::ReadAt readAt = [data, size](uint64_t offset, std::span<uint8_t> buffer) -> size_t {
    if (offset >= size) return 0;
    const size_t n = std::min<size_t>(buffer.size(), size - static_cast<size_t>(offset));
    std::memcpy(buffer.data(), data + offset, n);
    return n;
  };
  media::EmbeddedAnimationOffset(size, readAt);
  return 0;
}
