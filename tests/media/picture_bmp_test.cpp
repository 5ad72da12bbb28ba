// Our BMP reader on pictures written here in each layout the format allows (header kinds,
// depths, masks, row orders, run-length coding), damaged files refused before anything is
// allocated for them, and the writers read back; PNG and GIF writers read back the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/picture_formats.h"
#include "media/pictures.h"
#include "vocabulary/little_endian.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// Compared with == in the tests, so a decoded pixel and an expected one match only when all four
// channels agree; channels are held red, green, blue, alpha even where the stored bytes run blue
// first.
struct Rgba {
  uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// ---- building BMP files -------------------------------------------------------------------

enum class Header { Core = 12, Info = 40, V4 = 108, V5 = 124 };

// One BMP for Bmp to write and for Expected to predict; both read the same fields, so a layout row
// fixes the file and its decoding together.
struct BmpLayout {
  const char* label;
  Header header;
  uint32_t bits;
  uint32_t compression;  // 0 plain, 3 masks
  bool topDown;
  // V4 and V5 files always carry all four masks in the header; an Info file carries the first
  // three only with compression 3.
  uint32_t masks[4];     // red, green, blue, alpha (for compression 3, and V4/V5 alpha)
};

// A width of 5 leaves every row short of a 4-byte boundary: 24-bit rows of 15 bytes pad to 16, and
// 1-bit rows of 5 bits pad to 4 bytes.
constexpr uint32_t kWidth = 5, kHeight = 3;

// Masking keeps the index inside the palette for the depth. At (2, 1) with 4 bits, 6 + 5 + 2 = 13
// stays 13; with 1 bit it becomes 1.
uint8_t Index(uint32_t x, uint32_t y, uint32_t bits) { return static_cast<uint8_t>((x * 3 + y * 5 + x * y) & ((1u << bits) - 1)); }
// The uint8_t casts wrap, so entry 13 is (39, 242, 91) and later entries wrap further.
base::Rgb PaletteColour(uint32_t i) { return {static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)}; }
// A raw pixel of 16 or 32 bits at (x, y).
uint32_t RawPixel(uint32_t x, uint32_t y, uint32_t bits) {
  // The multiply wraps modulo 2^32 and scatters the bits; 16-bit pixels keep the top half, so
  // masks anywhere in the word see varied values.
  const uint32_t v = (x * 0x1357 + y * 0x2468 + 0x0F0F) * 2654435761u;
  return bits == 16 ? v >> 16 : v;
}

// Width of a mask's run of bits, and its value at `pixel` widened to 8 bits by repeating its top
// bits (the expected decoding, written out independently of the reader).
uint8_t Widen(uint32_t pixel, uint32_t mask) {
  // An absent mask widens to 0; Expected supplies 255 itself when there is no alpha.
  if (mask == 0) return 0;
  uint32_t shift = 0;
  while ((mask >> shift & 1) == 0) ++shift;
  uint32_t bits = 0;
  while (shift + bits < 32 && (mask >> (shift + bits) & 1)) ++bits;
  // The 64-bit shift keeps a 32-bit run from shifting a 32-bit value by 32.
  const uint32_t v = static_cast<uint32_t>(pixel >> shift & ((uint64_t{1} << bits) - 1));
  // Runs of 8 or more bits keep their top 8, so a 10-bit value v becomes v >> 2.
  if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
  // Repeat v's bits into 16 and keep the top 8.
  uint32_t wide = 0;
  for (int filled = 0; filled < 16; filled += static_cast<int>(bits)) wide = wide << bits | v;
  // The shift equals the bits placed. For 5-bit v = 10110 the loop places four copies (20 bits),
  // ((16 + 4) / 5) * 5 - 8 = 12, and the top 8 bits give 10110101, 0xB5. A 4-bit run places 16
  // bits and shifts 8.
  return static_cast<uint8_t>(wide >> (((16 + bits - 1) / bits) * bits - 8));
}

