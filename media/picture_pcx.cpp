// PCX pictures: a 128-byte header, then each scanline as its planes one after the other, each
// plane `bytesPerLine` bytes, run-length coded (a byte 0xC0 | n repeats the next byte n times)
// or plain. 256-colour pictures keep their palette in the last 769 bytes (0x0C, then 768).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/pictures.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace media {
namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kTrailingPalette = 769;
constexpr uint32_t kLargestSide = 8192;

struct PcxHeader {
  uint32_t bits = 0;    // per plane
  uint32_t planes = 0;  // 0 when the first 64 bytes are all that was read
  uint32_t bytesPerLine = 0;
  bool runLength = false;
  PictureInfo info;
};

// The first 64 bytes: everything but the plane count and line length.
bool ReadStart(std::span<const uint8_t> b, PcxHeader& h) {
  if (b.size() < 64 || b[0] != 0x0A) return false;
  const uint8_t version = b[1];
  if (version != 0 && version != 2 && version != 3 && version != 4 && version != 5) return false;
  if (b[2] > 1) return false;
  h.runLength = b[2] == 1;
  h.bits = b[3];
  if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8) return false;
  const uint16_t xMin = base::LoadLe16(&b[4]), yMin = base::LoadLe16(&b[6]);
  const uint16_t xMax = base::LoadLe16(&b[8]), yMax = base::LoadLe16(&b[10]);
  if (xMax < xMin || yMax < yMin) return false;
  h.info.width = uint32_t{xMax} - xMin + 1;
  h.info.height = uint32_t{yMax} - yMin + 1;
  h.info.bitsPerPixel = h.bits;
  return h.info.width <= kLargestSide && h.info.height <= kLargestSide;
}

bool ReadHeader(std::span<const uint8_t> b, PcxHeader& h, std::string& error) {
  error = "not a readable PCX file";
  if (b.size() < kHeaderBytes || !ReadStart(b, h)) return false;
  h.planes = b[65];
  h.bytesPerLine = base::LoadLe16(&b[66]);
  const bool indexed = h.planes >= 1 && h.planes <= 4 && h.bits * h.planes <= 8;
  const bool trueColour = h.bits == 8 && (h.planes == 3 || h.planes == 4);
  if (!indexed && !trueColour) {
    error = "PCX picture of " + std::to_string(h.planes) + " planes of " + std::to_string(h.bits) +
            " bits is not a known kind";
    return false;
  }
  if (uint64_t{h.bytesPerLine} * 8 < uint64_t{h.info.width} * h.bits) {
    error = "PCX scanlines are shorter than the picture is wide";
    return false;
  }
  h.info.bitsPerPixel = h.bits * h.planes;
  h.info.alpha = h.planes == 4 && h.bits == 8;
  if (!base::PictureSizeAllowed(h.info.width, h.info.height, trueColour ? 4 : 1)) {
    error = "PCX picture too large";
    return false;
  }
  return true;
}

// Decodes one scanline of `line.size()` bytes from `data` at `at`. A run may carry on into the
// next scanline (some writers do that): what is left of it stays in `pendingRun`.
bool DecodeLine(std::span<const uint8_t> data, size_t& at, bool runLength, std::span<uint8_t> line,
                uint32_t& pendingRun, uint8_t& runValue) {
  size_t filled = 0;
  if (!runLength) {
    if (data.size() - at < line.size()) return false;
    std::copy_n(data.begin() + static_cast<ptrdiff_t>(at), line.size(), line.begin());
    at += line.size();
    return true;
  }
  while (filled < line.size()) {
    if (pendingRun == 0) {
      if (at >= data.size()) return false;
      const uint8_t code = data[at++];
      if ((code & 0xC0) != 0xC0) {
        line[filled++] = code;
        continue;
      }
      if (at >= data.size()) return false;
      pendingRun = code & 0x3Fu;
      runValue = data[at++];
    }
    const size_t count = std::min<size_t>(pendingRun, line.size() - filled);
    std::fill_n(line.begin() + static_cast<ptrdiff_t>(filled), count, runValue);
    filled += count;
    pendingRun -= static_cast<uint32_t>(count);
  }
  return true;
}

base::Palette PaletteOf(std::span<const uint8_t> b, const PcxHeader& h) {
  base::Palette palette;
  const uint32_t bits = h.bits * h.planes;
  if (bits == 1) {  // black and white; the header's colours of such files are often noise
    palette.Set(1, {255, 255, 255});
  } else if (bits <= 4) {
    for (size_t i = 0; i < 16; ++i) palette.Set(i, {b[16 + 3 * i], b[17 + 3 * i], b[18 + 3 * i]});
  } else if (b.size() >= kHeaderBytes + kTrailingPalette && b[b.size() - kTrailingPalette] == 0x0C) {
    const uint8_t* p = &b[b.size() - kTrailingPalette + 1];
    for (size_t i = 0; i < 256; ++i) palette.Set(i, {p[3 * i], p[3 * i + 1], p[3 * i + 2]});
  } else {  // no palette: grey levels
    for (size_t i = 0; i < 256; ++i) palette.Set(i, {uint8_t(i), uint8_t(i), uint8_t(i)});
  }
  return palette;
}

}  // namespace

