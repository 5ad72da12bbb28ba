// The frame processing chain under any settings a caller's switches can give (sizes, kernels,
// field flags, softening, filters with any values, gamma of any bits) on small frames of
// either kind: the result has the scaled size, and the scalar routines give the same bytes as
// the vector ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "media/frame_processing.h"
#include "vocabulary/vector_code.h"

namespace {

// Reads the input front to back; zeros once it is used up.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  const int width = 1 + in.Byte() % 40;
  const int height = 1 + in.Byte() % 40;
  media::ProcessingSettings s;
  s.scaledWidth = 1 + in.Byte() % 80;
  s.scaledHeight = 1 + in.Byte() % 80;
  const uint8_t modes = in.Byte();
  s.kernel = static_cast<media::ResamplingKernel>(modes % 3);
  s.deinterlace = (modes >> 2 & 7u) << 11;
  s.keepAlpha = (modes & 0x20) != 0;
  s.output8Bit = (modes & 0x40) != 0;
  const bool trueColour = (modes & 0x80) != 0;
  s.ditherMode = in.Byte() % 4;
  s.sourceBits = in.Byte() % 2 ? 32 : 8;
  s.framesInRange = in.Byte();
  s.median = in.Byte() % 2;
  s.soften = in.Word();
  s.levels = in.Word();
  s.brightness = static_cast<int32_t>(in.Word());
  const uint32_t gammaBits = in.Word();
  std::memcpy(&s.gamma, &gammaBits, sizeof s.gamma);
  s.threshold = in.Word();

  media::Picture picture;
  picture.trueColour = trueColour;
  if (trueColour) {
    picture.colourWidth = width;
    picture.colourHeight = height;
    picture.colour.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (uint8_t& b : picture.colour) b = in.Byte();
  } else {
    picture.pixels = base::Surface(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) picture.pixels.Row(y)[x] = in.Byte();
    }
    for (uint8_t& b : picture.palette.Bytes()) b = in.Byte();
  }

  media::FrameProcessor vector;
  base::AllowVectorCode(true);
  const media::WorkFrame* got = vector.Run(picture, s);
  media::FrameProcessor scalar;
  base::AllowVectorCode(false);
  const media::WorkFrame* want = scalar.Run(picture, s);
  base::AllowVectorCode(true);
  if ((got == nullptr) != (want == nullptr)) std::abort();
  if (got == nullptr) return 0;
  if (got->width != s.scaledWidth || got->height != s.scaledHeight) std::abort();
  if (got->pixels != want->pixels) std::abort();
  return 0;
}
