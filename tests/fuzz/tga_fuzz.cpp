// TGA files: the whole input is the file. A decoded picture has the size the header gave, and
// the palettised path agrees with the full decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "media/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  media::PictureInfo info;
  const bool known = media::TgaInfo(file, info);
  media::DecodedPicture decoded;
  std::string error;
  if (!media::DecodeTga(file, decoded, error)) return 0;
  if (!known) std::abort();
  const uint64_t width = decoded.IsTrueColour() ? decoded.trueColour.width : static_cast<uint64_t>(decoded.indexed.pixels.Width());
  const uint64_t height = decoded.IsTrueColour() ? decoded.trueColour.height : static_cast<uint64_t>(decoded.indexed.pixels.Height());
  if (width != info.width || height != info.height) std::abort();
  media::Picture picture;
  if (media::ParseTga(file, picture, error) == decoded.IsTrueColour()) std::abort();
  return 0;
}
