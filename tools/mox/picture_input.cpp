/*
 * Turns picture files, raw frame files, numbered picture sequences and PCM wave files into
 * Pictures and Waves for the mox commands. ReadPicture chooses a parser by the file's extension,
 * loads the whole file and passes the bytes to ParsePicture. ParsePicture sends them to libpng's
 * simplified reader, to giflib reading from memory, or to a BMP parser of its own; each fills
 * width, height, one palette index per pixel and a 768-byte palette. OpenFrameSource picks a
 * NumberedPictures source when the name holds '?' and a RawFrames stream otherwise; both hand out
 * frames one at a time through Next. Every picture size must pass SaneSize.
 */
#include "tools/mox/picture_input.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace mox {

namespace {

// Each side may be at most 16384 pixels.
constexpr uint32_t kMaxDimension = 16384;
// 2^26 = 67108864 pixels in all: 8192 x 8192 fits exactly, while 16384 x 16384 passes the side
// limit but fails this one.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

// The product is taken in 64 bits so it cannot wrap. A zero side is refused.
bool SaneSize(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
         width * height <= kMaxPixels;
}

std::string Lower(std::string text) {
  // Each character goes through unsigned char before tolower, so bytes above 127 are not passed as
  // negative values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Both helpers read little-endian values: the bytes 01 02 00 00 give 513.
uint32_t U32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Refuses files over 2^31 bytes and files whose size cannot be read. A short read also returns
// false.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > (uint64_t{1} << 31)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(in);
}

bool ParsePng(std::span<const uint8_t> bytes, Picture& picture, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Reads only the header here; the pixels come in the second step below.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = "not a readable PNG file";
    return false;
  }
  // Palette and grey pictures keep their indices; true colour would need colour reduction.
  const bool indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 || (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  // Truecolour PNGs are refused before any pixel is decoded; grey pictures pass as indexed.
  if (!indexed || !SaneSize(image.width, image.height)) {
    png_image_free(&image);
    error = indexed ? "picture too large" : "not an 8-bit palettised picture";
    return false;
  }
  // The colour map is read with its alpha: without it libpng would have to compose transparent
  // entries onto a background and refuses the file. The frames have no transparency, so a
  // transparent entry keeps its own colour.
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  picture.width = image.width;
  picture.height = image.height;
  // One byte per pixel, the colour-map index, rows packed with no padding.
  picture.pixels.assign(size_t{image.width} * image.height, 0);
  picture.palette.fill(0);
  // Room for 256 RGBA entries. Entries beyond the picture's own colour map stay zero, so their
  // palette colours come out black.
  std::array<uint8_t, 4 * 256> colourMap{};
  // A row stride of 0 asks libpng for tightly packed rows, which matches the pixel buffer.
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, colourMap.data())) {
    png_image_free(&image);
    error = "damaged PNG file";
    return false;
  }
  // Keeps red, green and blue of each entry and drops its alpha byte.
  for (size_t i = 0; i < 256; ++i) std::copy_n(&colourMap[4 * i], 3, &picture.palette[3 * i]);
  return true;
}

struct GifMemory {
  std::span<const uint8_t> bytes;
  size_t next = 0;
};

// Serves giflib from the memory span. A negative count is treated as 0, and near the end fewer
// bytes than asked are returned, so giflib sees a short read instead of reading past the span.
int ReadGifBytes(GifFileType* gif, GifByteType* destination, int count) {
  auto* memory = static_cast<GifMemory*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), memory->bytes.size() - memory->next);
  std::memcpy(destination, memory->bytes.data() + memory->next, n);
  memory->next += n;
  return static_cast<int>(n);
}

