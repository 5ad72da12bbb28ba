// Opens the input as a Quarn memory image and decodes every frame, ring frame included, into
// an 8-bit and then a 16-bit target, asking for the changed rectangles after each frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quarn/quarn.h"

namespace {

void PlayAll(QuarnAnim* anim, bool sixteen, bool bottomUp) {
  const uint32_t width = anim->width;
  const uint32_t height = anim->height;
  const uint32_t bytes = sixteen ? 2 : 1;
  // Large pictures are valid but only slow the search down.
  if (uint64_t{width} * height > (1u << 16)) return;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bytes + 1);
  uint32_t flags = sixteen ? uint32_t{kQuarnTarget565} : 0u;
  if (bottomUp) flags |= kQuarnTargetBottomUp;
  QuarnSetTarget(anim, 0, 0, width * bytes, height, pixels.data(), flags);
  const uint32_t frames = std::min<uint32_t>(anim->frameCount + 1, 64);
  for (uint32_t i = 0; i < frames; ++i) {
    QuarnDecodeFrame(anim);
    while (QuarnNextRect(anim, i % 2)) {
    }
    QuarnAdvance(anim);
  }
  QuarnSetTarget(anim, 0, 0, 0, 0, nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  if (QuarnAnim* anim = QuarnOpenImage(image, 0, 0)) {
    PlayAll(anim, false, false);
    QuarnSeek(anim, 1);
    PlayAll(anim, true, true);
    QuarnClose(anim);
  }
  // The same bytes shown doubled, with the vector routines off.
  QuarnUseMMX(0);
  if (QuarnAnim* anim = QuarnOpenImage(image, kQuarnOpenDoubled, 0)) {
    PlayAll(anim, true, false);
    QuarnClose(anim);
  }
  QuarnUseMMX(1);
  return 0;
}
