// RLA files: the whole input is the file; one with a readable header is decoded whole, and again
// into rows with spare room between them, which must stay untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "media/rla_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::string error;
  media::RlaLayout layout;
  if (!media::ParseRlaLayout(file, layout, error)) return 0;
  // Pictures up to 4096 x 16384 are allowed; the fuzzer keeps each run quick.
  if (layout.height > 256 || layout.rowWidth > 1024) return 0;
  media::RlaPicture picture;
  media::ParseRla(file, picture, error);
  constexpr uint8_t kGuard = 0xA5;
  const size_t rowBytes = size_t{layout.rowWidth} * 4;
  const size_t stride = rowBytes + 8;
  std::vector<uint8_t> pixels(stride * layout.height, kGuard);
  media::DecodeRla(file, layout, pixels, stride, error);
  for (size_t y = 0; y < layout.height; ++y) {
    for (size_t i = rowBytes; i < stride; ++i) {
      if (pixels[y * stride + i] != kGuard) std::abort();
    }
  }
  return 0;
}
