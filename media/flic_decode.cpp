// Decoding the chunks of one FLIC frame. Every count comes from the file, so every packet is
// cut where the frame's data, the row or the palette ends: a damaged frame draws less, never
// outside the canvas.
#include <algorithm>
#include <cstring>

#include "media/flic_format.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/palette.h"

namespace media::flic {

namespace {

// Reads a chunk's data front to back; reads past its end give 0 and mark it exhausted.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}

  bool Exhausted() const { return exhausted_; }
  size_t Left() const { return data_.size() - pos_; }

  uint8_t U8() {
    if (pos_ >= data_.size()) {
      exhausted_ = true;
      return 0;
    }
    return data_[pos_++];
  }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() {
    if (Left() < 2) {
      pos_ = data_.size();
      exhausted_ = true;
      return 0;
    }
    const uint16_t v = base::LoadLe16(&data_[pos_]);
    pos_ += 2;
    return v;
  }
  // Up to `count` bytes, fewer when the data ends.
  std::span<const uint8_t> Take(size_t count) {
    if (count > Left()) {
      exhausted_ = true;
      count = Left();
    }
    const std::span<const uint8_t> bytes = data_.subspan(pos_, count);
    pos_ += count;
    return bytes;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool exhausted_ = false;
};

// The decoders' view of the target, with the unsigned sizes their packet arithmetic uses.
struct Canvas {
  uint8_t* pixels;
  uint32_t width;
  uint32_t height;
  ptrdiff_t pitch;
};

uint8_t* Row(const Canvas& c, uint32_t y) { return c.pixels + static_cast<ptrdiff_t>(y) * c.pitch; }

bool DecodePalette(Cursor in, std::span<uint8_t, 768> palette, bool sixBit) {
  const uint32_t packets = in.U16();
  uint32_t entry = 0;
  bool changed = false;
  for (uint32_t p = 0; p < packets && !in.Exhausted(); ++p) {
    entry += in.U8();
    uint32_t count = in.U8();
    if (count == 0) count = 256;
    // A run past entry 255 ends the chunk there.
    const uint32_t fits = entry < 256 ? std::min(count, 256 - entry) : 0;
    const std::span<const uint8_t> rgb = in.Take(3 * size_t{fits});
    for (size_t i = 0; i < rgb.size(); ++i) {
      palette[3 * entry + i] = sixBit ? base::Expand6(rgb[i]) : rgb[i];
    }
    changed = changed || !rgb.empty();
    if (fits < count) break;
    entry += count;
  }
  return changed;
}

void DecodeByteRun(Cursor in, const Canvas& c) {
  for (uint32_t y = 0; y < c.height && !in.Exhausted(); ++y) {
    uint8_t* row = Row(c, y);
    in.U8();  // the packet count of old encoders; rows end by their width
    uint32_t x = 0;
    while (x < c.width && !in.Exhausted()) {
      const int count = in.S8();
      if (count > 0) {
        const uint8_t value = in.U8();
        if (in.Exhausted()) break;
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count), c.width - x);
        std::memset(row + x, value, n);
        x += n;
      } else if (count < 0) {
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(-count), c.width - x);
        const std::span<const uint8_t> bytes = in.Take(n);
        std::memcpy(row + x, bytes.data(), bytes.size());
        x += n;
        in.Take(static_cast<uint32_t>(-count) - n);  // the part past the row is dropped
      }
    }
  }
}

// Copies `bytes` to `row` at x, cut at the row's end.
void PutBytes(uint8_t* row, uint32_t width, uint32_t x, std::span<const uint8_t> bytes) {
  if (x >= width) return;
  std::memcpy(row + x, bytes.data(), std::min<size_t>(bytes.size(), width - x));
}

void FillBytes(uint8_t* row, uint32_t width, uint32_t x, uint8_t value, uint32_t count) {
  if (x >= width) return;
  std::memset(row + x, value, std::min(count, width - x));
}

