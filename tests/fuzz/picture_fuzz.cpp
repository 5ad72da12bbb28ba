// Any picture through the image layer's table (PNG and GIF through their libraries, and every
// format of our own): chosen by content, its facts and its pixels agree, and a decoded picture
// written as PNG reads back with the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "media/picture_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  media::PictureInfo info;
  const bool known = media::InspectPicture(file, info);
  media::DecodedPicture decoded;
  std::string error;
  if (!media::DecodePicture(file, decoded, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!known) std::abort();
  const bool colour = decoded.IsTrueColour();
  const uint32_t width = colour ? decoded.trueColour.width : static_cast<uint32_t>(decoded.indexed.pixels.Width());
  const uint32_t height = colour ? decoded.trueColour.height : static_cast<uint32_t>(decoded.indexed.pixels.Height());
  if (width != info.width || height != info.height) std::abort();
  if (uint64_t{width} * height > (1u << 20)) return 0;  // the round trip of big pictures costs time, not coverage
  std::vector<uint8_t> png;
  media::DecodedPicture again;
  if (!media::EncodePicture("again.png", decoded, true, png, error) || !media::DecodePicture(png, again, error)) {
    std::abort();
  }
  if (colour) {
    if (again.trueColour.pixels != decoded.trueColour.pixels) std::abort();
  } else {
    if (again.indexed.palette != decoded.indexed.palette) std::abort();
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (again.indexed.pixels.At(ix, iy) != decoded.indexed.pixels.At(ix, iy)) std::abort();
      }
    }
  }
  return 0;
}
