#include "media/png_direct.h"

#define ZLIB_CONST  // the input bytes are only read
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vocabulary/size_limits.h"

namespace media {

namespace {

constexpr size_t kSignatureBytes = 8;

uint32_t LoadBe32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Chunk types are four ASCII letters; the first one's case says whether the chunk is critical.
bool LettersOnly(const uint8_t* type) {
  return std::all_of(type, type + 4, [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}
bool Critical(const uint8_t* type) { return (type[0] & 0x20) == 0; }

struct Chunk {
  const uint8_t* type = nullptr;
  std::span<const uint8_t> data;
};

// The chunks up to IEND with sound lengths, letters for types and right checksums on the
// critical ones; false when the file is not made of such chunks.
bool ReadChunks(std::span<const uint8_t> b, std::vector<Chunk>& chunks) {
  size_t at = kSignatureBytes;
  for (;;) {
    if (b.size() - at < 12) return false;
    const uint32_t length = LoadBe32(&b[at]);
    if (length > 0x7FFFFFFFu || length > b.size() - at - 12) return false;
    const uint8_t* type = &b[at + 4];
    if (!LettersOnly(type)) return false;
    if (Critical(type)) {
      const auto crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
      if (crc != LoadBe32(&b[at + 8 + length])) return false;
    }
    chunks.push_back({type, b.subspan(at + 8, length)});
    at += size_t{length} + 12;
    if (IsType(type, "IEND")) return true;
  }
}

// The filters that predict from the pixel to the left, one pixel of `Bpp` bytes at a time with
// the left pixel's bytes kept in registers: each byte waits for the one a pixel before it, and
// going through memory for it would add a store and a load to every step of that chain.
template <size_t Bpp>
void UndoSub(uint8_t* row, size_t bytes) {
  uint8_t left[Bpp] = {};
  for (size_t i = 0; i < bytes; i += Bpp) {
    for (size_t k = 0; k < Bpp; ++k) left[k] = row[i + k] = static_cast<uint8_t>(row[i + k] + left[k]);
  }
}

template <size_t Bpp>
void UndoAverage(uint8_t* row, const uint8_t* prior, size_t bytes) {
  int left[Bpp] = {};
  for (size_t i = 0; i < bytes; i += Bpp) {
    for (size_t k = 0; k < Bpp; ++k) {
      left[k] = static_cast<uint8_t>(row[i + k] + ((left[k] + prior[i + k]) >> 1));
      row[i + k] = static_cast<uint8_t>(left[k]);
    }
  }
}

// The neighbour nearest to left + above - upper left, ties going left, then above.
inline int Paeth(int left, int above, int upperLeft) {
  const int toLeft = std::abs(above - upperLeft);
  const int toAbove = std::abs(left - upperLeft);
  const int toUpperLeft = std::abs(left + above - 2 * upperLeft);
  return toLeft <= toAbove && toLeft <= toUpperLeft ? left : toAbove <= toUpperLeft ? above : upperLeft;
}

template <size_t Bpp>
void UndoPaeth(uint8_t* row, const uint8_t* prior, size_t bytes) {
  int left[Bpp] = {};
  int upperLeft[Bpp] = {};
  for (size_t i = 0; i < bytes; i += Bpp) {
    for (size_t k = 0; k < Bpp; ++k) {
      const int above = prior[i + k];
      left[k] = static_cast<uint8_t>(row[i + k] + Paeth(left[k], above, upperLeft[k]));
      row[i + k] = static_cast<uint8_t>(left[k]);
      upperLeft[k] = above;
    }
  }
}

// Undoes a row's filter (0-4). `prior` is the row above (zeros for the first row); `Bpp` bytes
// make a pixel and `bytes` is a whole number of pixels.
template <size_t Bpp>
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t bytes) {
  switch (filter) {
    case 1:
      UndoSub<Bpp>(row, bytes);
      break;
    case 2:
      for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      break;
    case 3:
      UndoAverage<Bpp>(row, prior, bytes);
      break;
    case 4:
      UndoPaeth<Bpp>(row, prior, bytes);
      break;
    default:
      break;
  }
}

// Inflates the IDAT chunks' stream one row at a time.
class RowStream {
 public:
  explicit RowStream(const std::vector<Chunk>& idat) : idat_(idat) {}
  ~RowStream() {
    if (open_) inflateEnd(&z_);
  }
  RowStream(const RowStream&) = delete;
  RowStream& operator=(const RowStream&) = delete;

  // The zlib header: deflate with the full 32 KiB window and no preset dictionary (what
  // encoders write; anything else is left to libpng). zlib checks the stream's checksum at
  // its end, as libpng has it do.
  bool Open() {
    if (idat_.empty() || idat_[0].data.size() < 2) return false;
    const uint8_t method = idat_[0].data[0];
    const uint8_t flags = idat_[0].data[1];
    if (method != 0x78 || (uint32_t{method} << 8 | flags) % 31 != 0 || (flags & 0x20) != 0) return false;
    if (inflateInit(&z_) != Z_OK) return false;
    open_ = true;
    return Feed(0);
  }

  bool Row(uint8_t* out, size_t bytes) {
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(bytes);
    while (z_.avail_out > 0) {
      if (z_.avail_in == 0 && !Feed(chunk_ + 1)) return false;
      const int result = inflate(&z_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        ended_ = true;
        return z_.avail_out == 0;
      }
      if (result != Z_OK) return false;
    }
    return true;
  }

  // Whether the stream ends right after the last row, its checksum right, at the end of the
  // last IDAT chunk: a regular file, read the same way by every decoder.
  bool EndsHere() {
    uint8_t extra = 0;
    z_.next_out = &extra;
    z_.avail_out = 1;
    int result = ended_ ? Z_STREAM_END : Z_OK;
    while (result == Z_OK) {
      if (z_.avail_in == 0 && !Feed(chunk_ + 1)) return false;
      result = inflate(&z_, Z_NO_FLUSH);
      if (z_.avail_out == 0) return false;
    }
    return result == Z_STREAM_END && z_.avail_in == 0 && chunk_ + 1 == idat_.size();
  }

 private:
  // The bytes of IDAT chunk `chunk`, or of the next one that has any.
  bool Feed(size_t chunk) {
    while (chunk < idat_.size() && idat_[chunk].data.empty()) ++chunk;
    if (chunk >= idat_.size()) return false;
    chunk_ = chunk;
    z_.next_in = idat_[chunk].data.data();
    z_.avail_in = static_cast<uInt>(idat_[chunk].data.size());
    return true;
  }

  const std::vector<Chunk>& idat_;
  z_stream z_{};
  bool open_ = false;
  bool ended_ = false;  // the stream's end (and checksum) has been read
  size_t chunk_ = 0;
};

// One row of unfiltered bytes as blue, green, red and alpha pixels (alpha 255 without one).
template <size_t Bpp>
void ToPixels(const uint8_t* in, uint8_t* out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, in += Bpp, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = Bpp == 4 ? in[3] : 0xFF;
  }
}

// The rows undone into `pixels`, or only checked (each row's filter a known one) when
// `pixels` is null.
template <size_t Bpp>
bool DecodeRows(RowStream& stream, uint32_t width, uint32_t height, uint8_t* pixels) {
  const size_t rowBytes = size_t{width} * Bpp;
  // Each row keeps its filter byte in front; the row above the first is zeros.
  std::vector<uint8_t> buffers(2 * (rowBytes + 1), 0);
  uint8_t* prior = buffers.data();
  uint8_t* current = prior + rowBytes + 1;
  const size_t pitch = size_t{width} * 4;
  for (uint32_t y = 0; y < height; ++y) {
    if (!stream.Row(current, rowBytes + 1) || current[0] > 4) return false;
    if (pixels == nullptr) continue;
    Unfilter<Bpp>(current[0], current + 1, prior + 1, rowBytes);
    ToPixels<Bpp>(current + 1, pixels + y * pitch, width);
    std::swap(current, prior);
  }
  return true;
}

// Decodes into `pixels`, or only checks the file when `pixels` is null.
bool Decode(std::span<const uint8_t> bytes, std::vector<uint8_t>* pixels) {
  if (bytes.size() < 33) return false;
  const uint32_t width = LoadBe32(&bytes[16]);
  const uint32_t height = LoadBe32(&bytes[20]);
  const uint8_t depth = bytes[24];
  const uint8_t colourType = bytes[25];
  if (depth != 8 || (colourType != 2 && colourType != 6) || bytes[26] != 0 || bytes[27] != 0 || bytes[28] != 0) {
    return false;
  }
  if (!base::PictureSizeAllowed(width, height, 4)) return false;
  std::vector<Chunk> chunks;
  if (!ReadChunks(bytes, chunks) || !IsType(chunks[0].type, "IHDR") || chunks[0].data.size() != 13) return false;
  // One run of IDAT chunks, no tRNS before it and no critical chunk but IHDR, IDAT and IEND.
  std::vector<Chunk> idat;
  for (size_t k = 1; k < chunks.size(); ++k) {
    const uint8_t* type = chunks[k].type;
    if (IsType(type, "IDAT")) {
      if (!idat.empty() && !IsType(chunks[k - 1].type, "IDAT")) return false;
      idat.push_back(chunks[k]);
    } else if ((Critical(type) && !IsType(type, "IEND")) || (IsType(type, "tRNS") && idat.empty())) {
      return false;
    }
  }
  RowStream stream(idat);
  if (!stream.Open()) return false;
  uint8_t* out = nullptr;
  if (pixels != nullptr) {
    pixels->resize(size_t{width} * height * 4);
    out = pixels->data();
  }
  const bool rows = colourType == 6 ? DecodeRows<4>(stream, width, height, out) : DecodeRows<3>(stream, width, height, out);
  return rows && stream.EndsHere();
}

}  // namespace

bool DecodePngDirect(std::span<const uint8_t> bytes, std::vector<uint8_t>& pixels) { return Decode(bytes, &pixels); }

bool CheckPngDirect(std::span<const uint8_t> bytes) { return Decode(bytes, nullptr); }

}  // namespace media
