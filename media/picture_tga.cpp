// TGA pictures: an 18-byte header, an identification field, the colour map, then the pixels,
// plain or as run-length packets (a byte 0x80 | n: the next pixel n + 1 times; a byte n: n + 1
// pixels follow). Rows run from the bottom unless the descriptor says top, and from the left
// unless it says right.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/pictures.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace media {
namespace {

// The fixed header that comes before the identification field.
constexpr size_t kHeaderBytes = 18;
// ReadHeader refuses a picture with either side above this.
constexpr uint32_t kLargestSide = 8192;

// The header's image type codes. The run-length types 9, 10 and 11 map onto these through `type &
// 7`.
enum class TgaKind { Mapped = 1, TrueColour = 2, Grey = 3 };

// The header's fields as ReadHeader decodes them. `info` is the part handed to callers.
struct TgaHeader {
  uint32_t idBytes = 0;
  bool hasMap = false;
  TgaKind kind = TgaKind::Mapped;
  bool runLength = false;
  uint32_t mapFirst = 0;
  uint32_t mapLength = 0;
  uint32_t mapBits = 0;
  uint32_t depth = 0;
  uint32_t alphaBits = 0;
  bool rightToLeft = false;
  bool topToBottom = false;
  PictureInfo info;

  // Rounds bits up to whole bytes, so a 15-bit entry takes 2 bytes.
  uint32_t MapEntryBytes() const { return (mapBits + 7) / 8; }
  uint32_t PixelBytes() const { return (depth + 7) / 8; }
  // Offset of the pixel data. For example, a 5-byte identification field and a 256-entry map of 24
  // bits give 18 + 5 + 768 = 791.
  size_t PixelsAt() const { return kHeaderBytes + idBytes + (hasMap ? size_t{mapLength} * MapEntryBytes() : 0); }
};

bool ReadHeader(std::span<const uint8_t> b, TgaHeader& h) {
  // Byte 1 is the colour map type, where only 0 (none) and 1 (present) are accepted.
  if (b.size() < kHeaderBytes || b[1] > 1) return false;
  h.idBytes = b[0];
  h.hasMap = b[1] == 1;
  const uint8_t type = b[2];
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  // Strips the run-length bit, so 9, 10 and 11 become 1, 2 and 3.
  h.kind = static_cast<TgaKind>(type & 7);
  h.runLength = type >= 9;
  h.mapFirst = base::LoadLe16(&b[3]);
  h.mapLength = base::LoadLe16(&b[5]);
  h.mapBits = b[7];
  h.info.width = base::LoadLe16(&b[12]);
  h.info.height = base::LoadLe16(&b[14]);
  h.depth = b[16];
  const uint8_t descriptor = b[17];
  // The low four bits of the descriptor count the alpha bits.
  h.alphaBits = descriptor & 0x0Fu;
  h.rightToLeft = (descriptor & 0x10) != 0;
  h.topToBottom = (descriptor & 0x20) != 0;
  if ((descriptor & 0xC0) != 0) return false;  // interleaved rows: never written by anyone today
  if (h.hasMap && h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32) return false;
  switch (h.kind) {
    case TgaKind::Mapped:
      // Indices of 8 bits: the frames have 256 colours.
      if (!h.hasMap || h.depth != 8 || h.mapLength == 0) return false;
      break;
    case TgaKind::TrueColour:
      if (h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32) return false;
      break;
    case TgaKind::Grey:
      if (h.depth != 8 && h.depth != 16) return false;
      break;
  }
  h.info.bitsPerPixel = h.depth;
  // Alpha counts only when the descriptor reports 8 alpha bits and a pixel has room for them:
  // 32-bit colour, or 16-bit grey with alpha.
  h.info.alpha = h.alphaBits == 8 && (h.depth == 32 || (h.kind == TgaKind::Grey && h.depth == 16));
  return h.info.width >= 1 && h.info.height >= 1 && h.info.width <= kLargestSide && h.info.height <= kLargestSide;
}

// Widens 5 bits to 8 by repeating the top bits in the low three. For example, 31 becomes 248 | 7 =
// 255 and 16 becomes 128 | 4 = 132.
uint8_t Expand5(uint32_t v) { return static_cast<uint8_t>((v & 31) << 3 | (v & 31) >> 2); }

// Blue, green, red, alpha of a stored colour of `bits` bits (a pixel or a colour map entry).
void ToBgra(const uint8_t* p, uint32_t bits, bool alpha, uint8_t* out) {
  // 15- and 16-bit colours are both read as 5 bits each of blue, green and red. The top bit is
  // ignored and the result is opaque.
  if (bits == 15 || bits == 16) {
    const uint32_t v = base::LoadLe16(p);
    out[0] = Expand5(v);
    out[1] = Expand5(v >> 5);
    out[2] = Expand5(v >> 10);
    out[3] = 255;
    return;
  }
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  // 24-bit colours, and 32-bit ones without alpha, are opaque.
  out[3] = bits == 32 && alpha ? p[3] : 255;
}

// All pixels in file order, `pixelBytes` each; false when the data ends early.
bool ReadPixels(std::span<const uint8_t> data, const TgaHeader& h, std::vector<uint8_t>& pixels) {
  const size_t pixelBytes = h.PixelBytes();
  const size_t total = size_t{h.info.width} * h.info.height * pixelBytes;
  if (!h.runLength) {
    // Plain data only needs enough bytes. Anything after the pixels is ignored.
    if (data.size() < total) return false;
    pixels.assign(data.begin(), data.begin() + static_cast<ptrdiff_t>(total));
    return true;
  }
  // Run-length output goes into a buffer of the final size, and `filled` is the byte offset
  // reached so far.
  pixels.resize(total);
  size_t at = 0, filled = 0;
  size_t remaining = size_t{h.info.width} * h.info.height;  // pixels still to come
  while (remaining > 0) {
    if (at >= data.size()) return false;
    const uint8_t packet = data[at++];
    // A packet covering more pixels than are left is cut at the picture's end rather than
    // overrunning `pixels`.
    const size_t count = std::min<size_t>((packet & 0x7Fu) + 1, remaining);
    if (packet & 0x80) {
      // A repeat packet carries one pixel, whatever its count.
      if (data.size() - at < pixelBytes) return false;
      if (pixelBytes == 1) {
        std::fill_n(&pixels[filled], count, data[at]);
      } else {
        for (size_t i = 0; i < count; ++i) std::copy_n(&data[at], pixelBytes, &pixels[filled + i * pixelBytes]);
      }
      at += pixelBytes;
    } else {
      // A raw packet carries `count` whole pixels.
      if (data.size() - at < count * pixelBytes) return false;
      std::copy_n(&data[at], count * pixelBytes, &pixels[filled]);
      at += count * pixelBytes;
    }
    filled += count * pixelBytes;
    remaining -= count;
  }
  return true;
}

}  // namespace

