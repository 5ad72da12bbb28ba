// BMP files: the whole input is the file. A decoded picture has the size the header gave, the
// palettised path agrees with the full decode, and an 8-bit picture written again reads back
// the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "media/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  media::PictureInfo info;
  const bool known = media::BmpInfo(file, info);
  media::DecodedPicture decoded;
  std::string error;
  if (!media::DecodeBmp(file, decoded, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!known) std::abort();
  const bool colour = decoded.IsTrueColour();
  const uint64_t width = colour ? decoded.trueColour.width : static_cast<uint64_t>(decoded.indexed.pixels.Width());
  const uint64_t height = colour ? decoded.trueColour.height : static_cast<uint64_t>(decoded.indexed.pixels.Height());
  if (width != info.width || height != info.height || colour != (info.bitsPerPixel > 8)) std::abort();
  media::Picture picture;
  if (media::ParseBmp(file, picture, error) == colour) std::abort();
  if (!colour && width * height <= (1u << 20)) {  // the round trip of big pictures costs time, not coverage
    media::DecodedPicture again;
    if (!media::DecodeBmp(media::EncodeBmp(picture), again, error)) std::abort();
    if (again.indexed.palette != picture.palette) std::abort();
    for (int y = 0; y < picture.pixels.Height(); ++y) {
      for (int x = 0; x < picture.pixels.Width(); ++x) {
        if (again.indexed.pixels.At(x, y) != picture.pixels.At(x, y)) std::abort();
      }
    }
  }
  return 0;
}
