// Our PCX and TGA readers on pictures written here in each layout the formats allow: pixels and
// palettes top row first, true colour decoded but refused as a frame, damaged files refused
// before anything is allocated for them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "media/pictures.h"
#include "vocabulary/little_endian.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends `v` as two bytes, low byte first, the byte order of every 16-bit TGA header field and
// 16-bit colour map entry built below; bits above 16 are dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Pixel (x, y) of the test pictures, `bits` wide.
uint8_t Value(uint32_t x, uint32_t y, uint32_t bits) { return static_cast<uint8_t>((x * 7 + y * 3 + x * y) & ((1u << bits) - 1)); }

// ---- PCX ----------------------------------------------------------------------------------

struct PcxLayout {
  // `bits` is the width of one plane's sample, so a pixel's value spans bits × planes bits, and
  // that product is what PcxInfo is expected to report.
  uint32_t bits, planes, width, height;
  // Sets the header's encoding byte and chooses the run-length packer over copying the scanlines
  // as they are.
  bool runLength;
  // Appends a 0x0C byte and a 256-entry palette after the pixel data.
  bool trailingPalette;
};

// Header palette entry i = (i, 2i, 3i) x 8; trailing palette entry i = (i, 255 - i, i / 2).
Bytes Pcx(const PcxLayout& l) {
  // Everything in the 128-byte header is zero except the fields set below: byte 0 is 0x0A, byte 1
  // is version 5, byte 2 the encoding and byte 3 the bits per plane.
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = l.runLength ? 1 : 0;
  b[3] = static_cast<uint8_t>(l.bits);
  // The window starts at (3, 5), not at the origin, so the reader must take the width as xMax -
  // xMin + 1; for width 13, xMax is 15.
  base::StoreLe16(&b[4], 3);  // xMin, yMin
  base::StoreLe16(&b[6], 5);
  base::StoreLe16(&b[8], static_cast<uint16_t>(3 + l.width - 1));
  base::StoreLe16(&b[10], static_cast<uint16_t>(5 + l.height - 1));
  // The header's 16-entry palette starts at byte 16, three bytes an entry, so entry 1 is (8, 16,
  // 24), the colour the 2-, 4- and 16-colour cases expect.
  for (int i = 0; i < 16; ++i) {
    b[16 + 3 * i] = static_cast<uint8_t>(8 * i);
    b[17 + 3 * i] = static_cast<uint8_t>(16 * i);
    b[18 + 3 * i] = static_cast<uint8_t>(24 * i);
  }
  b[65] = static_cast<uint8_t>(l.planes);
  // Worked numbers: 13 one-bit pixels need 2 bytes, already even; 21 need 3, rounded to 4, so the
  // reader must skip padding bits at each line's end.
  const uint32_t bytesPerLine = ((l.width * l.bits + 7) / 8 + 1) & ~1u;  // even, as writers make it
  base::StoreLe16(&b[66], static_cast<uint16_t>(bytesPerLine));
  Bytes data;
  // Each picture row is stored as one scanline per plane in turn, so a four-plane row is four
  // consecutive lines.
  for (uint32_t y = 0; y < l.height; ++y) {
    for (uint32_t plane = 0; plane < l.planes; ++plane) {
      Bytes line(bytesPerLine, 0);
      for (uint32_t x = 0; x < l.width; ++x) {
        // An 8-bit plane p holds the value one pixel further along per plane, so plane 0 alone
        // matches Value(x, y, 8); narrower planes split the bits × planes value, plane 0 holding
        // its lowest bits.
        const uint32_t planeValue = l.bits == 8 ? Value(x + plane, y, 8) : (Value(x, y, l.bits * l.planes) >> (plane * l.bits)) & ((1u << l.bits) - 1);
        const uint32_t bit = x * l.bits;
        // Pixels pack most significant bits first: with 2 bits, pixel 0 sits at shift 6 and pixel
        // 3 at shift 0 of the same byte.
        line[bit / 8] = static_cast<uint8_t>(line[bit / 8] | planeValue << (8 - l.bits - bit % 8));
      }
      data.insert(data.end(), line.begin(), line.end());
    }
  }
  if (!l.runLength) {
    b.insert(b.end(), data.begin(), data.end());
  } else {
    // Runs of up to 63 across scanline ends; literal bytes below 0xC0 stand alone.
    for (size_t i = 0; i < data.size();) {
      size_t run = 1;
      while (i + run < data.size() && run < 63 && data[i + run] == data[i]) ++run;
      // A count byte precedes every run longer than one and every single byte of 0xC0 or more,
      // which would otherwise read as a count; a lone 0xC7 becomes 0xC1, 0xC7.
      if (run > 1 || data[i] >= 0xC0) {
        b.push_back(static_cast<uint8_t>(0xC0 | run));
      }
      b.push_back(data[i]);
      i += run;
    }
  }
  if (l.trailingPalette) {
    // The 0x0C byte introduces 768 bytes of palette, which give entry 1 the colour (1, 254, 0).
    b.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
      b.push_back(static_cast<uint8_t>(i));
      b.push_back(static_cast<uint8_t>(255 - i));
      b.push_back(static_cast<uint8_t>(i / 2));
    }
  }
  return b;
}

