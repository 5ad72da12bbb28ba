// Animated GIFs: the whole input is the file; every frame is composed twice (before and after a
// reset) and must have the logical screen's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/frame_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto reader = media::GifAnimationOf(std::vector<uint8_t>(data, data + size), error);
  if (!reader) return 0;
  const media::FrameFacts facts = reader->Facts();
  // Screens up to 16384 a side are allowed; the fuzzer keeps each run quick.
  if (int64_t{facts.width} * facts.height > (1 << 20)) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    media::Picture picture;
    for (uint32_t f = 0; f < std::min<uint32_t>(facts.frames, 64); ++f) {
      if (!reader->Get(picture, error)) continue;
      if (picture.Width() != facts.width || picture.Height() != facts.height) std::abort();
    }
    reader->Reset(error);
  }
  return 0;
}
