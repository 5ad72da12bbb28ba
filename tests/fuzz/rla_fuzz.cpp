// RLA files: the whole input is the file; a readable one is decoded whole, and again into rows
// with spare room between them, which must stay untouched.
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
  media::RlaPicture picture;
  media::ParseRla(file, picture, error);

  media::RlaLayout layout;
  if (!media::ParseRlaLayout(file, layout, error)) return 0;
  if (layout.height > 64 || layout.rowWidth > 1024) return 0;  // keep each run quick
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