TEST(PcxReader, IndexedLayoutsGiveTheirPixelsAndPalette) {
  struct Case {
    PcxLayout layout;
    base::Rgb entry1;  // the colour of index 1
  };
  // The one-bit single-plane case expects white at index 1 though the header palette holds (8, 16,
  // 24) there, and the 8-bit case with no trailing palette expects the grey (1, 1, 1).
  const Case cases[] = {
      {{1, 1, 13, 4, true, false}, {255, 255, 255}},  // black and white
      {{1, 4, 21, 5, true, false}, {8, 16, 24}},      // 16 colours in four planes
      {{1, 2, 9, 3, false, false}, {8, 16, 24}},
      {{2, 1, 11, 6, true, false}, {8, 16, 24}},
      {{4, 1, 7, 7, true, false}, {8, 16, 24}},
      {{8, 1, 70, 9, true, true}, {1, 254, 0}},       // 256 colours, runs across scanlines
      {{8, 1, 5, 3, false, true}, {1, 254, 0}},
      {{8, 1, 6, 2, true, false}, {1, 1, 1}},         // no palette: grey levels
  };
  for (const Case& c : cases) {
    const PcxLayout& l = c.layout;
    SCOPED_TRACE(testing::Message() << l.planes << " planes of " << l.bits << " bits, " << l.width << "x" << l.height);
    const Bytes file = Pcx(l);
    // IsPcx gets only the first 64 bytes here, so it must accept the file without the plane count
    // and line length stored past them.
    ASSERT_TRUE(IsPcx(std::span(file).first(64)));
    PictureInfo info;
    ASSERT_TRUE(PcxInfo(file, info));
    EXPECT_EQ(info.width, l.width);
    EXPECT_EQ(info.height, l.height);
    EXPECT_EQ(info.bitsPerPixel, l.bits * l.planes);
    Picture picture;
    std::string error;
    ASSERT_TRUE(ParsePicture(file, picture, error)) << error;
    ASSERT_EQ(picture.pixels.Width(), static_cast<int>(l.width));
    ASSERT_EQ(picture.pixels.Height(), static_cast<int>(l.height));
    for (uint32_t y = 0; y < l.height; ++y) {
      for (uint32_t x = 0; x < l.width; ++x) {
        ASSERT_EQ(picture.pixels.At(static_cast<int>(x), static_cast<int>(y)), Value(x, y, l.bits * l.planes)) << x << "," << y;
      }
    }
    EXPECT_EQ(picture.palette[1], c.entry1);
  }
}

TEST(PcxReader, TrueColourIsDecodedButNotAFrame) {
  for (uint32_t planes : {3u, 4u}) {
    // Three or four 8-bit planes; plane p holds Value(x + p, y, 8), so each colour of one pixel is
    // the value of a neighbouring pixel.
    const Bytes file = Pcx({8, planes, 10, 4, true, false});
    DecodedPicture decoded;
    std::string error;
    ASSERT_TRUE(DecodePcx(file, decoded, error)) << error;
    ASSERT_TRUE(decoded.IsTrueColour());
    const uint8_t* p = &decoded.trueColour.pixels[(2 * 10 + 3) * 4];  // (3, 2): blue, green, red, alpha
    // At pixel (3, 2), plane 0 is red, Value(3, 2); plane 1 green, Value(4, 2); plane 2 blue,
    // Value(5, 2), stored in blue, green, red, alpha order.
    EXPECT_EQ(p[2], Value(3, 2, 8));
    EXPECT_EQ(p[1], Value(4, 2, 8));
    EXPECT_EQ(p[0], Value(5, 2, 8));
    // The fourth plane gives alpha; with three planes the pixel is opaque.
    EXPECT_EQ(p[3], planes == 4 ? Value(6, 2, 8) : 255);
    PictureInfo info;
    ASSERT_TRUE(PcxInfo(file, info));
    EXPECT_EQ(info.alpha, planes == 4);
    Picture picture;
    // ParsePcx yields only indexed pictures, so it refuses the file DecodePcx just decoded.
    EXPECT_FALSE(ParsePcx(file, picture, error));
    EXPECT_EQ(error, "PCX picture is true colour, which needs colour reduction to 8-bit frames (not available yet)");
  }
}

