// The RLA reader: header checks, the scanline table and the run-length decoding of each
// channel. Every offset and count from the file is checked against the bytes that exist, so a
// damaged file gives an error and never a read or write outside a buffer.
#include "media/rla_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "media/rla_format.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

uint16_t LoadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The 16 bits are reinterpreted as two's complement: 0xFFFE gives -2.
int16_t LoadBeS16(const uint8_t* p) { return static_cast<int16_t>(LoadBe16(p)); }
uint32_t LoadBe32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool KnownRevision(uint16_t revision) {
  return std::find(std::begin(rla::kRevisions), std::end(rla::kRevisions), revision) != std::end(rla::kRevisions);
}

// Letters after the first "(" of the program text, up to its NUL.
uint32_t ParseChannelLetters(std::span<const uint8_t> program) {
  // Search stops at the first NUL, or at the end of the 64 bytes if there is none.
  const auto end = std::find(program.begin(), program.end(), uint8_t{0});
  auto at = std::find(program.begin(), end, uint8_t{'('});
  // Without a "(" the file has no extra channels.
  if (at == end) return 0;
  uint32_t bits = 0;
  for (++at; at != end; ++at) {
    const size_t position = rla::kChannelLetters.find(static_cast<char>(*at));
    // Letters not in the list are ignored, and repeated letters set the same bit. Example: "(ZU"
    // gives bits 0 and 3, which is 9.
    if (position != std::string_view::npos) bits |= 1u << position;
  }
  return bits;
}

// Returns how many picture-wide panels go to the right of the colour picture. Normals fill panels
// 1-3. Depth with texture uses 1 + 2. The panel numbers DecodeRla writes stay below 1 + this
// count.
uint32_t ExtraPanels(uint32_t bits) {
  const bool depth = (bits & rla::kDepthBit) != 0;
  const bool texture = (bits & rla::kTextureBit) != 0;
  if ((bits & rla::kNormalBit) != 0 || (depth && texture)) return 3;
  return depth || texture ? 2 : 0;
}

// Reads the encoded channels of one scanline in turn from the file's data block.
class ScanlineCursor {
 public:
  // at is the offset of the scanline within data. DecodeRla checks that it lies below data.size(),
  // so data_.size() - at_ never wraps.
  ScanlineCursor(std::span<const uint8_t> data, size_t at) : data_(data), at_(at) {}

  // One channel of `plane.size()` bytes: a 16-bit byte count, then runs. Decoding stops when
  // the row is full or the count is used up (bytes not produced stay 0); the next channel
  // starts right after the last run read.
  bool Plane(std::span<uint8_t> plane, std::string& error) {
    // Filling with zeros first is what leaves 0 in any bytes a short count does not produce.
    std::fill(plane.begin(), plane.end(), uint8_t{0});
    if (data_.size() - at_ < 2) return Damaged("a scanline runs past the end of the file", error);
    const size_t count = LoadBe16(&data_[at_]);
    at_ += 2;
    const size_t start = at_;
    size_t produced = 0;
    // count limits only where runs may start. The bytes of the last run may go beyond it and are
    // checked only against the end of the file.
    while (produced < plane.size() && at_ - start < count) {
      if (at_ >= data_.size()) return Damaged("a scanline runs past the end of the file", error);
      const auto code = static_cast<int8_t>(data_[at_++]);
      const bool literal = code < 0;
      // A negative code means a literal of -code bytes, and a non-negative code repeats the next
      // byte code + 1 times; both give 1 to 128. Example: 0xFD is -3, so three literal bytes
      // follow; 0x04 repeats the next byte five times. Negating through int keeps -128 from
      // overflowing.
      const size_t length = literal ? size_t(-int{code}) : size_t(code) + 1;
      // produced < plane.size() here, so the subtraction cannot wrap.
      if (length > plane.size() - produced) return Damaged("a run passes the end of its scanline", error);
      const size_t needed = literal ? length : 1;
      if (data_.size() - at_ < needed) return Damaged("a scanline runs past the end of the file", error);
      if (literal) {
        std::memcpy(&plane[produced], &data_[at_], length);
      } else {
        std::memset(&plane[produced], data_[at_], length);
      }
      at_ += needed;
      produced += length;
    }
    return true;
  }

  // A value of `planes` bytes a pixel, most significant plane first, into `values`.
  bool Values(uint32_t planes, std::span<uint8_t> plane, std::span<uint32_t> values, std::string& error) {
    std::fill(values.begin(), values.end(), 0u);
    for (uint32_t p = 0; p < planes; ++p) {
      if (!Plane(plane, error)) return false;
      // Planes build each value most significant byte first. Example: planes 0x3F, 0x80, 0x00,
      // 0x00 give 0x3F800000, which bit_cast reads as 1.0f.
      for (size_t i = 0; i < values.size(); ++i) values[i] = values[i] << 8 | plane[i];
    }
    return true;
  }

