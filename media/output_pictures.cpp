// Still pictures of the output writer through the image layer's encoders.
#include "media/output_pictures.h"

#include <cstring>

#include "media/pictures.h"

namespace media {

namespace {

Picture IndexedPicture(const OutputFrame& frame) {
  Picture picture;
  picture.pixels = base::Surface(static_cast<int>(frame.width), static_cast<int>(frame.height));
  for (uint32_t y = 0; y < frame.height; ++y) {
    std::memcpy(picture.pixels.Row(static_cast<int>(y)), frame.pixels.data() + size_t{y} * frame.width, frame.width);
  }
  picture.palette = base::Palette(std::span<const uint8_t, 768>(frame.palette));
  return picture;
}

TrueColourPicture ColourPicture(const OutputFrame& frame) {
  TrueColourPicture picture;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.pixels = frame.pixels;
  return picture;
}

}  // namespace

bool PictureKindHoldsSize(OutputKind kind, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return false;
  switch (kind) {
    case OutputKind::Jpeg:
      return width <= 65500 && height <= 65500;
    case OutputKind::Pcx:
    case OutputKind::Tga:
    case OutputKind::Gif:
      return width <= 65535 && height <= 65535;
    default:
      return width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
  }
}

std::vector<uint8_t> EncodeOutputPicture(OutputKind kind, const OutputFrame& frame, int jpegQuality,
                                         std::string& error) {
  (void)jpegQuality;
  std::vector<uint8_t> bytes;
  switch (kind) {
    case OutputKind::Pcx:
      if (frame.eightBit) bytes = EncodePcx(IndexedPicture(frame));
      break;
    case OutputKind::Tga:
      if (!frame.eightBit) bytes = EncodeTga(ColourPicture(frame));
      break;
    default:
      error = "this picture format cannot be written yet";
      return {};
  }
  if (bytes.empty() && error.empty()) error = "the picture cannot be written in this format";
  return bytes;
}

}  // namespace media