TEST(PcxReader, DamagedFilesAreRefused) {
  const Bytes good = Pcx({8, 1, 40, 30, true, true});
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // The 128-byte header plus 72 bytes of run-length data, far short of 40 × 30 pixels.
  Bytes truncated(good.begin(), good.begin() + 200);
  Bytes oddPlanes = good;
  oddPlanes[65] = 2;  // 16 bits in two planes
  Bytes shortLines = good;
  // 39 bytes per line cannot hold a 40-pixel row of 8-bit pixels.
  base::StoreLe16(&shortLines[66], 39);
  Bytes huge = good;  // 8192 x 8192 from a few bytes: refused before allocating
  base::StoreLe16(&huge[4], 0);
  base::StoreLe16(&huge[6], 0);
  base::StoreLe16(&huge[8], 8191);
  base::StoreLe16(&huge[10], 8191);
  base::StoreLe16(&huge[66], 8192);
  // Cut to 300 bytes, so a header promising 8192 rows of 8192 bytes meets too little data and the
  // reader reports that it ends early.
  huge.resize(300);
  const Case cases[] = {
      {"truncated", truncated, "PCX picture data ends early"},
      {"16-bit", oddPlanes, "PCX picture of 2 planes of 8 bits is not a known kind"},
      {"short lines", shortLines, "PCX scanlines are shorter than the picture is wide"},
      {"huge", huge, "PCX picture data ends early"},
      {"header only", Bytes(good.begin(), good.begin() + 100), "not a readable PCX file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture;
    std::string error;
    EXPECT_FALSE(ParsePcx(c.file, picture, error));
    EXPECT_EQ(error, c.error);
  }
  // xMax 9000 with xMin 3 gives a width of 8998.
  Bytes wide = good;  // wider than the frame input takes
  base::StoreLe16(&wide[8], 9000);
  EXPECT_FALSE(IsPcx(wide));
}

// ---- TGA ----------------------------------------------------------------------------------

struct TgaLayout {
  uint8_t type;  // 1, 2, 3, 9, 10, 11
  uint8_t depth;
  uint32_t width, height;
  // These set descriptor bits 0x20 and 0x10; with both false the first stored row is the picture's
  // bottom row, stored left to right.
  bool topToBottom, rightToLeft;
  // Goes into the descriptor's low four bits.
  uint8_t alphaBits = 0;
  // mapFirst is the palette index the first map entry stands for: with mapFirst 30, map entry k
  // becomes palette index 30 + k.
  uint16_t mapFirst = 0, mapLength = 0;
  uint8_t mapBits = 0;
};

// The stored bytes of picture pixel (x, y): index Value(x, y, 8), or a colour derived from it.
Bytes StoredPixel(const TgaLayout& l, uint32_t x, uint32_t y) {
  // Indexed and grey pictures store the test value itself; the true colour depths store bytes
  // derived from it.
  const uint8_t v = Value(x, y, 8);
  switch (l.depth) {
    case 8:
      return {v};
    case 15:
    case 16: {
      // Three 5-bit fields from v, v >> 1 and v >> 2, the lowest field first; for v = 40 they are
      // 8, 20 and 10, and bit 15 is set when alphaBits is non-zero.
      const uint32_t packed = (v & 31u) | ((v >> 1) & 31u) << 5 | ((v >> 2) & 31u) << 10 | (l.alphaBits ? 0x8000u : 0);
      return {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8)};
    }
    case 24:
      // Stored blue, green, red, the order the decoded pixels are compared in.
      return {v, static_cast<uint8_t>(v ^ 0x55), static_cast<uint8_t>(255 - v)};
    default:
      // 32 bits adds a fourth byte, v / 3, as alpha.
      return {v, static_cast<uint8_t>(v ^ 0x55), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 3)};
  }
}