bool ParseGif(std::span<const uint8_t> bytes, Picture& picture, std::string& error) {
  int status = 0;
  GifMemory memory{bytes};
  GifFileType* gif = DGifOpen(&memory, ReadGifBytes, &status);
  if (gif == nullptr) {
    error = "not a readable GIF file";
    return false;
  }
  // Needs a complete decode, at least one image and a logical screen that passes SaneSize. Only
  // the first image is used.
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && SaneSize(gif->SWidth, gif->SHeight);
  if (ok) {
    const SavedImage& frame = gif->SavedImages[0];
    // The image's own colour map wins over the screen's global one. A picture with neither is
    // refused.
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    ok = map != nullptr;
    if (ok) {
      picture.width = static_cast<uint32_t>(gif->SWidth);
      picture.height = static_cast<uint32_t>(gif->SHeight);
      // Areas the image does not cover take the background index.
      picture.pixels.assign(size_t{picture.width} * picture.height, static_cast<uint8_t>(gif->SBackGroundColor));
      picture.palette.fill(0);
      // At most 256 entries are copied; the rest of the palette stays zero.
      for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        picture.palette[3 * i] = map->Colors[i].Red;
        picture.palette[3 * i + 1] = map->Colors[i].Green;
        picture.palette[3 * i + 2] = map->Colors[i].Blue;
      }
      // The image may cover only part of the logical screen (DGifSlurp has de-interlaced it).
      const GifImageDesc& d = frame.ImageDesc;
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          const int64_t sx = int64_t{d.Left} + x;
          const int64_t sy = int64_t{d.Top} + y;
          // Pixels outside the logical screen are skipped. Example: Left 90 and Width 20 on a
          // 100-wide screen drop image columns 10 to 19.
          if (sx < 0 || sy < 0 || sx >= gif->SWidth || sy >= gif->SHeight) continue;
          picture.pixels[static_cast<size_t>(sy) * picture.width + static_cast<size_t>(sx)] =
              frame.RasterBits[static_cast<size_t>(y) * static_cast<size_t>(d.Width) + static_cast<size_t>(x)];
        }
      }
    }
  }
  // Closed on every path once opened, whether the parse succeeded or not.
  DGifCloseFile(gif, &status);
  if (!ok) error = "damaged GIF file or one without colours";
  return ok;
}

// Uncompressed 1-, 4- and 8-bit BMP pictures, bottom-up or top-down.
bool ParseBmp(std::span<const uint8_t> b, Picture& picture, std::string& error) {
  // Set first, so every early false return carries this message; it is cleared on success.
  error = "not an uncompressed 1-, 4- or 8-bit BMP file";
  // 54 bytes hold the 14-byte file header and the smallest 40-byte info header.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t dataOffset = U32(&b[10]);
  const uint32_t headerSize = U32(&b[14]);
  // The info header must be at least 40 bytes and lie within the file; the palette starts right
  // after it.
  if (headerSize < 40 || uint64_t{14} + headerSize > b.size()) return false;
  const int32_t width = static_cast<int32_t>(U32(&b[18]));
  const int32_t rawHeight = static_cast<int32_t>(U32(&b[22]));
  const uint16_t bits = U16(&b[28]);
  const uint32_t compression = U32(&b[30]);
  uint32_t colours = U32(&b[46]);
  if (compression != 0 || (bits != 1 && bits != 4 && bits != 8) || width <= 0 || rawHeight == 0 ||
      rawHeight == INT32_MIN) {
    return false;
  }
  const uint32_t height = static_cast<uint32_t>(rawHeight < 0 ? -int64_t{rawHeight} : rawHeight);
  if (!SaneSize(static_cast<uint32_t>(width), height)) return false;
  // A colour count of 0, or one larger than the bit depth allows, becomes the full 2^bits: a 4-bit
  // file with 0 gets 16.
  if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  const uint64_t paletteAt = 14 + uint64_t{headerSize};
  // Rows are padded to 4 bytes: width 10 at 4 bits is 40 bits, so (40 + 31) / 32 * 4 = 8 bytes per
  // row.
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32 * 4;
  // Both the palette and every row must lie inside the file before anything is copied.
  if (paletteAt + 4 * uint64_t{colours} > b.size() || dataOffset + stride * height > b.size()) return false;
  picture.width = static_cast<uint32_t>(width);
  picture.height = height;
  picture.palette.fill(0);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t* e = &b[paletteAt + 4 * i];
    // Palette entries are stored blue, green, red, spare; the spare byte is skipped.
    picture.palette[3 * i] = e[2];
    picture.palette[3 * i + 1] = e[1];
    picture.palette[3 * i + 2] = e[0];
  }
  picture.pixels.assign(size_t{picture.width} * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    // In bottom-up files the last stored row becomes picture row 0.
    const uint32_t sourceRow = rawHeight > 0 ? height - 1 - y : y;
    const uint8_t* row = &b[dataOffset + stride * sourceRow];
    for (uint32_t x = 0; x < picture.width; ++x) {
      uint8_t v;
      if (bits == 8) {
        v = row[x];
      } else if (bits == 4) {
        // The high nibble is the left pixel: x = 0 reads bits 7-4 and x = 1 reads bits 3-0.
        v = static_cast<uint8_t>(x & 1 ? row[x / 2] & 0xF : row[x / 2] >> 4);
      } else {
        // Bit 7 of each byte is the leftmost of its eight pixels.
        v = static_cast<uint8_t>(row[x / 8] >> (7 - x % 8) & 1);
      }
      picture.pixels[size_t{y} * picture.width + x] = v;
    }
  }
  error.clear();
  return true;
}

