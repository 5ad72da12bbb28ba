// The image layer's exports: conversions between palettised and true-colour pixels.
#include <moxutil.h>

#include <cstddef>
#include <cstdint>

namespace {

// A picture's rows as the exports describe them: at least `rowBytes` bytes each.
bool RowsFit(const void* pixels, int32_t pitch, int32_t width, int32_t height, size_t bytesPerPixel) {
  // Row-pointer and pitch must be non-null and non-negative, and both sides at least 1; each row's
  // pitch must cover width times the pixel size, so a 10-pixel row needs a pitch of 10 at one byte
  // or 40 at four.
  return pixels != nullptr && width >= 1 && height >= 1 && pitch >= 0 &&
         static_cast<uint64_t>(pitch) >= static_cast<uint64_t>(width) * bytesPerPixel;
}

}  // namespace

// Returns 1 after converting every row, 0 when the depth or any buffer fails the checks; the
// palette must hold 256 three-byte entries, since any source byte may index it.
extern "C" int convertpaltorgb(const uint8_t* source, int32_t sourcePitch, int32_t width, int32_t height,
                               const uint8_t* palette, uint8_t* destination, int32_t destinationPitch,
                               int32_t destinationBits) {
  if (destinationBits != 24 && destinationBits != 32) return 0;
  const size_t outBytes = static_cast<size_t>(destinationBits) / 8;
  if (palette == nullptr || !RowsFit(source, sourcePitch, width, height, 1) ||
      !RowsFit(destination, destinationPitch, width, height, outBytes)) {
    return 0;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = source + static_cast<ptrdiff_t>(y) * sourcePitch;
    uint8_t* out = destination + static_cast<ptrdiff_t>(y) * destinationPitch;
    for (int32_t x = 0; x < width; ++x, out += outBytes) {
      // Index 5 reads palette bytes 15 to 17, which land in the output in reverse order.
      const uint8_t* colour = palette + 3 * size_t{in[x]};
      out[0] = colour[2];
      out[1] = colour[1];
      out[2] = colour[0];
      // At 32 bits the fourth byte is set opaque.
      if (outBytes == 4) out[3] = 255;
    }
  }
  return 1;
}