// Map entry k = (k, 100, 255 - k) (red, green, blue) in `mapBits`.
Bytes Tga(const TgaLayout& l, std::string_view id = "made here") {
  // Header bytes 0 to 2: id length, map type (1 only when a map has entries) and image type.
  Bytes b = {static_cast<uint8_t>(id.size()), static_cast<uint8_t>(l.mapLength ? 1 : 0), l.type};
  Put16(b, l.mapFirst);
  Put16(b, l.mapLength);
  b.push_back(l.mapBits);
  // The x and y origins, both zero.
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, l.width);
  Put16(b, l.height);
  b.push_back(l.depth);
  // Descriptor: alpha bits in the low nibble, 0x10 for right to left, 0x20 for top to bottom.
  b.push_back(static_cast<uint8_t>(l.alphaBits | (l.rightToLeft ? 0x10 : 0) | (l.topToBottom ? 0x20 : 0)));
  b.insert(b.end(), id.begin(), id.end());
  for (uint32_t k = 0; k < l.mapLength; ++k) {
    const uint8_t red = static_cast<uint8_t>(k), green = 100, blue = static_cast<uint8_t>(255 - k);
    // 15- and 16-bit map entries pack 5 bits a colour, blue lowest; map entry 10 (red 10, green
    // 100, blue 245) becomes the fields 1, 12 and 30.
    if (l.mapBits == 16 || l.mapBits == 15) {
      Put16(b, (blue >> 3u) | (green >> 3u) << 5 | (red >> 3u) << 10);
    } else {
      b.insert(b.end(), {blue, green, red});
      // 32-bit map entries end with a zero byte after red.
      if (l.mapBits == 32) b.push_back(0);
    }
  }
  // Pixels in file order.
  std::vector<Bytes> pixels;
  for (uint32_t fy = 0; fy < l.height; ++fy) {
    for (uint32_t fx = 0; fx < l.width; ++fx) {
      // File position (fx, fy) maps back to picture position, so StoredPixel always describes the
      // picture pixel wherever the file puts it.
      const uint32_t x = l.rightToLeft ? l.width - 1 - fx : fx;
      const uint32_t y = l.topToBottom ? fy : l.height - 1 - fy;
      pixels.push_back(StoredPixel(l, x, y));
    }
  }
  // Types 1, 2 and 3 store pixels raw; 9, 10 and 11 store them in packets.
  if (l.type < 9) {
    for (const Bytes& p : pixels) b.insert(b.end(), p.begin(), p.end());
    return b;
  }
  // Packets across row ends: runs of equal pixels, else raw packets of up to 128.
  for (size_t i = 0; i < pixels.size();) {
    size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    if (run > 1) {
      // A run packet is 0x80 | (count - 1) followed by one pixel, so 128 equal pixels give 0xFF.
      b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      b.insert(b.end(), pixels[i].begin(), pixels[i].end());
      i += run;
      continue;
    }
    size_t raw = 1;
    while (i + raw < pixels.size() && raw < 128 && pixels[i + raw] != pixels[i + raw - 1]) ++raw;
    b.push_back(static_cast<uint8_t>(raw - 1));
    for (size_t k = 0; k < raw; ++k) b.insert(b.end(), pixels[i + k].begin(), pixels[i + k].end());
    i += raw;
  }
  return b;
}