// Reads a 20-byte header ("RAWB", then count, width, height and rate as little-endian 32-bit
// values), followed by tagged records. Tag 0 carries a 768-byte palette and tag 1 a frame of width
// x height indices.
class RawFrames final : public FrameSource {
 public:
  bool Open(std::unique_ptr<std::istream> in, std::string& error) {
    in_ = std::move(in);
    uint8_t header[20];
    if (!in_->read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "RAWB", 4) != 0) {
      error = "not a raw frame file";
      return false;
    }
    count_ = U32(header + 4);
    width_ = U32(header + 8);
    height_ = U32(header + 12);
    // Positive: hundredths of a millisecond per frame; otherwise minus milliseconds.
    const int32_t rate = static_cast<int32_t>(U32(header + 16));
    // FrameRate reports the stored value negated: 5000 becomes -5000 and -66 becomes 66.
    // INT32_MIN, which cannot be negated, becomes 0.
    frameRate_ = rate == INT32_MIN ? 0 : -rate;
    if (!SaneSize(width_, height_)) {
      error = "raw frame file with an unusable picture size";
      return false;
    }
    // The palette is all zero until the first palette record.
    palette_.fill(0);
    return true;
  }

  bool Next(Picture& picture, std::string& error) override {
    // Ends, without an error, once the header's count of frames has been delivered.
    if (delivered_ >= count_) return false;
    for (;;) {
      uint8_t tag[4];
      if (!in_->read(reinterpret_cast<char*>(tag), 4)) {
        error = "raw frame file ends early";
        return false;
      }
      const uint32_t t = U32(tag);
      if (t == 0) {
        if (!in_->read(reinterpret_cast<char*>(palette_.data()), 768)) {
          error = "raw frame file ends inside a palette";
          return false;
        }
        // A palette record replaces the palette for this frame and all later ones; the loop then
        // reads the next tag.
        continue;
      }
      if (t != 1) {
        error = "raw frame file with an unknown record";
        return false;
      }
      picture.width = width_;
      picture.height = height_;
      // Each frame gets the palette in force when its record is read.
      picture.palette = palette_;
      picture.pixels.resize(size_t{width_} * height_);
      if (!in_->read(reinterpret_cast<char*>(picture.pixels.data()), static_cast<std::streamsize>(picture.pixels.size()))) {
        error = "raw frame file ends inside a frame";
        return false;
      }
      ++delivered_;
      return true;
    }
  }

  int32_t FrameRate() const override { return frameRate_; }

 private:
  std::unique_ptr<std::istream> in_;
  uint32_t count_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t frameRate_ = 0;
  uint32_t delivered_ = 0;
  std::array<uint8_t, 768> palette_{};
};

class NumberedPictures final : public FrameSource {
 public:
  bool Open(const std::string& input, std::string& error) {
    std::string pattern = input;
    // The '*' is looked for only after the first '?', so a '*' earlier in the name stays part of
    // it. The text after the '*' is "first" or "first-last".
    const size_t star = pattern.find('*', pattern.find('?'));
    bool explicitFirst = false;
    if (star != std::string::npos) {
      const std::string range = pattern.substr(star + 1);
      pattern.resize(star);
      char* end = nullptr;
      // A bare '*' gives first 0, since nothing parsed leaves end at the terminator.
      first_ = std::strtoll(range.c_str(), &end, 10);
      explicitFirst = true;
      if (*end == '-') {
        last_ = std::strtoll(end + 1, &end, 10);
        hasLast_ = true;
      }
      if (*end != '\0' || first_ < 0 || (hasLast_ && last_ < 0)) {
        error = "bad number range in '" + input + "'";
        return false;
      }
    }
    pattern_ = pattern;
    // Without a range, the sequence starts at 0 when the name for 0 exists and at 1 otherwise.
    if (!explicitFirst && !std::filesystem::exists(NameOf(0))) first_ = 1;
    next_ = first_;
    // Counts down when last is below first: 3-1 reads 3, 2, then 1.
    step_ = hasLast_ && last_ < first_ ? -1 : 1;
    return true;
  }

  bool Next(Picture& picture, std::string& error) override {
    // Past last in the direction of travel, the sequence ends without an error.
    if (hasLast_ && (step_ > 0 ? next_ > last_ : next_ < last_)) return false;
    // -1 marks a sequence that has already delivered the largest number.
    if (next_ < 0) return false;
    const std::string name = NameOf(next_);
    // A missing file quietly ends an open-ended sequence, but is an error when a last number was
    // given.
    if (!std::filesystem::exists(name)) {
      if (hasLast_) error = "missing picture '" + name + "'";
      return false;
    }
    if (!ReadPicture(name, picture, error)) {
      // The failing picture's name is put in front of the parser's message.
      error = name + ": " + error;
      return false;
    }
    // The sequence ends at the largest number rather than stepping past it.
    next_ = step_ > 0 && next_ == INT64_MAX ? -1 : next_ + step_;
    return true;
  }

