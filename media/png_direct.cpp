#include "media/png_direct.h"

#include <libdeflate.h>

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
      const uint32_t crc = libdeflate_crc32(0, type, size_t{length} + 4);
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
  // The first pixel has only the one above. After it, the upper-left bytes are read from the
  // row above again rather than carried, which keeps the left ones in registers.
  int left[Bpp];
  for (size_t k = 0; k < Bpp && k < bytes; ++k) left[k] = row[k] = static_cast<uint8_t>(row[k] + prior[k]);
  for (size_t i = Bpp; i < bytes; i += Bpp) {
    for (size_t k = 0; k < Bpp; ++k) {
      left[k] = static_cast<uint8_t>(row[i + k] + Paeth(left[k], prior[i + k], prior[i + k - Bpp]));
      row[i + k] = static_cast<uint8_t>(left[k]);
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

// The zlib stream of the IDAT chunks, inflated whole by libdeflate (which also checks the
// stream's checksum, as libpng has zlib do): twice as fast as zlib here. The decompressor and
// the rows' memory belong to the thread and are kept between pictures, up to a size.
class Inflater {
 public:
  static constexpr size_t kKeptBytes = size_t{32} << 20;

  Inflater() : decompressor_(libdeflate_alloc_decompressor()) {}
  ~Inflater() { libdeflate_free_decompressor(decompressor_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  static Inflater& OfThisThread() {
    thread_local Inflater inflater;
    return inflater;
  }

  // The stream inflated after `lead` zero bytes (the row above the first); null unless it
  // is exactly `bytes` long and fills the chunks to their end.
  uint8_t* Inflate(const std::vector<Chunk>& idat, size_t lead, size_t bytes) {
    std::span<const uint8_t> stream;
    if (idat.size() == 1) {
      stream = idat[0].data;
    } else {
      joined_.clear();
      for (const Chunk& c : idat) joined_.insert(joined_.end(), c.data.begin(), c.data.end());
      stream = joined_;
    }
    // Deflate with the full 32 KiB window and no preset dictionary: what encoders write (the
    // rest is left to libpng).
    if (stream.size() < 2 || stream[0] != 0x78 || (uint32_t{stream[0]} << 8 | stream[1]) % 31 != 0 ||
        (stream[1] & 0x20) != 0 || decompressor_ == nullptr) {
      return nullptr;
    }
    rows_.resize(lead + bytes);
    std::fill_n(rows_.begin(), lead, uint8_t{0});
    size_t read = 0;
    size_t written = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor_, stream.data(), stream.size(),
                                                                   rows_.data() + lead, bytes, &read, &written);
    if (result != LIBDEFLATE_SUCCESS || read != stream.size() || written != bytes) return nullptr;
    return rows_.data();
  }

  // Lets go of memory kept for an unusually large picture.
  void Trim() {
    if (rows_.capacity() > kKeptBytes) rows_ = {};
    if (joined_.capacity() > kKeptBytes) joined_ = {};
  }

 private:
  libdeflate_decompressor* decompressor_;
  std::vector<uint8_t> rows_;
  std::vector<uint8_t> joined_;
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

// The inflated rows (each with its filter byte in front, after a row of zeros) undone into
// `pixels`, or only checked (each row's filter a known one) when `pixels` is null.
template <size_t Bpp>
bool DecodeRows(uint8_t* rows, uint32_t width, uint32_t height, uint8_t* pixels) {
  const size_t rowBytes = size_t{width} * Bpp + 1;
  const size_t pitch = size_t{width} * 4;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = rows + (y + 1) * rowBytes;
    if (row[0] > 4) return false;
    if (pixels == nullptr) continue;
    Unfilter<Bpp>(row[0], row + 1, row + 1 - rowBytes, rowBytes - 1);
    ToPixels<Bpp>(row + 1, pixels + y * pitch, width);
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
  const size_t bpp = colourType == 6 ? 4 : 3;
  const size_t rowBytes = size_t{width} * bpp + 1;
  Inflater& inflater = Inflater::OfThisThread();
  uint8_t* rows = inflater.Inflate(idat, rowBytes, rowBytes * height);
  bool decoded = rows != nullptr;
  if (decoded) {
    uint8_t* out = nullptr;
    if (pixels != nullptr) {
      pixels->resize(size_t{width} * height * 4);
      out = pixels->data();
    }
    decoded = bpp == 4 ? DecodeRows<4>(rows, width, height, out) : DecodeRows<3>(rows, width, height, out);
  }
  inflater.Trim();
  return decoded;
}

}  // namespace

bool DecodePngDirect(std::span<const uint8_t> bytes, std::vector<uint8_t>& pixels) { return Decode(bytes, &pixels); }

bool CheckPngDirect(std::span<const uint8_t> bytes) { return Decode(bytes, nullptr); }

}  // namespace media