// Checks only the header and fills `info` only on success.
bool TgaInfo(std::span<const uint8_t> head, PictureInfo& info) {
  TgaHeader h;
  if (!ReadHeader(head, h)) return false;
  info = h.info;
  return true;
}

// True exactly when the header parses, with the same checks TgaInfo makes.
bool IsTga(std::span<const uint8_t> head) {
  TgaHeader h;
  return ReadHeader(head, h);
}

bool DecodeTga(std::span<const uint8_t> b, DecodedPicture& picture, std::string& error) {
  TgaHeader h;
  // Set first so every early false leaves this message, unless a later step replaces it.
  error = "not a readable TGA file";
  if (!ReadHeader(b, h)) return false;
  const uint32_t width = h.info.width, height = h.info.height;
  // Mapped pictures and 8-bit grey become palette pictures. 16-bit grey with alpha becomes true
  // colour.
  const bool indexed = h.kind == TgaKind::Mapped || (h.kind == TgaKind::Grey && h.depth == 8);
  if (!base::PictureSizeAllowed(width, height, indexed ? 1 : 4)) {
    error = "TGA picture too large";
    return false;
  }
  if (h.PixelsAt() > b.size()) {
    error = "TGA colour map ends early";
    return false;
  }
  // A packet of 1 + pixel bytes gives at most 128 pixels: refuse a picture the file cannot hold
  // before allocating it.
  const std::span<const uint8_t> data = b.subspan(h.PixelsAt());
  const uint64_t pixelCount = uint64_t{width} * height;
  // Upper bound on the pixels the remaining bytes could yield. For example, 100 run-length bytes
  // at 3 bytes a pixel give 100 / 4 × 128 + 127 = 3327 pixels, while 100 plain bytes give 33.
  const uint64_t most = h.runLength ? data.size() / (1 + h.PixelBytes()) * 128 + 127 : data.size() / h.PixelBytes();
  std::vector<uint8_t> stored;
  if (pixelCount > most || !ReadPixels(data, h, stored)) {
    error = "TGA picture data ends early";
    return false;
  }

  // Clears any earlier contents before either branch fills one part.
  picture = DecodedPicture();
  const size_t pixelBytes = h.PixelBytes();
  // File pixel (x, y) is picture pixel (column, row).
  const auto row = [&](uint32_t y) { return h.topToBottom ? y : height - 1 - y; };
  const auto column = [&](uint32_t x) { return h.rightToLeft ? width - 1 - x : x; };
  if (indexed) {
    picture.indexed.pixels = base::Surface(static_cast<int>(width), static_cast<int>(height));
    base::Palette& palette = picture.indexed.palette;
    if (h.kind == TgaKind::Grey) {
      // An identity grey ramp, since 8-bit grey values are used directly as indices.
      for (size_t i = 0; i < 256; ++i) palette.Set(i, {uint8_t(i), uint8_t(i), uint8_t(i)});
    } else {
      // Map entry k colours index first + k; indices past 255 are never used by 8-bit pixels.
      const uint8_t* map = &b[kHeaderBytes + h.idBytes];
      // Stops at the end of the map or at index 255. For example, first 250 with length 10 sets
      // indices 250 to 255 only.
      for (uint32_t k = 0; k < h.mapLength && h.mapFirst + k < 256; ++k) {
        uint8_t bgra[4];
        // Map alpha is never kept, since a palette entry holds only red, green and blue.
        ToBgra(map + size_t{k} * h.MapEntryBytes(), h.mapBits, false, bgra);
        palette.Set(h.mapFirst + k, {bgra[2], bgra[1], bgra[0]});
      }
    }
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* out = picture.indexed.pixels.Row(static_cast<int>(row(y)));
      // Stored pixels are in file order, one byte each, `width` to a row.
      const uint8_t* in = &stored[size_t{y} * width];
      for (uint32_t x = 0; x < width; ++x) out[column(x)] = in[x];
    }
  } else {
    TrueColourPicture& out = picture.trueColour;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* in = &stored[(size_t{y} * width + x) * pixelBytes];
        uint8_t* to = &out.pixels[(size_t{row(y)} * width + column(x)) * 4];
        if (h.kind == TgaKind::Grey) {  // grey and alpha
          to[0] = to[1] = to[2] = in[0];
          // The second byte is the alpha sample when alpha was reported, otherwise the pixel is
          // opaque.
          to[3] = h.info.alpha ? in[1] : 255;
        } else {
          ToBgra(in, h.depth, h.info.alpha, to);
        }
      }
    }
  }
  error.clear();
  return true;
}