 private:
  static bool Damaged(const char* what, std::string& error) {
    error = what;
    return false;
  }

  std::span<const uint8_t> data_;
  size_t at_;
};

// Pixel i of panel `panel` in an output row.
uint8_t* PanelPixel(uint8_t* row, uint32_t width, uint32_t panel, size_t i) {
  // Panel p covers pixels p * width up to p * width + width - 1 of the output row, four bytes
  // each.
  return row + (size_t{panel} * width + i) * 4;
}

void GreyToAlpha(std::span<const uint32_t> values, float low, float high, uint8_t* row, uint32_t width,
                 uint32_t panel) {
  for (size_t i = 0; i < values.size(); ++i) {
    // Only the alpha byte of each panel pixel is written.
    PanelPixel(row, width, panel, i)[3] = RlaRangeByte(std::bit_cast<float>(values[i]), low, high);
  }
}

}  // namespace

bool IsRla(std::span<const uint8_t> head) {
  // The revision field ends at byte 28, and the colour channel field at 20 lies inside that.
  if (head.size() < rla::kRevision + 2) return false;
  return KnownRevision(LoadBe16(&head[rla::kRevision])) && LoadBeS16(&head[rla::kColourChannels]) == 3;
}

bool ParseRlaLayout(std::span<const uint8_t> file, RlaLayout& layout, std::string& error) {
  if (file.size() < rla::kHeaderBytes) {
    error = "the RLA header is cut short";
    return false;
  }
  const uint8_t* header = file.data();
  // abs accepts either order of the edges; the + 1 is there because both edges are inclusive. The
  // difference of two 16-bit values is computed in int, so no overflow occurs before the 4096
  // check.
  const int32_t width = std::abs(LoadBeS16(header + rla::kActiveRight) - LoadBeS16(header + rla::kActiveLeft)) + 1;
  const int16_t bottom = LoadBeS16(header + rla::kActiveBottom);
  const int16_t top = LoadBeS16(header + rla::kActiveTop);
  // bottom and top are kept because their order later decides the row order.
  const int32_t height = std::abs(bottom - top) + 1;
  if (width > rla::kMaxSide || height > rla::kMaxSide) {
    error = "the RLA picture is larger than 4096 x 4096";
    return false;
  }
  if (LoadBeS16(header + rla::kColourChannels) != 3 || !KnownRevision(LoadBe16(header + rla::kRevision)) ||
      LoadBeS16(header + rla::kColourBits) != 8 || LoadBeS16(header + rla::kMatteBits) != 8) {
    error = "not an RLA picture of three 8-bit colour channels";
    return false;
  }
  // The 64-byte program field at 400 lies inside the 740-byte header already checked.
  const uint32_t bits = ParseChannelLetters(file.subspan(rla::kProgram, rla::kProgramBytes));
  // Example: a 640-pixel picture with depth and texture gets 640 x (1 + 3) = 2560 pixels a row.
  const uint32_t rowWidth = static_cast<uint32_t>(width) * (1 + ExtraPanels(bits));
  if (!base::PictureSizeAllowed(rowWidth, static_cast<uint64_t>(height), 4)) {
    error = "the RLA picture is too large";
    return false;
  }
  // The table holds four bytes per scanline right after the header. Since height is at most 4096,
  // dataStart is at most 17124 and fits the uint32 field.
  const uint64_t dataStart = rla::kHeaderBytes + 4 * uint64_t(height);
  if (file.size() < dataStart) {
    error = "the RLA scanline table is cut short";
    return false;
  }
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.rowWidth = rowWidth;
  layout.hasMatte = LoadBeS16(header + rla::kMatteChannels) != 0;
  layout.channelBits = bits;
  layout.dataStart = static_cast<uint32_t>(dataStart);
  layout.offsets.assign(layout.height, 0);
  for (uint32_t i = 0; i < layout.height; ++i) {
    const uint32_t offset = LoadBe32(&file[rla::kHeaderBytes + 4 * size_t{i}]);
    // File offsets are absolute and must fall inside the data block. They are kept relative to
    // dataStart.
    if (offset < dataStart || offset >= file.size()) {
      error = "an RLA scanline offset points outside the file";
      return false;
    }
    layout.offsets[i] = offset - layout.dataStart;
  }
  // Scanlines are stored bottom row first when the active bottom lies below the top.
  if (bottom < top) std::reverse(layout.offsets.begin(), layout.offsets.end());
  return true;
}