bool PcxInfo(std::span<const uint8_t> head, PictureInfo& info) {
  PcxHeader h;
  if (!ReadStart(head, h)) return false;
  if (head.size() >= kHeaderBytes) {
    std::string error;
    if (!ReadHeader(head, h, error)) return false;
  }
  info = h.info;
  return true;
}

bool IsPcx(std::span<const uint8_t> head) {
  PcxHeader h;
  return ReadStart(head, h);
}

bool DecodePcx(std::span<const uint8_t> b, DecodedPicture& picture, std::string& error) {
  PcxHeader h;
  if (!ReadHeader(b, h, error)) return false;
  const uint32_t width = h.info.width, height = h.info.height;
  const size_t lineBytes = size_t{h.planes} * h.bytesPerLine;
  // A byte pair of the run coding gives at most 63 bytes: refuse a picture the file cannot hold
  // before allocating it.
  const uint64_t dataBytes = b.size() - kHeaderBytes;
  const uint64_t needed = uint64_t{lineBytes} * height;
  if (needed > (h.runLength ? dataBytes * 32 : dataBytes)) {
    error = "PCX picture data ends early";
    return false;
  }

  const bool trueColour = h.planes >= 3 && h.bits == 8;
  picture = DecodedPicture();
  if (trueColour) {
    picture.trueColour.width = width;
    picture.trueColour.height = height;
    picture.trueColour.pixels.assign(size_t{width} * height * 4, 255);
  } else {
    picture.indexed.pixels = base::Surface(static_cast<int>(width), static_cast<int>(height));
    picture.indexed.palette = PaletteOf(b, h);
  }
  std::vector<uint8_t> line(lineBytes);
  const std::span<const uint8_t> data = b.subspan(kHeaderBytes);
  size_t at = 0;
  uint32_t pendingRun = 0;
  uint8_t runValue = 0;
  const uint32_t mask = (1u << h.bits) - 1;
  for (uint32_t y = 0; y < height; ++y) {
    if (!DecodeLine(data, at, h.runLength, line, pendingRun, runValue)) {
      picture = DecodedPicture();
      error = "PCX picture data ends early";
      return false;
    }
    if (trueColour) {
      uint8_t* out = &picture.trueColour.pixels[size_t{y} * width * 4];
      for (uint32_t x = 0; x < width; ++x) {
        out[4 * x + 2] = line[x];
        out[4 * x + 1] = line[h.bytesPerLine + x];
        out[4 * x] = line[2 * size_t{h.bytesPerLine} + x];
        if (h.planes == 4) out[4 * x + 3] = line[3 * size_t{h.bytesPerLine} + x];
      }
      continue;
    }
    uint8_t* out = picture.indexed.pixels.Row(static_cast<int>(y));
    if (h.bits == 8) {  // one plane of whole bytes
      std::copy_n(line.begin(), width, out);
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t bit = x * h.bits;
      const uint32_t shift = 8 - h.bits - bit % 8;
      uint32_t value = 0;
      for (uint32_t plane = 0; plane < h.planes; ++plane) {
        value |= (line[size_t{plane} * h.bytesPerLine + bit / 8] >> shift & mask) << (plane * h.bits);
      }
      out[x] = static_cast<uint8_t>(value);
    }
  }
  error.clear();
  return true;
}

bool ParsePcx(std::span<const uint8_t> bytes, Picture& picture, std::string& error) {
  DecodedPicture decoded;
  return DecodePcx(bytes, decoded, error) && TakeIndexed(decoded, "PCX", picture, error);
}

std::vector<uint8_t> EncodePcx(const Picture& picture) {
  const int width = picture.pixels.Width(), height = picture.pixels.Height();
  if (width < 1 || height < 1 || width > 65535 || height > 65535) return {};
  std::vector<uint8_t> b(kHeaderBytes, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  base::StoreLe16(&b[8], static_cast<uint16_t>(width - 1));
  base::StoreLe16(&b[10], static_cast<uint16_t>(height - 1));
  base::StoreLe16(&b[12], 72);
  base::StoreLe16(&b[14], 72);
  b[65] = 1;
  const int bytesPerLine = (width + 1) & ~1;  // even, as readers expect
  base::StoreLe16(&b[66], static_cast<uint16_t>(bytesPerLine));
  b[68] = 1;  // colour palette
  // Runs stay within their scanline; a single byte from 0xC0 up needs a run of one.
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine), 0);
  for (int y = 0; y < height; ++y) {
    std::copy_n(picture.pixels.Row(y), width, line.begin());
    for (size_t x = 0; x < line.size();) {
      size_t run = 1;
      while (x + run < line.size() && run < 63 && line[x + run] == line[x]) ++run;
      if (run > 1 || line[x] >= 0xC0) b.push_back(static_cast<uint8_t>(0xC0 | run));
      b.push_back(line[x]);
      x += run;
    }
  }
  b.push_back(0x0C);
  for (size_t i = 0; i < 256; ++i) {
    const base::Rgb c = picture.palette[i];
    b.insert(b.end(), {c.red, c.green, c.blue});
  }
  return b;
}

}  // namespace media
