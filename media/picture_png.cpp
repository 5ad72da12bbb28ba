// PNG pictures through libpng. Palette pictures and plain grey keep their indices (grey as a
// palette of grey levels); every other kind (true colour, grey with alpha, a tRNS colour key)
// becomes true colour. Samples of 16 bits keep their top byte, and the stored values are taken
// as they are: no gamma or colour-space conversion, as most viewers and editors show them.
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "media/pictures.h"
#include "media/png_direct.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

constexpr size_t kSignatureBytes = 8;

// PNG numbers are big-endian.
uint32_t LoadBe32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;
  uint32_t colourType = 0;
};

// The IHDR chunk, which must come first.
bool ReadHeader(std::span<const uint8_t> b, PngHeader& h) {
  if (!IsPng(b) || b.size() < 33) return false;
  if (LoadBe32(&b[8]) != 13 || std::memcmp(&b[12], "IHDR", 4) != 0) return false;
  h.width = LoadBe32(&b[16]);
  h.height = LoadBe32(&b[20]);
  h.depth = b[24];
  h.colourType = b[25];
  if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF) return false;
  switch (h.colourType) {
    case PNG_COLOR_TYPE_GRAY:
      return h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16;
    case PNG_COLOR_TYPE_PALETTE:
      return h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return h.depth == 8 || h.depth == 16;
    default:
      return false;
  }
}

// The samples of each colour type.
uint32_t SamplesOf(uint32_t colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// Whether the file holds a tRNS chunk before its pixel data (the chunk must precede IDAT).
bool HasTransparencyChunk(std::span<const uint8_t> b) {
  size_t at = kSignatureBytes;
  while (b.size() - at >= 8) {
    const uint32_t length = LoadBe32(&b[at]);
    const uint8_t* type = &b[at + 4];
    if (std::memcmp(type, "tRNS", 4) == 0) return true;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
    if (length > b.size() - at - 8 || b.size() - at - 8 - length < 4) return false;
    at += 12 + size_t{length};
  }
  return false;
}

struct MemoryReader {
  std::span<const uint8_t> bytes;
  size_t next = 0;
};

void ReadFromMemory(png_structp png, png_bytep destination, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->bytes.size() - reader->next) png_error(png, "PNG file ends early");
  std::memcpy(destination, reader->bytes.data() + reader->next, count);
  reader->next += count;
}

void Complain(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::array<char, 128>*>(png_get_error_ptr(png));
  std::snprintf(error->data(), error->size(), "damaged PNG file (%s)", message);
  png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

// What the decoder fills: rows of `rowBytes`, and the palette of indexed pictures.
struct PngOutput {
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  size_t rowBytes = 0;
  std::array<png_color, 256> palette{};
  int paletteEntries = 0;
};

// The libpng part, with no objects that need destroying between setjmp and any longjmp: every
// buffer lives in `out`, allocated before the jump point is set for the rows' reading.
bool RunDecoder(std::span<const uint8_t> bytes, const PngHeader& h, bool indexed, PngOutput& out,
                std::array<char, 128>& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, Complain, Ignore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryReader reader{bytes};
  volatile bool ok = false;  // set after the jump point, read after a jump
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, static_cast<png_uint_32>(base::kMaxPictureSide),
                        static_cast<png_uint_32>(base::kMaxPictureSide));
    // Damaged checksums of ancillary chunks cost the chunk, not the picture.
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
    png_read_info(png, info);
    if (png_get_image_width(png, info) == h.width && png_get_image_height(png, info) == h.height) {
      png_set_strip_16(png);
      png_set_packing(png);
      if (!indexed) {
        png_set_expand(png);  // palettes, low grey depths and tRNS colour keys into samples
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
      }
      png_set_interlace_handling(png);
      png_read_update_info(png, info);
      out.rowBytes = png_get_rowbytes(png, info);
      if (out.rowBytes == (indexed ? size_t{h.width} : size_t{h.width} * 4)) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (indexed && png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE && palette != nullptr) {
          out.paletteEntries = std::clamp(entries, 0, 256);
          std::copy_n(palette, out.paletteEntries, out.palette.begin());
        }
        out.pixels.resize(out.rowBytes * h.height);
        out.rows.resize(h.height);
        for (uint32_t y = 0; y < h.height; ++y) out.rows[y] = &out.pixels[y * out.rowBytes];
        png_read_image(png, out.rows.data());
        ok = true;
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

struct MemoryWriter {
  std::vector<uint8_t>* bytes;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
  auto* writer = static_cast<MemoryWriter*>(png_get_io_ptr(png));
  writer->bytes->insert(writer->bytes->end(), data, data + count);
}

void Flush(png_structp) {}

// Writes `rows` (already in the file's sample layout) with the given colour type.
bool RunEncoder(uint32_t width, uint32_t height, int colourType, const png_color* palette, std::vector<png_bytep>& rows,
                std::vector<uint8_t>& bytes, std::array<char, 128>& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, Complain, Ignore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  MemoryWriter writer{&bytes};
  volatile bool ok = false;  // set after the jump point, read after a jump
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &writer, WriteToMemory, Flush);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return ok;
}

}  // namespace