bool DecodeRla(std::span<const uint8_t> file, const RlaLayout& layout, std::span<uint8_t> pixels, size_t stride,
               std::string& error) {
  const size_t rowBytes = size_t{layout.rowWidth} * 4;
  // Only stride * (height - 1) + rowBytes bytes are needed because the last row needs no padding.
  // Refusing height 0 keeps height - 1 from wrapping.
  if (layout.height == 0 || layout.offsets.size() != layout.height || stride < rowBytes || pixels.size() < stride * (layout.height - 1) + rowBytes ||
      file.size() < layout.dataStart) {
    error = "no room for the RLA picture";
    return false;
  }
  const std::span<const uint8_t> data = file.subspan(layout.dataStart);
  const uint32_t w = layout.width;
  const bool depth = (layout.channelBits & rla::kDepthBit) != 0;
  std::vector<uint8_t> plane(w);
  std::vector<uint32_t> values(w);
  for (uint32_t y = 0; y < layout.height; ++y) {
    uint8_t* row = pixels.data() + stride * y;
    std::memset(row, 0, rowBytes);
    // The layout may come from a caller, so each offset is checked again. This keeps the cursor's
    // arithmetic within data.
    if (layout.offsets[y] >= data.size()) {
      error = "an RLA scanline offset points outside the file";
      return false;
    }
    ScanlineCursor cursor(data, layout.offsets[y]);
    // The first stored colour channel lands in byte 0, the matte in byte 3.
    for (uint32_t byte = 0; byte < (layout.hasMatte ? 4u : 3u); ++byte) {
      if (!cursor.Plane(plane, error)) return false;
      for (size_t i = 0; i < w; ++i) PanelPixel(row, w, 0, i)[byte] = plane[i];
    }
    // Channels are visited in bit order because scanlines store them in that order. Each one must
    // be read or skipped for the cursor to reach the next.
    for (uint32_t bit = 0; bit < rla::kChannelLetters.size(); ++bit) {
      const uint32_t mask = 1u << bit;
      if ((layout.channelBits & mask) == 0) continue;
      if (mask == rla::kDepthBit) {
        if (!cursor.Values(4, plane, values, error)) return false;
        // A depth of 0 maps to 0 and -1000 maps to 255. Example: -500 gives 255 x 0.5 + 0.5 = 128.
        GreyToAlpha(values, 0.0f, -1000.0f, row, w, 1);
      } else if (mask == rla::kTextureBit) {
        if (!cursor.Values(4, plane, values, error)) return false;
        // The first of the two floats goes to the rightmost texture panel, the second to the one
        // left of it.
        GreyToAlpha(values, 0.0f, 1.0f, row, w, depth ? 3 : 2);
        if (!cursor.Values(4, plane, values, error)) return false;
        GreyToAlpha(values, 0.0f, 1.0f, row, w, depth ? 2 : 1);
      } else if (mask == rla::kNormalBit) {
        if (!cursor.Values(4, plane, values, error)) return false;
        for (size_t i = 0; i < w; ++i) {
          // The top eight bits of each 10-bit component, as grey.
          const uint8_t greys[3] = {static_cast<uint8_t>(values[i] >> 22), static_cast<uint8_t>(values[i] >> 12),
                                    static_cast<uint8_t>(values[i] >> 2)};
          // Setting blue, green and red to one value makes each normal component grey.
          for (uint32_t k = 0; k < 3; ++k) std::memset(PanelPixel(row, w, 1 + k, i), greys[k], 3);
        }
      } else {
        // Channels that are not shown are skipped plane by plane, kChannelBytes[bit] planes each,
        // so the channels after them stay aligned.
        for (uint32_t p = 0; p < rla::kChannelBytes[bit]; ++p) {
          if (!cursor.Plane(plane, error)) return false;
        }
      }
    }
  }
  return true;
}

uint8_t RlaRangeByte(float x, float low, float high) {
  if (std::isnan(x)) return 0;
  // The direction flag lets the same tests serve a ramp whose low end is the larger.
  const bool rising = low < high;
  if (rising ? x <= low : x >= low) return 0;
  if (rising ? x >= high : x <= high) return 255;
  // Example: with low 0 and high 1, x = 0.5 gives 127.5 + 0.5 = 128, and x = 0.498 gives about
  // 127.49, so 127.
  const double level = std::nearbyint(255.0 * (double{x} - low) / (double{high} - low) + 0.5);
  return static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
}

bool ParseRla(std::span<const uint8_t> file, RlaPicture& picture, std::string& error) {
  RlaLayout layout;
  if (!ParseRlaLayout(file, layout, error)) return false;
  std::vector<uint8_t> pixels(size_t{layout.rowWidth} * layout.height * 4);
  // The stride equals one row's bytes, so the rows are packed.
  if (!DecodeRla(file, layout, pixels, size_t{layout.rowWidth} * 4, error)) return false;
  // The width reported includes the panels.
  picture.width = layout.rowWidth;
  picture.height = layout.height;
  picture.pixels = std::move(pixels);
  return true;
}

}  // namespace media