bool ParseTga(std::span<const uint8_t> bytes, Picture& picture, std::string& error) {
  DecodedPicture decoded;
  // True only when the file decodes and TakeIndexed accepts the decoded result.
  return DecodeTga(bytes, decoded, error) && TakeIndexed(decoded, "TGA", picture, error);
}

// Returns an empty vector for an empty picture, a side above 65535 (the header's 16-bit limit) or
// a pixel buffer of the wrong size.
std::vector<uint8_t> EncodeTga(const TrueColourPicture& picture) {
  const uint32_t width = picture.width, height = picture.height;
  if (width < 1 || height < 1 || width > 65535 || height > 65535 || picture.pixels.size() != size_t{width} * height * 4) {
    return {};
  }
  std::vector<uint8_t> b(kHeaderBytes, 0);
  // Every other header byte stays 0: no identification field, no colour map, and a descriptor with
  // no alpha bits and rows from the bottom.
  b[2] = 2;  // true colour, plain
  base::StoreLe16(&b[12], static_cast<uint16_t>(width));
  base::StoreLe16(&b[14], static_cast<uint16_t>(height));
  // 24 bits a pixel, so the alpha byte of each stored pixel is dropped.
  b[16] = 24;
  b.reserve(kHeaderBytes + size_t{width} * height * 3);
  // Runs y from height − 1 down to 0, matching the bottom-up rows the zero descriptor declares.
  for (uint32_t y = height; y-- > 0;) {
    const uint8_t* row = &picture.pixels[size_t{y} * width * 4];
    for (uint32_t x = 0; x < width; ++x) b.insert(b.end(), {row[4 * x], row[4 * x + 1], row[4 * x + 2]});
  }
  return b;
}

}  // namespace media