// Writes the 14-byte file header, the info header, any separate masks, the palette, then rows,
// each at the offset the earlier parts imply.
Bytes Bmp(const BmpLayout& l) {
  const uint32_t headerSize = static_cast<uint32_t>(l.header);
  const bool core = l.header == Header::Core;
  // Depths up to 8 get a full palette of 2^bits entries; deeper pictures have none.
  const uint32_t colours = l.bits <= 8 ? 1u << l.bits : 0;
  const uint32_t entryBytes = core ? 3 : 4;
  // Only an Info header with compression 3 takes 12 mask bytes after itself; V4 and V5 hold their
  // masks inside.
  const uint32_t maskBytes = l.compression == 3 && l.header == Header::Info ? 12 : 0;
  // For an 8-bit Info file: 14 + 40 + 0 + 256 * 4 = 1078.
  const uint32_t dataOffset = 14 + headerSize + maskBytes + colours * entryBytes;
  // Row bits round up to a multiple of 32: 24 bits give 120 bits, so 16 bytes; 1 bit gives 5 bits,
  // so 4 bytes.
  const uint32_t stride = (kWidth * l.bits + 31) / 32 * 4;
  Bytes b(dataOffset + stride * kHeight, 0);
  // The header and mask writes reach byte 69, so a smaller buffer yields an empty file instead.
  if (b.size() < 54 + 16) return {};
  b[0] = 'B', b[1] = 'M';
  base::StoreLe32(&b[2], static_cast<uint32_t>(b.size()));
  base::StoreLe32(&b[10], dataOffset);
  base::StoreLe32(&b[14], headerSize);
  if (core) {
    // The core header holds 16-bit sizes and no compression field, so these files are always
    // bottom-up.
    base::StoreLe16(&b[18], kWidth);
    base::StoreLe16(&b[20], kHeight);
    base::StoreLe16(&b[22], 1);
    base::StoreLe16(&b[24], static_cast<uint16_t>(l.bits));
  } else {
    base::StoreLe32(&b[18], kWidth);
    // A negative height marks top-down rows; -3 is stored as 0xFFFFFFFD.
    base::StoreLe32(&b[22], l.topDown ? static_cast<uint32_t>(-static_cast<int32_t>(kHeight)) : kHeight);
    base::StoreLe16(&b[26], 1);
    base::StoreLe16(&b[28], static_cast<uint16_t>(l.bits));
    base::StoreLe32(&b[30], l.compression);
    // Masks start at byte 54, right after a 40-byte Info header or inside a longer one.
    if (l.header != Header::Info || l.compression == 3) {
      for (int i = 0; i < (l.header == Header::Info ? 3 : 4); ++i) base::StoreLe32(&b[54 + 4 * i], l.masks[i]);
    }
  }
  for (uint32_t i = 0; i < colours; ++i) {
    uint8_t* e = &b[14 + headerSize + maskBytes + entryBytes * i];
    const base::Rgb c = PaletteColour(i);
    // Palette entries are stored blue, green, red; the fourth byte of a 4-byte entry stays 0.
    e[0] = c.blue, e[1] = c.green, e[2] = c.red;
  }
  for (uint32_t y = 0; y < kHeight; ++y) {
    // Picture row 0 is the top, stored last unless the file is top-down.
    uint8_t* row = &b[dataOffset + stride * (l.topDown ? y : kHeight - 1 - y)];
    for (uint32_t x = 0; x < kWidth; ++x) {
      if (l.bits <= 8) {
        const uint32_t bit = x * l.bits;
        // Indices pack from the high bits: with 4 bits x = 1 shifts by 0 into the low nibble of
        // byte 0, and with 1 bit x = 0 shifts by 7.
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | Index(x, y, l.bits) << (8 - l.bits - bit % 8));
      } else if (l.bits == 24) {
        // Stored blue, green, red, so Expected wants red 200, green y * 90, blue x * 40.
        row[3 * x] = static_cast<uint8_t>(x * 40), row[3 * x + 1] = static_cast<uint8_t>(y * 90), row[3 * x + 2] = 200;
      } else if (l.bits == 16) {
        base::StoreLe16(&row[2 * x], static_cast<uint16_t>(RawPixel(x, y, 16)));
      } else {
        base::StoreLe32(&row[4 * x], RawPixel(x, y, 32));
      }
    }
  }
  return b;
}