 private:
  // The number fills the '?' positions from the right; extra digits go before the first one.
  std::string NameOf(int64_t number) const {
    std::string name = pattern_;
    std::string digits = std::to_string(number);
    size_t position = name.rfind('?');
    while (position != std::string::npos) {
      name[position] = digits.empty() ? '0' : digits.back();
      if (!digits.empty()) digits.pop_back();
      const size_t before = position == 0 ? std::string::npos : name.rfind('?', position - 1);
      if (before == std::string::npos) {
        name.insert(position, digits);
        break;
      }
      position = before;
    }
    return name;
  }

  std::string pattern_;
  int64_t first_ = 0;
  int64_t last_ = 0;
  bool hasLast_ = false;
  int64_t next_ = 0;
  int step_ = 1;
};

}  // namespace

bool ParsePicture(std::span<const uint8_t> bytes, PictureKind kind, Picture& picture, std::string& error) {
  switch (kind) {
    case PictureKind::Png: return ParsePng(bytes, picture, error);
    case PictureKind::Gif: return ParseGif(bytes, picture, error);
    case PictureKind::Bmp: return ParseBmp(bytes, picture, error);
  }
  // A kind outside the three gives false and leaves the error untouched.
  return false;
}

bool ReadPicture(const std::string& path, Picture& picture, std::string& error) {
  // The extension is matched without regard to case, so ".PNG" is accepted; the contents are not
  // checked against it.
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  PictureKind kind;
  if (extension == ".png") {
    kind = PictureKind::Png;
  } else if (extension == ".gif") {
    kind = PictureKind::Gif;
  } else if (extension == ".bmp") {
    kind = PictureKind::Bmp;
  } else {
    error = "pictures must be PNG, GIF or BMP files";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, bytes)) {
    error = "cannot read the file";
    return false;
  }
  return ParsePicture(bytes, kind, picture, error);
}

// Returns null, with the error set, when the header is refused.
std::unique_ptr<FrameSource> OpenRawFrames(std::unique_ptr<std::istream> in, std::string& error) {
  auto source = std::make_unique<RawFrames>();
  if (!source->Open(std::move(in), error)) return nullptr;
  return source;
}

// Any '?' in the name selects a numbered picture sequence; every other name is read as a raw frame
// file.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& input, std::string& error) {
  if (input.find('?') != std::string::npos) {
    auto source = std::make_unique<NumberedPictures>();
    if (!source->Open(input, error)) return nullptr;
    return source;
  }
  auto file = std::make_unique<std::ifstream>(input, std::ios::binary);
  if (!*file) {
    error = "cannot open the file";
    return nullptr;
  }
  return OpenRawFrames(std::move(file), error);
}

bool ReadWave(const std::string& path, Wave& wave, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, bytes)) {
    error = "cannot read the file";
    return false;
  }
  return ParseWave(bytes, wave, error);
}

bool ParseWave(std::span<const uint8_t> b, Wave& wave, std::string& error) {
  // Set first, so a file with no usable data chunk ends with this message.
  error = "not a PCM wave file";
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  bool haveFormat = false;
  // Walks the chunks one at a time; each header needs 8 bytes.
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = U32(&b[at + 4]);
    const size_t body = at + 8;
    // The declared size is clamped to the bytes left, so a cut file still yields the data it has.
    const size_t available = std::min<size_t>(size, b.size() - body);
    // A format chunk needs at least 16 bytes. A second one overwrites the first.
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && available >= 16) {
      const uint16_t tag = U16(&b[body]);
      wave.channels = U16(&b[body + 2]);
      wave.sampleRate = U32(&b[body + 4]);
      wave.bitsPerSample = U16(&b[body + 14]);
      haveFormat = true;
      if (tag != 1 || (wave.channels != 1 && wave.channels != 2) ||
          (wave.bitsPerSample != 8 && wave.bitsPerSample != 16) || wave.sampleRate == 0 ||
          wave.sampleRate > 0xFFFFFF) {
        error = "only 8- or 16-bit PCM, mono or stereo, is stored";
        return false;
      }
    } else if (std::memcmp(&b[at], "data", 4) == 0 && haveFormat) {
      // Data is cut to whole sample frames: stereo 16-bit gives 4 bytes per frame, so 1003
      // available bytes keep 1000.
      const size_t frame = wave.channels * wave.bitsPerSample / 8;
      wave.data.assign(b.begin() + static_cast<ptrdiff_t>(body),
                       b.begin() + static_cast<ptrdiff_t>(body + available / frame * frame));
      error.clear();
      return true;
    }
    // Chunks are padded to an even size, so an odd size skips one more byte.
    at = body + size + (size & 1);
    // A declared size larger than the whole buffer ends the walk.
    if (size > b.size()) break;
  }
  return false;
}

}  // namespace mox
