// BMP pictures: uncompressed 1-, 4- and 8-bit, bottom-up or top-down.
#include <cstdint>

#include "media/pictures.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace media {

bool IsBmp(std::span<const uint8_t> head) { return head.size() >= 2 && head[0] == 'B' && head[1] == 'M'; }

bool ParseBmp(std::span<const uint8_t> b, Picture& picture, std::string& error) {
  using base::LoadLe16;
  using base::LoadLe32;
  error = "not an uncompressed 1-, 4- or 8-bit BMP file";
  if (b.size() < 54 || !IsBmp(b)) return false;
  const uint32_t dataOffset = LoadLe32(&b[10]);
  const uint32_t headerSize = LoadLe32(&b[14]);
  if (headerSize < 40 || uint64_t{14} + headerSize > b.size()) return false;
  const int32_t width = static_cast<int32_t>(LoadLe32(&b[18]));
  const int32_t rawHeight = static_cast<int32_t>(LoadLe32(&b[22]));
  const uint16_t bits = LoadLe16(&b[28]);
  const uint32_t compression = LoadLe32(&b[30]);
  uint32_t colours = LoadLe32(&b[46]);
  if (compression != 0 || (bits != 1 && bits != 4 && bits != 8) || width <= 0 || rawHeight == 0 ||
      rawHeight == INT32_MIN) {
    return false;
  }
  const uint32_t height = static_cast<uint32_t>(rawHeight < 0 ? -int64_t{rawHeight} : rawHeight);
  if (!base::PictureSizeAllowed(static_cast<uint32_t>(width), height)) return false;
  if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  const uint64_t paletteAt = 14 + uint64_t{headerSize};
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32 * 4;
  if (paletteAt + 4 * uint64_t{colours} > b.size() || dataOffset + stride * height > b.size()) return false;
  picture.palette = base::Palette();
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t* e = &b[paletteAt + 4 * i];
    picture.palette.Set(i, {e[2], e[1], e[0]});
  }
  picture.pixels = base::Surface(width, static_cast<int>(height));
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t sourceRow = rawHeight > 0 ? height - 1 - y : y;
    const uint8_t* row = &b[dataOffset + stride * sourceRow];
    uint8_t* out = picture.pixels.Row(static_cast<int>(y));
    for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x) {
      uint8_t v;
      if (bits == 8) {
        v = row[x];
      } else if (bits == 4) {
        v = static_cast<uint8_t>(x & 1 ? row[x / 2] & 0xF : row[x / 2] >> 4);
      } else {
        v = static_cast<uint8_t>(row[x / 8] >> (7 - x % 8) & 1);
      }
      out[x] = v;
    }
  }
  error.clear();
  return true;
}

}  // namespace media