Rgba Expected(const BmpLayout& l, uint32_t x, uint32_t y) {
  if (l.bits <= 8) {
    const base::Rgb c = PaletteColour(Index(x, y, l.bits));
    return {c.red, c.green, c.blue, 255};
  }
  if (l.bits == 24) return {200, static_cast<uint8_t>(y * 90), static_cast<uint8_t>(x * 40), 255};
  const uint32_t pixel = RawPixel(x, y, l.bits);
  const bool masked = l.compression == 3;
  // Without masks 16 bits mean 5-5-5 and 32 bits mean 8-8-8 with the top byte ignored.
  const uint32_t red = masked ? l.masks[0] : l.bits == 16 ? 0x7C00 : 0xFF0000;
  const uint32_t green = masked ? l.masks[1] : l.bits == 16 ? 0x03E0 : 0xFF00;
  const uint32_t blue = masked ? l.masks[2] : l.bits == 16 ? 0x001F : 0xFF;
  // Alpha is expected only from a 32-bit V4 or V5 mask; any pixel lacking one is opaque.
  const uint32_t alpha = l.bits == 32 && l.header != Header::Info ? l.masks[3] : 0;
  return {Widen(pixel, red), Widen(pixel, green), Widen(pixel, blue), alpha != 0 ? Widen(pixel, alpha) : uint8_t{255}};
}

// True colour holds 4 bytes per pixel, blue first, in rows of width pixels; indexed pixels go
// through the palette and count as opaque.
Rgba Decoded(const DecodedPicture& p, uint32_t x, uint32_t y) {
  if (p.IsTrueColour()) {
    const uint8_t* px = &p.trueColour.pixels[(size_t{y} * p.trueColour.width + x) * 4];
    return {px[2], px[1], px[0], px[3]};
  }
  const base::Rgb c = p.indexed.palette[p.indexed.pixels.At(static_cast<int>(x), static_cast<int>(y))];
  return {c.red, c.green, c.blue, 255};
}

TEST(BmpReader, EveryLayoutDecodesTopRowFirst) {
  const BmpLayout layouts[] = {
      {"1-bit", Header::Info, 1, 0, false, {}},
      {"4-bit", Header::Info, 4, 0, false, {}},
      {"8-bit", Header::Info, 8, 0, false, {}},
      {"8-bit top-down", Header::Info, 8, 0, true, {}},
      {"OS/2 core 4-bit", Header::Core, 4, 0, false, {}},
      {"OS/2 core 24-bit", Header::Core, 24, 0, false, {}},
      {"24-bit", Header::Info, 24, 0, false, {}},
      {"24-bit top-down", Header::Info, 24, 0, true, {}},
      {"16-bit 5-5-5 by default", Header::Info, 16, 0, false, {}},
      {"16-bit 5-6-5 masks", Header::Info, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}},
      {"16-bit 4-4-4-4 masks in V4", Header::V4, 16, 3, false, {0x0F00, 0x00F0, 0x000F, 0}},
      {"32-bit plain: the top byte is not alpha", Header::Info, 32, 0, false, {}},
      {"32-bit 10-10-10 masks", Header::Info, 32, 3, true, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
      {"32-bit V5 with alpha", Header::V5, 32, 3, false, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {"32-bit V4 with alpha, plain", Header::V4, 32, 0, false, {0, 0, 0, 0xFF000000}},
  };
  for (const BmpLayout& l : layouts) {
    SCOPED_TRACE(l.label);
    BmpLayout expected = l;
    // A plain V4 file still carries an alpha mask in its header; the reader must ignore it, so the
    // expectation drops it.
    if (l.compression == 0 && l.header == Header::V4) expected.masks[3] = 0;  // plain: the default layout
    const Bytes file = Bmp(l);
    PictureInfo info;
    ASSERT_TRUE(BmpInfo(file, info));
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_EQ(info.bitsPerPixel, l.bits);
    // After that adjustment only the V5 layout with an alpha mask reports alpha.
    EXPECT_EQ(info.alpha, l.bits == 32 && expected.masks[3] != 0 && l.header != Header::Info);
    DecodedPicture decoded;
    std::string error;
    ASSERT_TRUE(DecodeBmp(file, decoded, error)) << error;
    // Depths up to 8 must stay indexed rather than be expanded.
    EXPECT_EQ(decoded.IsTrueColour(), l.bits > 8);
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        ASSERT_EQ(Decoded(decoded, x, y), Expected(expected, x, y)) << x << "," << y;
      }
    }
  }
}

