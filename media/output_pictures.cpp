// Still pictures of the output writer through the image layer: JPEG at the user's quality, the
// other formats by the saver their extension names.
#include "media/output_pictures.h"

#include <cstring>

#include "media/picture_formats.h"
#include "media/picture_jpeg.h"
#include "media/pictures.h"

namespace media {

namespace {

// A name whose extension picks each picture kind's saver.
std::string_view SaverName(OutputKind kind) {
  switch (kind) {
    case OutputKind::Bmp: return "picture.bmp";
    case OutputKind::Tga: return "picture.tga";
    case OutputKind::Tiff: return "picture.tif";
    case OutputKind::Pcx: return "picture.pcx";
    case OutputKind::Gif: return "picture.gif";
    case OutputKind::Png: return "picture.png";
    default: return "";
  }
}

DecodedPicture PictureOf(const OutputFrame& frame) {
  DecodedPicture picture;
  if (frame.eightBit) {
    picture.indexed.pixels = base::Surface(static_cast<int>(frame.width), static_cast<int>(frame.height));
    for (uint32_t y = 0; y < frame.height; ++y) {
      std::memcpy(picture.indexed.pixels.Row(static_cast<int>(y)), frame.pixels.data() + size_t{y} * frame.width,
                  frame.width);
    }
    picture.indexed.palette = base::Palette(std::span<const uint8_t, 768>(frame.palette));
  } else {
    picture.trueColour.width = frame.width;
    picture.trueColour.height = frame.height;
    picture.trueColour.pixels = frame.pixels;
  }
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

std::vector<uint8_t> EncodeOutputJpeg(const OutputFrame& frame, int quality) {
  // The writer holds the frames of colour-only kinds as true colour (8-bit ones expanded through
  // their palette).
  if (frame.eightBit) return {};
  JpegSourceRows rows;
  rows.bytes = frame.pixels;
  rows.width = frame.width;
  rows.height = frame.height;
  rows.rowBytes = size_t{frame.width} * 4;
  rows.bytesPerPixel = 4;
  return EncodeJpeg(rows, quality);
}

std::vector<uint8_t> EncodeOutputPicture(OutputKind kind, const OutputFrame& frame, int jpegQuality,
                                         std::string& error) {
  std::vector<uint8_t> bytes;
  if (kind == OutputKind::Jpeg) {
    // Not the image layer's saver by name: that one takes its own default quality, not the user's.
    bytes = EncodeOutputJpeg(frame, jpegQuality);
  } else if (!EncodePicture(SaverName(kind), PictureOf(frame), false, bytes, error)) {
    bytes.clear();
  }
  if (bytes.empty() && error.empty()) error = "the picture cannot be written in this format";
  return bytes;
}

}  // namespace media
