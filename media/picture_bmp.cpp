// BMP pictures: the OS/2 core header and the Windows headers up to V5; 1, 4 and 8 bits with a
// palette, plain or run-length coded (RLE8, RLE4), and 16, 24 and 32 bits of true colour with
// the default layouts or the masks of the header; rows bottom-up or top-down. The writer makes
// 8-bit pictures with their palette and 24-bit true colour.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "media/pictures.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

using base::LoadLe16;
using base::LoadLe32;

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;

enum Compression : uint32_t { kPlain = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// One colour channel of a 16- or 32-bit pixel: the mask's place and width.
struct Channel {
  uint32_t shift = 0;
  uint32_t bits = 0;

  // Channels narrower than 8 bits are widened by repeating their top bits, so full
  // intensity stays 255 and zero stays 0.
  uint8_t From(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = pixel >> shift & ((uint64_t{1} << bits) - 1);
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    uint32_t out = 0, filled = 0;
    while (filled < 8) {
      out = out << bits | v;
      filled += bits;
    }
    return static_cast<uint8_t>(out >> (filled - 8));
  }
};

// A mask must be one run of set bits; an empty mask is a channel that is absent.
bool ChannelOf(uint32_t mask, Channel& channel) {
  channel = {};
  if (mask == 0) return true;
  channel.shift = static_cast<uint32_t>(std::countr_zero(mask));
  const uint32_t run = mask >> channel.shift;
  if ((run & (run + 1)) != 0) return false;
  channel.bits = static_cast<uint32_t>(std::popcount(run));
  return true;
}

struct BmpHeader {
  uint32_t dataOffset = 0;
  uint32_t headerSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
  uint32_t bits = 0;
  uint32_t compression = kPlain;
  uint32_t colours = 0;       // palette entries in the file
  uint32_t paletteAt = 0;     // where the palette starts
  uint32_t paletteEntryBytes = 4;
  uint32_t masks[4] = {};     // red, green, blue, alpha
  bool hasMasks = false;
};

// The headers, from the first bytes of the file; false for anything not a BMP this reader
// decodes. Needs only the file header and the information header (plus the masks that follow
// a 40-byte header), so the first 64 bytes are enough for all but those masks.
bool ReadHeader(std::span<const uint8_t> b, BmpHeader& h, std::string& error) {
  error = "not a BMP file";
  if (b.size() < kFileHeaderBytes + kCoreHeaderBytes || b[0] != 'B' || b[1] != 'M') return false;
  h.dataOffset = LoadLe32(&b[10]);
  h.headerSize = LoadLe32(&b[14]);
  error = "BMP header is damaged or of an unknown kind";
  if (h.headerSize == kCoreHeaderBytes) {  // OS/2 core header: 16-bit sides, 3-byte palette entries
    h.width = LoadLe16(&b[18]);
    h.height = LoadLe16(&b[20]);
    if (LoadLe16(&b[22]) != 1) return false;
    h.bits = LoadLe16(&b[24]);
    h.paletteEntryBytes = 3;
  } else {
    // 40 (Windows), 52 and 56 (with masks), 64 (OS/2 2.x), 108 (V4) and 124 (V5) bytes.
    if (h.headerSize < kInfoHeaderBytes || h.headerSize > 1024) return false;
    if (b.size() < kFileHeaderBytes + kInfoHeaderBytes) return false;
    const int32_t width = static_cast<int32_t>(LoadLe32(&b[18]));
    const int32_t height = static_cast<int32_t>(LoadLe32(&b[22]));
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    h.width = static_cast<uint32_t>(width);
    h.topDown = height < 0;
    h.height = static_cast<uint32_t>(h.topDown ? -height : height);
    if (LoadLe16(&b[26]) != 1) return false;
    h.bits = LoadLe16(&b[28]);
    h.compression = LoadLe32(&b[30]);
    h.colours = LoadLe32(&b[46]);
  }
  if (h.width == 0 || h.height == 0) return false;
  const uint32_t bits = h.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  switch (h.compression) {
    case kPlain:
      break;
    case kRle8:
    case kRle4:
      if (bits != (h.compression == kRle8 ? 8u : 4u)) return false;
      if (h.topDown) return false;  // run-length coded pictures are stored bottom-up only
      break;
    case kBitFields:
    case kAlphaBitFields:
      // An OS/2 2.x header uses 3 for its own (Huffman) coding.
      if ((bits != 16 && bits != 32) || h.headerSize == 64) return false;
      h.hasMasks = true;
      break;
    default:
      error = "BMP compression " + std::to_string(h.compression) + " is not supported";
      return false;
  }
  h.paletteAt = static_cast<uint32_t>(kFileHeaderBytes) + h.headerSize;
  if (h.hasMasks) {
    // A 40-byte header is followed by the masks (three, or four with alpha); longer headers
    // hold them inside.
    const uint32_t count = h.compression == kAlphaBitFields || h.headerSize >= 56 ? 4 : 3;
    const uint64_t masksAt = kFileHeaderBytes + kInfoHeaderBytes;
    if (masksAt + 4 * uint64_t{count} > b.size()) return false;
    for (uint32_t i = 0; i < count; ++i) h.masks[i] = LoadLe32(&b[masksAt + 4 * i]);
    if (h.headerSize == kInfoHeaderBytes) h.paletteAt += 4 * count;
  } else if (bits == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (bits == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }
  if (bits <= 8) {
    if (h.colours == 0 || h.colours > (1u << bits)) h.colours = 1u << bits;
  } else {
    h.colours = 0;  // a palette of a true-colour picture is only a hint for old displays
  }
  error.clear();
  return true;
}

bool ReadPalette(std::span<const uint8_t> b, const BmpHeader& h, base::Palette& palette, std::string& error) {
  palette = base::Palette();
  const uint64_t end = uint64_t{h.paletteAt} + uint64_t{h.paletteEntryBytes} * h.colours;
  if (end > b.size()) {
    error = "BMP palette runs past the end of the file";
    return false;
  }
  for (uint32_t i = 0; i < h.colours; ++i) {
    const uint8_t* e = &b[h.paletteAt + h.paletteEntryBytes * i];
    palette.Set(i, {e[2], e[1], e[0]});
  }
  return true;
}

// Uncompressed rows: indices into `indexed`, or colours into `colour` (blue, green, red, alpha).
bool DecodePlain(std::span<const uint8_t> b, const BmpHeader& h, DecodedPicture& picture, std::string& error) {
  const uint64_t stride = (uint64_t{h.width} * h.bits + 31) / 32 * 4;
  if (h.dataOffset > b.size() || stride * h.height > b.size() - h.dataOffset) {
    error = "BMP picture data ends early";
    return false;
  }
  if (h.bits <= 8) {
    picture.indexed.pixels = base::Surface(static_cast<int>(h.width), static_cast<int>(h.height));
    for (uint32_t y = 0; y < h.height; ++y) {
      const uint32_t sourceRow = h.topDown ? y : h.height - 1 - y;
      const uint8_t* row = &b[h.dataOffset + stride * sourceRow];
      uint8_t* out = picture.indexed.pixels.Row(static_cast<int>(y));
      const uint32_t perByte = 8 / h.bits;
      const uint32_t mask = (1u << h.bits) - 1;
      for (uint32_t x = 0; x < h.width; ++x) {
        const uint32_t shift = 8 - h.bits - (x % perByte) * h.bits;
        out[x] = static_cast<uint8_t>(row[x / perByte] >> shift & mask);
      }
    }
    return true;
  }
  Channel red, green, blue, alpha;
  if (!ChannelOf(h.masks[0], red) || !ChannelOf(h.masks[1], green) || !ChannelOf(h.masks[2], blue) ||
      !ChannelOf(h.bits == 32 ? h.masks[3] : 0, alpha)) {
    error = "BMP colour masks are not runs of bits";
    return false;
  }
  TrueColourPicture& colour = picture.trueColour;
  colour.width = h.width;
  colour.height = h.height;
  colour.pixels.assign(size_t{h.width} * h.height * 4, 255);
  bool anyAlpha = false;
  for (uint32_t y = 0; y < h.height; ++y) {
    const uint32_t sourceRow = h.topDown ? y : h.height - 1 - y;
    const uint8_t* row = &b[h.dataOffset + stride * sourceRow];
    uint8_t* out = &colour.pixels[size_t{y} * h.width * 4];
    for (uint32_t x = 0; x < h.width; ++x, out += 4) {
      if (h.bits == 24) {
        out[0] = row[3 * x], out[1] = row[3 * x + 1], out[2] = row[3 * x + 2];
        continue;
      }
      const uint32_t pixel = h.bits == 16 ? LoadLe16(&row[2 * x]) : LoadLe32(&row[4 * x]);
      out[0] = blue.From(pixel), out[1] = green.From(pixel), out[2] = red.From(pixel);
      if (alpha.bits != 0) {
        out[3] = alpha.From(pixel);
        anyAlpha = anyAlpha || out[3] != 0;
      }
    }
  }
  // Many writers leave the alpha bytes at zero: such a picture is opaque, not invisible.
  if (alpha.bits != 0 && !anyAlpha) {
    for (size_t i = 3; i < colour.pixels.size(); i += 4) colour.pixels[i] = 255;
  }
  return true;
}

// RLE8 and RLE4: runs and literal groups within a row; escapes end a row, end the picture or
// move ahead. Pixels nothing writes stay index 0. A run or move past the row or the picture,
// and data that ends before the last row does, are damage.
bool DecodeRunLength(std::span<const uint8_t> b, const BmpHeader& h, Picture& picture, std::string& error) {
  if (h.dataOffset >= b.size()) {
    error = "BMP picture data ends early";
    return false;
  }
  const std::span<const uint8_t> data = b.subspan(h.dataOffset);
  const bool four = h.compression == kRle4;
  picture.pixels = base::Surface(static_cast<int>(h.width), static_cast<int>(h.height));
  uint32_t x = 0, row = 0;  // row counts from the bottom
  size_t at = 0;
  auto put = [&](uint8_t value) { picture.pixels.Row(static_cast<int>(h.height - 1 - row))[x++] = value; };
  error = "BMP run-length data runs past the picture";
  while (true) {
    if (data.size() - at < 2) {
      if (row >= h.height) break;  // every row ended: a missing end-of-picture code is harmless
      error = "BMP run-length data ends early";
      return false;
    }
    const uint32_t count = data[at], value = data[at + 1];
    at += 2;
    if (count != 0) {  // a run of `count` pixels
      if (row >= h.height || count > h.width - x) return false;
      for (uint32_t i = 0; i < count; ++i) {
        put(static_cast<uint8_t>(four ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value));
      }
      continue;
    }
    if (value == 0) {  // end of row
      x = 0;
      ++row;
      continue;
    }
    if (value == 1) break;  // end of picture
    if (value == 2) {       // move right and up
      if (data.size() - at < 2) {
        error = "BMP run-length data ends early";
        return false;
      }
      const uint32_t dx = data[at], dy = data[at + 1];
      at += 2;
      if (dx > h.width - x || dy > h.height - std::min(row, h.height)) return false;
      x += dx;
      row += dy;
      continue;
    }
    // `value` literal pixels, padded to a whole 16-bit word.
    const size_t bytes = four ? (value + 1) / 2 : value;
    if (data.size() - at < bytes) {
      error = "BMP run-length data ends early";
      return false;
    }
    if (row >= h.height || value > h.width - x) return false;
    for (uint32_t i = 0; i < value; ++i) {
      const uint8_t byte = data[at + (four ? i / 2 : i)];
      put(static_cast<uint8_t>(four ? (i % 2 == 0 ? byte >> 4 : byte & 0xF) : byte));
    }
    at += (bytes + 1) & ~size_t{1};
    at = std::min(at, data.size());
  }
  return true;
}

void StoreBmpHeaders(std::vector<uint8_t>& b, uint32_t width, uint32_t height, uint32_t bits, uint32_t colours,
                     uint32_t imageBytes) {
  const uint32_t dataOffset = static_cast<uint32_t>(kFileHeaderBytes) + kInfoHeaderBytes + 4 * colours;
  b.assign(dataOffset, 0);
  b[0] = 'B';
  b[1] = 'M';
  base::StoreLe32(&b[2], dataOffset + imageBytes);
  base::StoreLe32(&b[10], dataOffset);
  base::StoreLe32(&b[14], kInfoHeaderBytes);
  base::StoreLe32(&b[18], width);
  base::StoreLe32(&b[22], height);  // bottom-up, as every reader expects
  base::StoreLe16(&b[26], 1);
  base::StoreLe16(&b[28], static_cast<uint16_t>(bits));
  base::StoreLe32(&b[34], imageBytes);
  base::StoreLe32(&b[38], 2835);  // 72 dots per inch
  base::StoreLe32(&b[42], 2835);
  base::StoreLe32(&b[46], colours);
}

}  // namespace

bool IsBmp(std::span<const uint8_t> head) { return head.size() >= 2 && head[0] == 'B' && head[1] == 'M'; }

bool BmpInfo(std::span<const uint8_t> head, PictureInfo& info) {
  BmpHeader h;
  std::string error;
  if (!ReadHeader(head, h, error)) return false;
  info = PictureInfo();
  info.width = h.width;
  info.height = h.height;
  info.bitsPerPixel = h.bits;
  info.samplesPerPixel = h.bits <= 8 ? 1 : 3;
  info.alpha = h.bits == 32 && h.masks[3] != 0;
  if (info.alpha) info.samplesPerPixel = 4;
  info.bitsPerSample = h.bits <= 8 ? h.bits : 8;
  return true;
}

bool DecodeBmp(std::span<const uint8_t> b, DecodedPicture& picture, std::string& error) {
  picture = DecodedPicture();
  BmpHeader h;
  if (!ReadHeader(b, h, error)) return false;
  const uint32_t channels = h.bits <= 8 ? 1 : 4;
  if (!base::PictureSizeAllowed(h.width, h.height, channels)) {
    error = "BMP picture too large";
    return false;
  }
  if (h.bits <= 8 && !ReadPalette(b, h, picture.indexed.palette, error)) return false;
  const bool ok = h.compression == kRle8 || h.compression == kRle4 ? DecodeRunLength(b, h, picture.indexed, error)
                                                                    : DecodePlain(b, h, picture, error);
  if (!ok) {
    picture = DecodedPicture();
    return false;
  }
  error.clear();
  return true;
}

bool ParseBmp(std::span<const uint8_t> bytes, Picture& picture, std::string& error) {
  DecodedPicture decoded;
  return DecodeBmp(bytes, decoded, error) && TakeIndexed(decoded, "BMP", picture, error);
}

std::vector<uint8_t> EncodeBmp(const Picture& picture) {
  const int width = picture.pixels.Width(), height = picture.pixels.Height();
  if (width < 1 || height < 1) return {};
  const uint32_t stride = (static_cast<uint32_t>(width) + 3) & ~3u;
  std::vector<uint8_t> b;
  StoreBmpHeaders(b, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 256,
                  stride * static_cast<uint32_t>(height));
  for (size_t i = 0; i < 256; ++i) {
    const base::Rgb c = picture.palette[i];
    uint8_t* e = &b[kFileHeaderBytes + kInfoHeaderBytes + 4 * i];
    e[0] = c.blue, e[1] = c.green, e[2] = c.red;
  }
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = picture.pixels.Row(y);
    b.insert(b.end(), row, row + width);
    b.resize(b.size() + (stride - static_cast<uint32_t>(width)), 0);
  }
  return b;
}

std::vector<uint8_t> EncodeBmp(const TrueColourPicture& picture) {
  if (picture.width < 1 || picture.height < 1 || picture.pixels.size() != size_t{picture.width} * picture.height * 4) {
    return {};
  }
  const uint32_t stride = (picture.width * 3 + 3) & ~3u;
  std::vector<uint8_t> b;
  StoreBmpHeaders(b, picture.width, picture.height, 24, 0, stride * picture.height);
  for (uint32_t y = picture.height; y-- > 0;) {
    const uint8_t* row = &picture.pixels[size_t{y} * picture.width * 4];
    for (uint32_t x = 0; x < picture.width; ++x) b.insert(b.end(), {row[4 * x], row[4 * x + 1], row[4 * x + 2]});
    b.resize(b.size() + (stride - picture.width * 3), 0);
  }
  return b;
}

}  // namespace media