// Every orientation and both packet kinds must give the same picture, top row first, with pixels
// equal to Value(x, y, 8).
TEST(TgaReader, IndexedAndGreyPicturesFromEveryCorner) {
  struct Case {
    TgaLayout layout;
    base::Rgb entry40;
  };
  const Case cases[] = {
      {{1, 8, 9, 5, false, false, 0, 0, 256, 24}, {40, 100, 215}},
      {{9, 8, 200, 3, false, false, 0, 0, 256, 24}, {40, 100, 215}},  // packets across rows
      {{1, 8, 9, 5, true, false, 0, 0, 256, 32}, {40, 100, 215}},
      {{9, 8, 6, 7, false, true, 0, 0, 256, 24}, {40, 100, 215}},
      {{1, 8, 6, 7, true, true, 0, 0, 256, 24}, {40, 100, 215}},
      {{1, 8, 4, 4, false, false, 0, 30, 100, 16}, {8, 99, 247}},  // entry 40 is map entry 10, 5 bits a colour
      {{3, 8, 8, 3, false, false}, {40, 40, 40}},
      {{11, 8, 130, 2, true, false}, {40, 40, 40}},
  };
  for (const Case& c : cases) {
    const TgaLayout& l = c.layout;
    SCOPED_TRACE(testing::Message() << "type " << int(l.type) << " " << l.width << "x" << l.height << " top "
                                    << l.topToBottom << " right " << l.rightToLeft);
    const Bytes file = Tga(l);
    ASSERT_TRUE(IsTga(file));
    PictureInfo info;
    ASSERT_TRUE(TgaInfo(file, info));
    // Mapped and grey pictures both report 8 bits per pixel.
    EXPECT_EQ(info.bitsPerPixel, 8u);
    Picture picture;
    std::string error;
    ASSERT_TRUE(ParsePicture(file, picture, error)) << error;
    ASSERT_EQ(picture.pixels.Width(), static_cast<int>(l.width));
    ASSERT_EQ(picture.pixels.Height(), static_cast<int>(l.height));
    for (uint32_t y = 0; y < l.height; ++y) {
      for (uint32_t x = 0; x < l.width; ++x) {
        ASSERT_EQ(picture.pixels.At(static_cast<int>(x), static_cast<int>(y)), Value(x, y, 8)) << x << "," << y;
      }
    }
    // In the 16-bit map case index 40 is map entry 10, whose fields 1, 12 and 30 widen to 8, 99
    // and 247; the grey types expect (40, 40, 40).
    EXPECT_EQ(picture.palette[40], c.entry40);
  }
}

TEST(TgaReader, TrueColourIsDecodedButNotAFrame) {
  struct Case {
    TgaLayout layout;
    bool alpha;
  };
  // Only 8 alpha bits count as alpha: the 16-bit case with one alpha bit is expected to report
  // none.
  const Case cases[] = {
      {{2, 24, 5, 4, false, false}, false},
      {{10, 24, 5, 4, true, true}, false},
      {{2, 32, 5, 4, false, false, 8}, true},
      {{10, 32, 50, 4, false, false, 8}, true},
      {{2, 16, 5, 4, true, false, 1}, false},
      {{2, 15, 5, 4, false, true}, false},
      {{3, 16, 5, 4, false, false, 8}, true},  // grey and alpha
  };
  for (const Case& c : cases) {
    const TgaLayout& l = c.layout;
    SCOPED_TRACE(testing::Message() << "type " << int(l.type) << " depth " << int(l.depth));
    const Bytes file = Tga(l);
    PictureInfo info;
    ASSERT_TRUE(TgaInfo(file, info));
    EXPECT_EQ(info.alpha, c.alpha);
    DecodedPicture decoded;
    std::string error;
    ASSERT_TRUE(DecodeTga(file, decoded, error)) << error;
    ASSERT_TRUE(decoded.IsTrueColour());
    for (uint32_t y = 0; y < l.height; ++y) {
      for (uint32_t x = 0; x < l.width; ++x) {
        const Bytes s = StoredPixel(l, x, y);
        const uint8_t* p = &decoded.trueColour.pixels[(size_t{y} * l.width + x) * 4];
        std::array<uint8_t, 4> want{};
        if (l.type == 3) {
          // A 16-bit grey pixel is a grey byte followed by an alpha byte.
          want = {s[0], s[0], s[0], s[1]};
        } else if (l.depth <= 16) {
          const uint32_t v = base::LoadLe16(s.data());
          // Widens 5 bits to 8 by repeating the top bits below them: 31 gives 255, 8 gives 66, 0
          // gives 0.
          const auto expand = [](uint32_t v5) { return static_cast<uint8_t>((v5 & 31) << 3 | (v5 & 31) >> 2); };
          // The lowest field is blue, first in the decoded order; alpha is 255 even where the
          // stored pixel has bit 15 set.
          want = {expand(v), expand(v >> 5), expand(v >> 10), 255};
        } else {
          want = {s[0], s[1], s[2], static_cast<uint8_t>(l.depth == 32 ? s[3] : 255)};
        }
        ASSERT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(want.begin(), want.end())) << x << "," << y;
      }
    }
    Picture picture;
    // ParseTga yields only indexed pictures and refuses true colour with this exact text.
    EXPECT_FALSE(ParseTga(file, picture, error));
    EXPECT_EQ(error, "TGA picture is true colour, which needs colour reduction to 8-bit frames (not available yet)");
  }
}

