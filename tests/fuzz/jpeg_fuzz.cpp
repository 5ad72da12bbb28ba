// JPEG files: the whole input is the file. A picture the header allows decodes to the size the
// header gave, both ways the frame input and the movie readers ask for it; anything else is
// refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "media/picture_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  media::PictureInfo info;
  std::string error;
  if (!media::JpegInfo(file, info, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Pictures of many megapixels only cost time here; the size limits have their own tests.
  if (uint64_t{info.width} * info.height > (uint64_t{1} << 22)) return 0;
  media::DecodedPicture decoded;
  if (media::DecodeJpeg(file, decoded, error)) {
    const bool grey = info.bitsPerPixel == 8;
    if (decoded.IsTrueColour() == grey) std::abort();
    const uint64_t width = grey ? static_cast<uint64_t>(decoded.indexed.pixels.Width()) : decoded.trueColour.width;
    const uint64_t height = grey ? static_cast<uint64_t>(decoded.indexed.pixels.Height()) : decoded.trueColour.height;
    if (width != info.width || height != info.height) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  media::TrueColourPicture colour;
  if (media::DecodeJpegColour(file, colour, error) && colour.pixels.size() != uint64_t{info.width} * info.height * 4) {
    std::abort();
  }
  return 0;
}