bool IsPng(std::span<const uint8_t> head) {
  static constexpr uint8_t kSignature[kSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return head.size() >= kSignatureBytes && std::equal(kSignature, kSignature + kSignatureBytes, head.begin());
}

bool PngInfo(std::span<const uint8_t> bytes, PictureInfo& info) {
  PngHeader h;
  if (!ReadHeader(bytes, h)) return false;
  info = PictureInfo();
  info.width = h.width;
  info.height = h.height;
  info.bitsPerSample = h.depth;
  info.samplesPerPixel = SamplesOf(h.colourType);
  info.bitsPerPixel = h.depth * info.samplesPerPixel;
  const bool keyed = h.colourType != PNG_COLOR_TYPE_PALETTE && HasTransparencyChunk(bytes);
  info.alpha = (h.colourType & PNG_COLOR_MASK_ALPHA) != 0 || keyed;
  info.transparency = info.alpha || HasTransparencyChunk(bytes);
  return true;
}

bool DecodePng(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error) {
  // The true-colour storage goes to the decoder: a picture of the size decoded before is
  // decoded into it without allocating or clearing it again.
  PngOutput out;
  out.pixels = std::move(picture.trueColour.pixels);
  picture = DecodedPicture();
  PngHeader h;
  if (!ReadHeader(bytes, h)) {
    error = "not a readable PNG file";
    return false;
  }
  // Palettes and plain grey stay indices; transparent palette entries keep their colour.
  const bool keyed = h.colourType == PNG_COLOR_TYPE_GRAY && HasTransparencyChunk(bytes);
  const bool indexed = (h.colourType == PNG_COLOR_TYPE_PALETTE || h.colourType == PNG_COLOR_TYPE_GRAY) && !keyed;
  if (!base::PictureSizeAllowed(h.width, h.height, indexed ? 1 : 4)) {
    error = "PNG picture too large";
    return false;
  }
  if (!indexed && DecodePngDirect(bytes, out.pixels)) {
    picture.trueColour.width = h.width;
    picture.trueColour.height = h.height;
    picture.trueColour.pixels = std::move(out.pixels);
    return true;
  }
  std::array<char, 128> complaint{};
  if (!RunDecoder(bytes, h, indexed, out, complaint)) {
    error = complaint[0] != 0 ? complaint.data() : "damaged PNG file";
    return false;
  }
  if (!indexed) {
    picture.trueColour.width = h.width;
    picture.trueColour.height = h.height;
    picture.trueColour.pixels = std::move(out.pixels);
    return true;
  }
  picture.indexed.pixels = base::Surface(static_cast<int>(h.width), static_cast<int>(h.height));
  for (uint32_t y = 0; y < h.height; ++y) {
    std::copy_n(out.rows[y], h.width, picture.indexed.pixels.Row(static_cast<int>(y)));
  }
  if (h.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < out.paletteEntries; ++i) {
      picture.indexed.palette.Set(static_cast<size_t>(i), {out.palette[i].red, out.palette[i].green, out.palette[i].blue});
    }
  } else {  // grey levels of the file's depth (16 bits have been cut to 8)
    const uint32_t top = (1u << std::min(h.depth, 8u)) - 1;
    for (uint32_t i = 0; i <= top; ++i) {
      const auto level = static_cast<uint8_t>(i * 255 / top);
      picture.indexed.palette.Set(i, {level, level, level});
    }
  }
  return true;
}

bool ParsePng(std::span<const uint8_t> bytes, Picture& picture, std::string& error) {
  DecodedPicture decoded;
  return DecodePng(bytes, decoded, error) && TakeIndexed(decoded, "PNG", picture, error);
}

std::vector<uint8_t> EncodePng(const Picture& picture) {
  const int width = picture.pixels.Width(), height = picture.pixels.Height();
  if (width < 1 || height < 1) return {};
  std::array<png_color, 256> palette{};
  for (size_t i = 0; i < 256; ++i) {
    const base::Rgb c = picture.palette[i];
    palette[i] = {c.red, c.green, c.blue};
  }
  // A copy, since libpng takes rows it may not write through const.
  base::Surface pixels(width, height);
  pixels.Copy(picture.pixels, picture.pixels.Bounds(), 0, 0);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = pixels.Row(y);
  std::vector<uint8_t> bytes;
  std::array<char, 128> error{};
  if (!RunEncoder(static_cast<uint32_t>(width), static_cast<uint32_t>(height), PNG_COLOR_TYPE_PALETTE, palette.data(),
                  rows, bytes, error)) {
    return {};
  }
  return bytes;
}

std::vector<uint8_t> EncodePng(const TrueColourPicture& picture, bool alpha) {
  if (picture.width < 1 || picture.height < 1 || picture.width > base::kMaxPictureSide ||
      picture.pixels.size() != size_t{picture.width} * picture.height * 4) {
    return {};
  }
  const size_t samples = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t{picture.width} * picture.height * samples);
  for (size_t i = 0, o = 0; i < picture.pixels.size(); i += 4, o += samples) {
    pixels[o] = picture.pixels[i + 2];
    pixels[o + 1] = picture.pixels[i + 1];
    pixels[o + 2] = picture.pixels[i];
    if (alpha) pixels[o + 3] = picture.pixels[i + 3];
  }
  std::vector<png_bytep> rows(picture.height);
  for (uint32_t y = 0; y < picture.height; ++y) rows[y] = &pixels[y * picture.width * samples];
  std::vector<uint8_t> bytes;
  std::array<char, 128> error{};
  if (!RunEncoder(picture.width, picture.height, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, nullptr, rows,
                  bytes, error)) {
    return {};
  }
  return bytes;
}

}  // namespace media