TEST(TgaReader, DamagedOrForeignFilesAreRefused) {
  // Type 9, 8-bit indices, 40 × 30, with a 256-entry 24-bit map.
  const Bytes good = Tga({9, 8, 40, 30, false, false, 0, 0, 256, 24});
  Bytes truncated(good.begin(), good.end() - 10);
  // The 18-byte header, the 9-byte id and just 100 of the 768 map bytes.
  Bytes shortMap(good.begin(), good.begin() + 18 + 9 + 100);
  Bytes huge = good;  // 8192 x 8192 from a few kilobytes: refused before allocating
  // Width and height at bytes 12 and 14 become 8192 while the packets still hold 40 × 30 pixels.
  base::StoreLe16(&huge[12], 8192);
  base::StoreLe16(&huge[14], 8192);
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  const Case cases[] = {
      {"truncated", truncated, "TGA picture data ends early"},
      {"short colour map", shortMap, "TGA colour map ends early"},
      {"huge", huge, "TGA picture data ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture;
    std::string error;
    EXPECT_FALSE(ParseTga(c.file, picture, error));
    EXPECT_EQ(error, c.error);
  }
  // Headers the format does not allow are not TGA files at all.
  const auto changed = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  // Map type 2, image types 0 and 4, depth 12, descriptor bit 0x40, map entries of 8 bits, a width
  // of 0x2100 + 40 = 8488, and a header one byte short of 18.
  for (const Bytes& b : {changed(1, 2), changed(2, 0), changed(2, 4), changed(16, 12), changed(17, 0x40), changed(7, 8),
                         changed(13, 0x21) /* 8488 wide */, Bytes(good.begin(), good.begin() + 17)}) {
    EXPECT_FALSE(IsTga(b));
  }
  // A mapped picture without a map, and with 16-bit indices.
  EXPECT_FALSE(IsTga(Tga({1, 8, 4, 4, false, false})));
  EXPECT_FALSE(IsTga(Tga({1, 16, 4, 4, false, false, 0, 0, 256, 24})));
  // The signatures of the formats tried after TGA are never TGA headers.
  for (const char* start : {"GIF89a\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00",
                            "RAWB\x01\x00\x00\x00\x04\x00\x00\x00\x02\x00\x00\x00\x00\x00"}) {
    // Each check sees exactly 18 bytes, the size of a TGA header.
    EXPECT_FALSE(IsTga(std::span(reinterpret_cast<const uint8_t*>(start), 18)));
  }
}

}  // namespace
}  // namespace media

namespace media {
namespace {

// Round trips through our writers: PCX for indexed pictures, TGA for true colour, at 1 × 1, 7 × 3
// and 130 × 5.
TEST(PictureWriters, PcxAndTgaReadBackAsWritten) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{130, 5}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    Picture picture;
    picture.pixels = base::Surface(width, height);
    for (int y = 0; y < height; ++y) {
      // Runs of 70 equal 0xC7 bytes need a count byte even when single and exceed the 63 a PCX
      // count holds; past column 70 the values vary.
      for (int x = 0; x < width; ++x) picture.pixels.Row(y)[x] = static_cast<uint8_t>(x < 70 ? 0xC7 : x * y);  // runs and escapes
    }
    // 256 distinct entries, so a palette written or read out of order fails the comparison.
    for (size_t i = 0; i < 256; ++i) picture.palette.Set(i, {uint8_t(i), uint8_t(i ^ 0x3C), uint8_t(255 - i)});
    const std::vector<uint8_t> pcx = EncodePcx(picture);
    Picture back;
    std::string error;
    ASSERT_TRUE(ParsePcx(pcx, back, error)) << error;
    EXPECT_EQ(std::vector<uint8_t>(back.pixels.Pixels().begin(), back.pixels.Pixels().end()),
              std::vector<uint8_t>(picture.pixels.Pixels().begin(), picture.pixels.Pixels().end()));
    EXPECT_EQ(back.palette, picture.palette);

    TrueColourPicture colour{static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      // Blue, green, red wrap with i; alpha stays 255.
      colour.pixels.insert(colour.pixels.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 255});
    }
    DecodedPicture decoded;
    ASSERT_TRUE(DecodeTga(EncodeTga(colour), decoded, error)) << error;
    EXPECT_EQ(decoded.trueColour.pixels, colour.pixels);
  }
  // A picture with no pixels encodes to nothing.
  EXPECT_TRUE(EncodePcx(Picture()).empty());
  // 70000 cannot fit the 16-bit width of a TGA header, and the writer returns nothing.
  EXPECT_TRUE(EncodeTga(TrueColourPicture{70000, 1, std::vector<uint8_t>(280000)}).empty());
}

}  // namespace
}  // namespace media
