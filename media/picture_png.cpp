// PNG pictures through libpng's simplified interface.
#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "media/pictures.h"
#include "vocabulary/size_limits.h"

namespace media {

bool IsPng(std::span<const uint8_t> head) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return head.size() >= 8 && std::equal(kSignature, kSignature + 8, head.begin());
}

bool ParsePng(std::span<const uint8_t> bytes, Picture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = "not a readable PNG file";
    return false;
  }
  // Palette and grey pictures keep their indices; true colour would need colour reduction.
  const bool indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 || (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  if (!indexed || !base::PictureSizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    error = indexed ? "picture too large" : "not an 8-bit palettised picture";
    return false;
  }
  // The colour map is read with its alpha: without it libpng would have to compose transparent
  // entries onto a background and refuses the file. The frames have no transparency, so a
  // transparent entry keeps its own colour.
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  picture.pixels = base::Surface(static_cast<int>(image.width), static_cast<int>(image.height));
  picture.palette = base::Palette();
  std::array<uint8_t, 4 * 256> colourMap{};
  if (!png_image_finish_read(&image, nullptr, picture.pixels.Pixels().data(), 0, colourMap.data())) {
    png_image_free(&image);
    error = "damaged PNG file";
    return false;
  }
  for (size_t i = 0; i < 256; ++i) picture.palette.Set(i, {colourMap[4 * i], colourMap[4 * i + 1], colourMap[4 * i + 2]});
  return true;
}

}  // namespace media