TEST(BmpReader, AllZeroAlphaReadsAsOpaque) {
  BmpLayout l{"", Header::V5, 32, 3, false, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
  Bytes file = Bmp(l);
  const uint32_t dataOffset = base::LoadLe32(&file[10]);
  // 32-bit rows of 5 pixels need no padding, so every fourth byte from the data offset is the
  // alpha byte of a little-endian pixel.
  for (size_t i = dataOffset + 3; i < file.size(); i += 4) file[i] = 0;
  DecodedPicture decoded;
  std::string error;
  ASSERT_TRUE(DecodeBmp(file, decoded, error)) << error;
  for (size_t i = 3; i < decoded.trueColour.pixels.size(); i += 4) ASSERT_EQ(decoded.trueColour.pixels[i], 255);
}

// ---- run-length coding ----------------------------------------------------------------------

// A 4 x 3 run-length coded picture (8 bits, or 4 with `four`) of `data`, palette entry i grey i.
Bytes RleBmp(const Bytes& data, bool four, int32_t height = 3) {
  // Pixel data begins right after the palette, because the data offset is the header and palette
  // size before `data` is appended.
  const uint32_t colours = four ? 16 : 256;
  Bytes b(54 + 4 * colours, 0);
  if (b.size() < 54) return {};
  b[0] = 'B', b[1] = 'M';
  base::StoreLe32(&b[10], static_cast<uint32_t>(b.size()));
  base::StoreLe32(&b[14], 40);
  base::StoreLe32(&b[18], 4);
  base::StoreLe32(&b[22], static_cast<uint32_t>(height));
  base::StoreLe16(&b[26], 1);
  base::StoreLe16(&b[28], four ? 4 : 8);
  // Compression 1 is RLE8 and 2 is RLE4.
  base::StoreLe32(&b[30], four ? 2 : 1);
  for (uint32_t i = 0; i < colours; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<uint8_t>(i);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Rows top first.
std::vector<Bytes> IndexRows(const Picture& p) {
  // Copies only Width bytes of each row, so padding in the surface is never compared.
  std::vector<Bytes> rows;
  for (int y = 0; y < p.pixels.Height(); ++y) rows.emplace_back(p.pixels.Row(y), p.pixels.Row(y) + p.pixels.Width());
  return rows;
}

TEST(BmpReader, RunLengthCodes) {
  struct Case {
    const char* label;
    bool four;
    Bytes data;
    std::vector<Bytes> rows;  // top row first
  };
  // In the first case 3,7 and 1,9 fill the bottom row 7 7 7 9, 0,0 ends the row, 0,3 brings three
  // literals padded to an even count, 1,5 completes the row, and 0,1 ends the picture with the top
  // row untouched. In the move case 0,2,2,1 moves two right and one up.
  const Case cases[] = {
      // bottom row: a run of 3, then 1 literal... rows are stored from the bottom.
      {"RLE8 runs, literals with padding, end of row, end of picture", false,
       {3, 7, 1, 9, 0, 0, 0, 3, 1, 2, 3, 0, 1, 5, 0, 0, 0, 1},
       {{0, 0, 0, 0}, {1, 2, 3, 5}, {7, 7, 7, 9}}},
      {"RLE8 move skips pixels, which stay 0", false, {1, 4, 0, 2, 2, 1, 1, 6, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 6}, {4, 0, 0, 0}}},
      {"RLE8 end of picture early leaves the rest 0", false, {4, 8, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {8, 8, 8, 8}}},
      {"RLE4 runs alternate nibbles, literals padded", true,
       {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 2, 0xFF, 0, 1},
       {{15, 15, 0, 0}, {3, 4, 5, 0}, {1, 2, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Picture picture;
    std::string error;
    ASSERT_TRUE(ParseBmp(RleBmp(c.data, c.four), picture, error)) << error;
    EXPECT_EQ(IndexRows(picture), c.rows);
  }
}

TEST(BmpReader, DamagedFilesAreRefused) {
  struct Case {
    const char* label;
    Bytes file;
  };
  // 60000 x 60000 at 8 bits claims far more pixel bytes than the file has.
  Bytes huge = Bmp({"", Header::Info, 8, 0, false, {}});
  base::StoreLe32(&huge[18], 60000);
  base::StoreLe32(&huge[22], 60000);
  Bytes tall = Bmp({"", Header::Info, 24, 0, false, {}});
  base::StoreLe32(&tall[22], 400);  // more rows than the file holds
  Bytes shortPalette = Bmp({"", Header::Info, 8, 0, false, {}});
  // Cuts the file partway through the 1024-byte palette.
  shortPalette.resize(54 + 100);
  // 0xF00F has two separate runs of bits.
  Bytes scatteredMask = Bmp({"", Header::Info, 16, 3, false, {0xF00F, 0x00F0, 0x0F00, 0}});
  Bytes embeddedJpeg = Bmp({"", Header::Info, 24, 0, false, {}});
  base::StoreLe32(&embeddedJpeg[30], 4);
  // Run past the top: three end-of-row codes leave no row for the run. Move past the top: 0,2,0,4
  // moves up four rows of three. Literal cut short: four pixels promised, two given.
  const Case cases[] = {
      {"60000 x 60000", huge},
      {"rows past the end", tall},
      {"palette past the end", shortPalette},
      {"a mask that is not one run of bits", scatteredMask},
      {"embedded JPEG", embeddedJpeg},
      {"RLE8 run past the row", RleBmp({5, 1, 0, 1}, false)},
      {"RLE8 literal past the row", RleBmp({0, 6, 1, 2, 3, 4, 5, 6, 0, 1}, false)},
      {"RLE8 run past the top", RleBmp({0, 0, 0, 0, 0, 0, 1, 1, 0, 1}, false)},
      {"RLE8 move past the picture", RleBmp({0, 2, 5, 0, 0, 1}, false)},
      {"RLE8 move past the top", RleBmp({0, 2, 0, 4, 0, 1}, false)},
      {"RLE8 data ends without end of picture", RleBmp({2, 1, 0, 0}, false)},
      {"RLE8 literal cut short", RleBmp({0, 4, 1, 2}, false)},
      {"RLE4 run past the row", RleBmp({5, 0x11, 0, 1}, true)},
      {"RLE top-down", RleBmp({0, 1}, false, -3)},
      {"empty", Bytes{}},
      {"file header only", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DecodedPicture decoded;
    std::string error;
    EXPECT_FALSE(DecodeBmp(c.file, decoded, error));
    // A refusal must leave an error message and an empty, indexed picture.
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(decoded.IsTrueColour());
    EXPECT_TRUE(decoded.indexed.pixels.Empty());
  }
}

// ---- writers ------------------------------------------------------------------------------

Picture TestPicture(int width, int height) {
  Picture picture;
  picture.pixels = base::Surface(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.pixels.Row(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
  // All 256 palette entries are set, since x * 7 + y * 13 can reach any index.
  for (size_t i = 0; i < 256; ++i) picture.palette.Set(i, PaletteColour(static_cast<uint32_t>(i)));
  return picture;
}

TrueColourPicture TestColours(uint32_t width, uint32_t height) {
  TrueColourPicture colour{width, height, {}};
  for (uint32_t i = 0; i < width * height; ++i) {
    // Alpha varies as i * 11, so only a writer keeping alpha reproduces these bytes.
    colour.pixels.insert(colour.pixels.end(), {uint8_t(i * 3), uint8_t(i * 5 + 1), uint8_t(255 - i), uint8_t(i * 11)});
  }
  return colour;
}

TEST(PictureWriters, ReadBackThroughTheFormatTable) {
  const Picture indexed = TestPicture(7, 3);
  TrueColourPicture colour = TestColours(7, 3);
  TrueColourPicture opaque = colour;
  // What a writer asked not to keep alpha should read back: the same colours, fully opaque.
  for (size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
  struct Case {
    const char* name;
    bool trueColour;
    bool alpha;
  };
  // The upper-case extension checks that format lookup by name ignores case.
  const Case cases[] = {
      {"a.bmp", false, false}, {"a.BMP", true, false}, {"a.png", false, false}, {"a.png", true, false},
      {"a.png", true, true},   {"a.gif", false, false}, {"a.pcx", false, false}, {"a.tga", true, false},
      {"a.tga", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.trueColour ? " true colour" : " 8-bit") + (c.alpha ? " alpha" : ""));
    DecodedPicture picture;
    if (c.trueColour) {
      picture.trueColour = colour;
    } else {
      picture.indexed = indexed;
    }
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(EncodePicture(c.name, picture, c.alpha, bytes, error)) << error;
    const PictureFormat* format = nullptr;
    DecodedPicture read;
    ASSERT_TRUE(DecodePicture(bytes, read, error, &format)) << error;
    // The format found in the bytes must be the one chosen from the name.
    EXPECT_EQ(format, PictureFormatOfName(c.name));
    // An indexed picture read back indexed must keep its indices and palette; one read back as
    // true colour must equal the palette expansion.
    if (!c.trueColour && !read.IsTrueColour()) {
      EXPECT_EQ(IndexRows(read.indexed), IndexRows(indexed));
      EXPECT_EQ(read.indexed.palette, indexed.palette);
    } else {
      const TrueColourPicture& want = c.trueColour ? (c.alpha ? colour : opaque) : ExpandPalette(indexed);
      ASSERT_TRUE(read.IsTrueColour());
      EXPECT_EQ(read.trueColour.width, want.width);
      EXPECT_EQ(read.trueColour.pixels, want.pixels);
    }
  }
}

// GIF and PCX names refuse true colour; unknown extensions, names with no extension and names
// whose extension is only on a directory are refused too. Only the last error text is checked.
TEST(PictureWriters, NamesWithoutAWriterOrKindsAFormatCannotHoldAreRefused) {
  DecodedPicture colour;
  colour.trueColour = TestColours(2, 2);
  Bytes bytes;
  std::string error;
  EXPECT_FALSE(EncodePicture("a.gif", colour, false, bytes, error));
  EXPECT_FALSE(EncodePicture("a.pcx", colour, false, bytes, error));
  EXPECT_FALSE(EncodePicture("a.xyz", colour, false, bytes, error));
  EXPECT_FALSE(EncodePicture("bmp", colour, false, bytes, error));
  EXPECT_FALSE(EncodePicture("dir.bmp/a", colour, false, bytes, error));
  EXPECT_FALSE(error.empty());
}

TEST(PictureInfoCalls, FactsOfEachFormat) {
  const Picture indexed = TestPicture(9, 4);
  struct Case {
    const char* label;
    Bytes file;
    PictureInfo want;
  };
  // Fields in order: width, height, bits per pixel, bits per sample, samples per pixel, frames,
  // alpha and a last flag the loop does not compare.
  const Case cases[] = {
      {"8-bit BMP", EncodeBmp(indexed), {9, 4, 8, 8, 1, 1, false, false}},
      {"24-bit BMP", EncodeBmp(TestColours(9, 4)), {9, 4, 24, 8, 3, 1, false, false}},
      {"32-bit BMP with alpha", Bmp({"", Header::V5, 32, 3, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}),
       {kWidth, kHeight, 32, 8, 4, 1, true, false}},
      {"palette PNG", EncodePng(indexed), {9, 4, 8, 8, 1, 1, false, false}},
      {"RGB PNG", EncodePng(TestColours(9, 4), false), {9, 4, 24, 8, 3, 1, false, false}},
      {"RGBA PNG", EncodePng(TestColours(9, 4), true), {9, 4, 32, 8, 4, 1, true, false}},
      {"GIF", EncodeGif(indexed), {9, 4, 8, 8, 1, 1, false, false}},
      {"PCX", EncodePcx(indexed), {9, 4, 8, 8, 1, 1, false, false}},
      {"TGA", EncodeTga(TestColours(9, 4)), {9, 4, 24, 8, 3, 1, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PictureInfo info;
    ASSERT_TRUE(InspectPicture(c.file, info));
    EXPECT_EQ(info.width, c.want.width);
    EXPECT_EQ(info.height, c.want.height);
    EXPECT_EQ(info.bitsPerPixel, c.want.bitsPerPixel);
    EXPECT_EQ(info.bitsPerSample, c.want.bitsPerSample);
    EXPECT_EQ(info.samplesPerPixel, c.want.samplesPerPixel);
    EXPECT_EQ(info.frames, c.want.frames);
    EXPECT_EQ(info.alpha, c.want.alpha);
  }
}

}  // namespace
}  // namespace media
