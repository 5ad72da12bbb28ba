// TIFF files: the whole input is the file. The first page decodes to the size the info call
// gives, indices exactly for the layouts read as indices; anything else is refused with a
// reason. Written pictures read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "media/picture_tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  media::TiffInfo info;
  std::string error;
  if (!media::ReadTiffInfo(file, info, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Pictures of many megapixels only cost time here; the size limits have their own tests.
  if (uint64_t{info.width} * info.height > (uint64_t{1} << 22)) return 0;
  media::DecodedPicture decoded;
  if (!media::DecodeTiff(file, decoded, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const bool colour = decoded.IsTrueColour();
  const uint64_t width = colour ? decoded.trueColour.width : static_cast<uint64_t>(decoded.indexed.pixels.Width());
  const uint64_t height = colour ? decoded.trueColour.height : static_cast<uint64_t>(decoded.indexed.pixels.Height());
  if (width != info.width || height != info.height) std::abort();
  const std::vector<uint8_t> written = colour ? media::EncodeTiff(decoded.trueColour) : media::EncodeTiff(decoded.indexed);
  media::DecodedPicture again;
  if (!media::DecodeTiff(written, again, error) || again.IsTrueColour() != colour) std::abort();
  return 0;
}