void DecodeLineDelta(Cursor in, const Canvas& c) {
  const uint32_t first = in.U16();
  const uint32_t rows = in.U16();
  for (uint32_t y = first; y < first + rows && y < c.height && !in.Exhausted(); ++y) {
    uint8_t* row = Row(c, y);
    const uint32_t packets = in.U8();
    uint32_t x = 0;
    for (uint32_t p = 0; p < packets && !in.Exhausted(); ++p) {
      x += in.U8();
      const int count = in.S8();
      if (count >= 0) {
        PutBytes(row, c.width, x, in.Take(static_cast<uint32_t>(count)));
        x += static_cast<uint32_t>(count);
      } else {
        const uint8_t value = in.U8();
        if (in.Exhausted()) break;
        FillBytes(row, c.width, x, value, static_cast<uint32_t>(-count));
        x += static_cast<uint32_t>(-count);
      }
    }
  }
}

void DecodeWordDelta(Cursor in, const Canvas& c) {
  uint32_t rows = in.U16();
  uint32_t y = 0;
  while (rows > 0 && y < c.height && !in.Exhausted()) {
    const uint16_t word = in.U16();
    if ((word & 0xC000) == 0xC000) {
      y += 0x10000u - word;  // minus the rows to skip
      continue;
    }
    uint8_t* row = Row(c, y);
    if ((word & 0xC000) == 0x8000) {
      row[c.width - 1] = static_cast<uint8_t>(word);
      continue;  // the packet count follows
    }
    uint32_t x = 0;
    for (uint32_t p = 0; p < word && !in.Exhausted(); ++p) {
      x += in.U8();
      const int count = in.S8();
      if (count >= 0) {
        PutBytes(row, c.width, x, in.Take(2 * static_cast<size_t>(count)));
        x += 2 * static_cast<uint32_t>(count);
      } else {
        const std::span<const uint8_t> pair = in.Take(2);
        if (pair.size() < 2) break;
        for (int i = 0; i < -count && x < c.width; ++i, x += 2) PutBytes(row, c.width, x, pair);
      }
    }
    ++y;
    --rows;
  }
}

void DecodeCopy(Cursor in, const Canvas& c) {
  for (uint32_t y = 0; y < c.height; ++y) {
    const std::span<const uint8_t> bytes = in.Take(c.width);
    std::memcpy(Row(c, y), bytes.data(), bytes.size());
    if (in.Exhausted()) break;
  }
}

}  // namespace

bool DecodeFrame(std::span<const uint8_t> data, uint32_t chunkCount, base::Surface& target,
                 std::span<uint8_t, 768> palette) {
  // An empty target (no picture) still takes its palette chunks.
  const Canvas canvas{target.Row(0), static_cast<uint32_t>(target.Width()), static_cast<uint32_t>(target.Height()),
                      target.Pitch()};
  bool paletteChanged = false;
  size_t pos = 0;
  for (uint32_t i = 0; i < chunkCount && data.size() - pos >= kChunkHeaderBytes; ++i) {
    const uint32_t size = base::LoadLe32(&data[pos]);
    const uint16_t type = base::LoadLe16(&data[pos + 4]);
    // A chunk can never be shorter than its header: the next one could not be found.
    if (size < kChunkHeaderBytes) break;
    const size_t end = std::min<size_t>(data.size(), pos + size);
    const Cursor in(data.subspan(pos + kChunkHeaderBytes, end - pos - kChunkHeaderBytes));
    switch (static_cast<Chunk>(type)) {
      case Chunk::Palette256: paletteChanged |= DecodePalette(in, palette, false); break;
      case Chunk::Palette64: paletteChanged |= DecodePalette(in, palette, true); break;
      case Chunk::WordDelta: DecodeWordDelta(in, canvas); break;
      case Chunk::LineDelta: DecodeLineDelta(in, canvas); break;
      case Chunk::ByteRun: DecodeByteRun(in, canvas); break;
      case Chunk::Copy: DecodeCopy(in, canvas); break;
      case Chunk::Black:
        for (uint32_t y = 0; y < canvas.height; ++y) std::memset(Row(canvas, y), 0, canvas.width);
        break;
      default: break;  // kinds the player does not draw (stamps, labels) are passed over
    }
    pos = end;
  }
  return paletteChanged;
}

}  // namespace media::flic
