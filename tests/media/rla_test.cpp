// The RLA reader against files written by a small writer here: every channel layout the
// reader shows or reads past, both scanline orders, the run encodings, and damaged files.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <string>
#include <vector>

#include "media/frame_reader.h"
#include "media/rla_format.h"
#include "media/rla_reader.h"
#include "temp_folder.h"

namespace {

// Writes v big-endian at offset at, overwriting what is there; the vector must already hold at + 2
// bytes.
void PutBe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// One encoded channel: literal runs of up to 128 bytes after the byte count.
std::vector<uint8_t> Literal(const std::vector<uint8_t>& plane) {
  // The first two bytes hold the byte count, filled in once the runs are known. Each run byte is
  // minus its length, so a literal of 3 is 0xFD and one of 128 is 0x80; {1, 2, 3, 4} encodes as
  // {0, 5, 0xFC, 1, 2, 3, 4}.
  std::vector<uint8_t> out(2, 0);
  for (size_t at = 0; at < plane.size(); at += 128) {
    const size_t n = std::min<size_t>(128, plane.size() - at);
    out.push_back(static_cast<uint8_t>(-static_cast<int>(n)));
    for (size_t i = 0; i < n; ++i) out.push_back(plane[at + i]);
  }
  PutBe16(out, 0, static_cast<uint16_t>(out.size() - 2));
  return out;
}

// The planes of a channel of 32-bit values, most significant first.
std::vector<uint8_t> Planes32(const std::vector<uint32_t>& values) {
  // Each of the four byte planes is its own literal-encoded channel, so one 32-bit value channel
  // takes four channels in the scanline, top byte first.
  std::vector<uint8_t> out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    std::vector<uint8_t> plane;
    for (uint32_t v : values) plane.push_back(static_cast<uint8_t>(v >> shift));
    const auto encoded = Literal(plane);
    out.insert(out.end(), encoded.begin(), encoded.end());
  }
  return out;
}
// Floats are stored as their bit patterns, split into planes like any 32-bit value.
std::vector<uint8_t> Floats(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (float f : values) bits.push_back(std::bit_cast<uint32_t>(f));
  return Planes32(bits);
}

// Builds an RLA file in memory. The defaults give a 1x1 picture with three 8-bit colour channels
// and one 8-bit matte. Left/right and bottom/top are inclusive, so the width is right - left + 1.
struct RlaFile {
  int16_t left = 0, right = 0, bottom = 0, top = 0;
  int16_t colour = 3, matte = 1, revision = -2, colourBits = 8, matteBits = 8;
  std::string program = "renderer";
  std::vector<std::vector<uint8_t>> scanlines;  // encoded, in stored order

  // Lays out the header at the fixed offsets of media::rla, then one big-endian 32-bit offset per
  // scanline, then the scanlines back to back. The first offset points just past the table, so two
  // scanlines of 10 and 12 bytes get kHeaderBytes + 8 and kHeaderBytes + 18.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(media::rla::kHeaderBytes, 0);
    PutBe16(b, media::rla::kActiveLeft, static_cast<uint16_t>(left));
    PutBe16(b, media::rla::kActiveRight, static_cast<uint16_t>(right));
    PutBe16(b, media::rla::kActiveBottom, static_cast<uint16_t>(bottom));
    PutBe16(b, media::rla::kActiveTop, static_cast<uint16_t>(top));
    PutBe16(b, media::rla::kColourChannels, static_cast<uint16_t>(colour));
    PutBe16(b, media::rla::kMatteChannels, static_cast<uint16_t>(matte));
    PutBe16(b, media::rla::kRevision, static_cast<uint16_t>(revision));
    PutBe16(b, media::rla::kColourBits, static_cast<uint16_t>(colourBits));
    PutBe16(b, media::rla::kMatteBits, static_cast<uint16_t>(matteBits));
    // The program name must fit in its header field; the rest of the field stays zero.
    std::copy(program.begin(), program.end(), b.begin() + media::rla::kProgram);
    uint32_t offset = media::rla::kHeaderBytes + 4 * static_cast<uint32_t>(scanlines.size());
    for (const auto& line : scanlines) {
      for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(offset >> shift));
      offset += static_cast<uint32_t>(line.size());
    }
    for (const auto& line : scanlines) b.insert(b.end(), line.begin(), line.end());
    return b;
  }
};

// A scanline of colour channels (blue-byte channel first) and, when given, a matte.
std::vector<uint8_t> ColourLine(const std::vector<uint8_t>& c0, const std::vector<uint8_t>& c1,
                                const std::vector<uint8_t>& c2, const std::vector<uint8_t>* matte = nullptr) {
  std::vector<uint8_t> line;
  // A null matte is skipped, which gives the colour-only scanlines that files with matte = 0 need.
  for (const auto* plane : {&c0, &c1, &c2, matte}) {
    if (plane == nullptr) continue;
    const auto encoded = Literal(*plane);
    line.insert(line.end(), encoded.begin(), encoded.end());
  }
  return line;
}

void Append(std::vector<uint8_t>& line, const std::vector<uint8_t>& more) { line.insert(line.end(), more.begin(), more.end()); }

// Pixels are four bytes each, row-major, with no row padding.
uint8_t At(const media::RlaPicture& p, uint32_t x, uint32_t y, int byte) {
  return p.pixels[(size_t{y} * p.width + x) * 4 + static_cast<size_t>(byte)];
}

// Uses EXPECT rather than ASSERT, so a failure reports the error but still returns the picture for
// the caller's checks.
media::RlaPicture Read(const RlaFile& file) {
  media::RlaPicture picture;
  std::string error;
  EXPECT_TRUE(media::ParseRla(file.Bytes(), picture, error)) << error;
  return picture;
}

TEST(RlaReader, ColourAndMatteInFileOrderAndBothScanlineOrders) {
  const std::vector<uint8_t> matte = {200, 201};
  for (bool bottomUp : {true, false}) {
    RlaFile file;
    file.right = 1;
    file.bottom = bottomUp ? 0 : 2;
    file.top = bottomUp ? 2 : 0;
    // Each stored line carries its own index in its first pixel's byte 0, which shows which row it
    // lands in.
    for (uint8_t line = 0; line < 3; ++line) {
      file.scanlines.push_back(ColourLine({line, 10}, {20, 21}, {30, 31}, &matte));
    }
    const auto p = Read(file);
    ASSERT_EQ(p.width, 2u);
    ASSERT_EQ(p.height, 3u);
    for (uint32_t y = 0; y < 3; ++y) {
      // Stored bottom row first when the active bottom lies below the top.
      EXPECT_EQ(At(p, 0, y, 0), bottomUp ? 2 - y : y);
    }
    // Planes land in file order: the first colour channel in byte 0, the second in byte 1, the
    // third in byte 2 and the matte in byte 3.
    EXPECT_EQ(At(p, 1, 0, 0), 10);
    EXPECT_EQ(At(p, 0, 0, 1), 20);
    EXPECT_EQ(At(p, 1, 0, 2), 31);
    EXPECT_EQ(At(p, 1, 0, 3), 201);
  }
}

TEST(RlaReader, RunsRepeatAndCopyAndTheNextChannelFollowsTheLastRun) {
  RlaFile file;
  // With left at 0, right = 2 gives rows three pixels wide.
  file.right = 2;
  file.matte = 0;
  // Channel 0: a repeat run of 0 (one byte) and a literal of -2, with a count claiming 6 spare
  // bytes that are never read; channel 1 starts right after the last run.
  std::vector<uint8_t> line = {0, 11, 0x00, 7, 0xFE, 8, 9};
  Append(line, {0, 2, 0x02, 5});         // repeat 5 three times
  Append(line, {0, 4, 0xFF, 1, 0x01, 2});  // one literal, then 2 twice
  file.scanlines.push_back(line);
  const auto p = Read(file);
  EXPECT_EQ(At(p, 0, 0, 0), 7);
  EXPECT_EQ(At(p, 1, 0, 0), 8);
  EXPECT_EQ(At(p, 2, 0, 0), 9);
  for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(At(p, x, 0, 1), 5);
  EXPECT_EQ(At(p, 0, 0, 2), 1);
  EXPECT_EQ(At(p, 2, 0, 2), 2);
  EXPECT_EQ(At(p, 0, 0, 3), 0);  // no matte
}

TEST(RlaReader, ByteCountEndingEarlyLeavesTheRestOfTheRowClear) {
  RlaFile file;
  // Rows are four wide. The first channel's count covers only a repeat of 9 twice, so its pixels 2
  // and 3 stay 0, while the later channels fill all four.
  file.right = 3;
  file.matte = 0;
  std::vector<uint8_t> line = {0, 2, 0x01, 9};  // two pixels of four
  Append(line, Literal({1, 2, 3, 4}));
  Append(line, Literal({5, 6, 7, 8}));
  file.scanlines.push_back(line);
  const auto p = Read(file);
  EXPECT_EQ(At(p, 1, 0, 0), 9);
  EXPECT_EQ(At(p, 2, 0, 0), 0);
  EXPECT_EQ(At(p, 3, 0, 1), 4);
}

TEST(RlaReader, DepthAndTextureMakeThreePanels) {
  RlaFile file;
  file.right = 2;
  file.program = "render(UZ)";  // bit order, not letter order: Z before U
  std::vector<uint8_t> line = ColourLine({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  Append(line, Literal({255, 255, 255}));
  Append(line, Floats({0.0f, -500.0f, -2000.0f}));
  Append(line, Floats({0.5f, 1.0f, -1.0f}));  // first texture float
  Append(line, Floats({0.0f, 2.0f, 0.25f}));  // second texture float
  file.scanlines.push_back(line);
  const auto p = Read(file);
  // Three source pixels times four panels: colour, depth and one panel for each texture float.
  ASSERT_EQ(p.width, 12u);
  EXPECT_EQ(At(p, 2, 0, 3), 255);  // matte
  // Depth in the alpha bytes of panel 1; colour bytes stay 0.
  EXPECT_EQ(At(p, 3, 0, 3), 0);
  // Depth maps 0 to -1000 onto 0..255, so -500 gives 128 and -2000 clamps to 255.
  EXPECT_EQ(At(p, 4, 0, 3), 128);
  EXPECT_EQ(At(p, 5, 0, 3), 255);
  EXPECT_EQ(At(p, 4, 0, 0), 0);
  // Second texture float in panel 2, the first in panel 3.
  EXPECT_EQ(At(p, 6, 0, 3), 0);
  // Texture values map 0..1 onto the byte and clamp outside it: 2 gives 255, 0.25 gives 64, 0.5
  // gives 128 and -1 gives 0.
  EXPECT_EQ(At(p, 7, 0, 3), 255);
  EXPECT_EQ(At(p, 8, 0, 3), 64);
  EXPECT_EQ(At(p, 9, 0, 3), 128);
  EXPECT_EQ(At(p, 10, 0, 3), 255);
  EXPECT_EQ(At(p, 11, 0, 3), 0);
}

TEST(RlaReader, PanelsOfEachChannelLayout) {
  struct Case {
    const char* program;
    uint32_t panels;
  } cases[] = {{"plain", 1}, {"no letters ZUN", 1}, {"(Z)", 3}, {"(U)", 3}, {"(N)", 4}, {"(E)", 1}, {"(zun)", 1},
               {"(EOUR CBIGTVWM)", 3}};
  for (const Case& c : cases) {
    RlaFile file;
    file.program = c.program;
    file.matte = 0;
    std::vector<uint8_t> line = ColourLine({1}, {2}, {3});
    // Letters count only when the program name contains '(', so "no letters ZUN" adds no channels.
    const std::string letters = std::string(c.program).find('(') == std::string::npos ? "" : c.program;
    // For each letter named, the channel's kChannelBytes[bit] byte planes are appended as one-byte
    // literals. The parse therefore has to step over each of them, including letters that add no
    // panel.
    for (size_t bit = 0; bit < media::rla::kChannelLetters.size(); ++bit) {
      if (letters.find(media::rla::kChannelLetters[bit]) == std::string::npos) continue;
      for (uint32_t k = 0; k < media::rla::kChannelBytes[bit]; ++k) Append(line, Literal({static_cast<uint8_t>(k)}));
    }
    file.scanlines.push_back(line);
    media::RlaPicture picture;
    std::string error;
    ASSERT_TRUE(media::ParseRla(file.Bytes(), picture, error)) << c.program << ": " << error;
    // Each row is one source pixel wide, so the width counts the panels.
    EXPECT_EQ(picture.width, c.panels) << c.program;
  }
}

TEST(RlaReader, NormalsAreThreeGreyPanels) {
  RlaFile file;
  file.program = "x(N)";
  file.matte = 0;
  std::vector<uint8_t> line = ColourLine({1}, {2}, {3});
  // Three ten-bit fields at bits 20, 10 and 0 hold 0xAB, 0xCD and 0xEF shifted up by two, with the
  // low two bits of the first and last fields set. Each panel shows only its field's top eight
  // bits, grey in all three colour bytes.
  const uint32_t v = (0xABu << 22) | (0x3u << 20) | (0xCDu << 12) | (0xEFu << 2) | 0x3u;
  Append(line, Planes32({v}));
  file.scanlines.push_back(line);
  const auto p = Read(file);
  ASSERT_EQ(p.width, 4u);
  for (int byte = 0; byte < 3; ++byte) {
    EXPECT_EQ(At(p, 1, 0, byte), 0xAB);
    EXPECT_EQ(At(p, 2, 0, byte), 0xCD);
    EXPECT_EQ(At(p, 3, 0, byte), 0xEF);
  }
  // Normal panels carry alpha 0.
  EXPECT_EQ(At(p, 1, 0, 3), 0);
}

TEST(RlaReader, RangeMapping) {
  struct Case {
    float x, low, high;
    uint8_t byte;
  } cases[] = {
      {0.5f, 0, 1, 128},          {1.0f, 0, 1, 255},        {7.0f, 0, 1, 255},          {0.0f, 0, 1, 0},
      {-3.0f, 0, 1, 0},           {2.0f, 0, 255, 2},         {3.0f, 0, 255, 4},          {2.5f, 0, 255, 3},
      {0.0f, 0, -1000, 0},        {5.0f, 0, -1000, 0},      {-1000.0f, 0, -1000, 255},  {-500.0f, 0, -1000, 128},
      {std::bit_cast<float>(0x7FC00000u), 0, 1, 0},
  };
  // Each case maps x from low..high onto 0..255. Values past either end clamp (7 gives 255, -3
  // gives 0), and the range may run downward, as 0 to -1000 does (-500 gives 128). The NaN with
  // bits 0x7FC00000 gives 0.
  for (const Case& c : cases) EXPECT_EQ(media::RlaRangeByte(c.x, c.low, c.high), c.byte) << c.x;
}

TEST(RlaReader, HeaderLimits) {
  struct Case {
    const char* what;
    void (*change)(RlaFile&);
    bool opens;
  } cases[] = {
      {"revision -3", [](RlaFile& f) { f.revision = -3; }, true},
      {"revision -1", [](RlaFile& f) { f.revision = -1; }, false},
      {"4096 wide", [](RlaFile& f) { f.left = -2000; f.right = 2095; }, true},
      {"4097 wide", [](RlaFile& f) { f.right = 4096; }, false},
      {"4097 high", [](RlaFile& f) { f.top = 4096; }, false},
      {"four colour channels", [](RlaFile& f) { f.colour = 4; }, false},
      {"16-bit colour", [](RlaFile& f) { f.colourBits = 16; }, false},
      {"16-bit matte", [](RlaFile& f) { f.matteBits = 16; }, false},
  };
  for (const Case& c : cases) {
    RlaFile file;
    c.change(file);
    std::vector<uint8_t> bytes = file.Bytes();
    // Only the header and the table are checked at open: point every scanline at one run.
    const uint32_t height = static_cast<uint32_t>(std::abs(file.bottom - file.top) + 1);
    const uint32_t start = media::rla::kHeaderBytes + 4 * height;
    // Bytes() wrote an empty table because there are no scanlines; resize zero-fills room for
    // height entries, and the loop then sets each entry to start.
    bytes.resize(start);
    for (uint32_t i = 0; i < height; ++i) {
      for (int k = 0; k < 4; ++k) bytes[media::rla::kHeaderBytes + 4 * i + k] = static_cast<uint8_t>(start >> (24 - 8 * k));
    }
    // Two zero bytes after the table form the single zero byte count that every offset points at.
    bytes.insert(bytes.end(), {0, 0});
    media::RlaLayout layout;
    std::string error;
    // Revision -3 opens while -1 does not, and 4096 columns (left -2000 to right 2095) open while
    // 4097 do not. Every refusal must also leave an error message.
    EXPECT_EQ(media::ParseRlaLayout(bytes, layout, error), c.opens) << c.what << ": " << error;
    if (!c.opens) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
}

TEST(RlaReader, DamagedFilesFailCleanly) {
  RlaFile good;
  good.right = 3;
  // Two rows of four pixels, each with colour, a matte and one Z channel of floats.
  good.bottom = 1;
  good.program = "(Z)";
  for (int y = 0; y < 2; ++y) {
    std::vector<uint8_t> line = ColourLine({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12});
    Append(line, Literal({0, 0, 0, 0}));
    Append(line, Floats({-1, -2, -3, -4}));
    good.scanlines.push_back(line);
  }
  const std::vector<uint8_t> bytes = good.Bytes();
  media::RlaPicture picture;
  std::string error;
  // The undamaged file must parse, so each failure below comes from its one change.
  ASSERT_TRUE(media::ParseRla(bytes, picture, error)) << error;

  const size_t table = media::rla::kHeaderBytes;
  // Two table entries of four bytes each, so the first scanline starts eight bytes after the
  // table.
  const size_t firstLine = table + 8;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"header cut short", {bytes.begin(), bytes.begin() + 700}},
      {"table cut short", {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(table + 6)}},
      {"offset past the end", bytes},
      {"offset inside the table", bytes},
      {"last scanline cut short", {bytes.begin(), bytes.end() - 5}},
      {"repeat run past the row", bytes},
      {"literal run past the row", bytes},
      {"literal bytes past the end", bytes},
  };
  // Byte table + 4 is the top byte of the second offset; 0x7F sends that offset far past the end
  // of the file.
  cases[2].bytes[table + 4] = 0x7F;
  // Bytes table + 2 and table + 3 are the low half of the first offset, rewritten to 0 and 4.
  cases[3].bytes[table + 3] = 4;
  cases[3].bytes[table + 2] = 0;
  cases[5].bytes[firstLine + 2] = 0x04;  // repeat 5 times in a row of 4
  cases[6].bytes[firstLine + 2] = 0xFB;  // five literals in a row of 4
  // Keeps the header, the table and the first four bytes of the first scanline: its byte count,
  // the run byte 0xFC and one of the four literals it announces.
  cases[7].bytes = {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(firstLine + 4)};
  cases[7].bytes[table + 4] = cases[7].bytes[table];  // both scanlines at the cut first one
  cases[7].bytes[table + 5] = cases[7].bytes[table + 1];
  cases[7].bytes[table + 6] = cases[7].bytes[table + 2];
  cases[7].bytes[table + 7] = cases[7].bytes[table + 3];
  for (const Case& c : cases) {
    std::string why;
    media::RlaPicture damaged;
    EXPECT_FALSE(media::ParseRla(c.bytes, damaged, why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(RlaReader, FrameInputDeliversTrueColourOrTheScanlineError) {
  quarn_test::TempFolder folder;
  const std::vector<uint8_t> matte = {4};
  RlaFile good;
  good.scanlines.push_back(ColourLine({1}, {2}, {3}, &matte));
  RlaFile damaged = good;
  // Cut to three bytes, the only scanline keeps its byte count and a run byte announcing one
  // literal, but the literal itself is gone.
  damaged.scanlines[0].resize(3);
  for (const RlaFile* file : {&good, &damaged}) {
    const std::string path = (folder.Path() / "picture.rla").string();
    const std::vector<uint8_t> bytes = file->Bytes();
    // Both files are written to one path; trunc replaces the earlier contents.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::string error;
    const media::FrameReaderKind* kind = nullptr;
    auto reader = media::OpenFrameInput(path, media::NameMode::Literal, error, &kind);
    // The kind is reported even when the open fails, so these checks also run for the damaged
    // file.
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->code, 132);
    EXPECT_EQ(kind->name, "RLA still image");
    if (file == &damaged) {
      // The damaged scanline is caught during the open, before any Get.
      EXPECT_EQ(reader, nullptr);
      EXPECT_NE(error.find("scanline"), std::string::npos) << error;
      continue;
    }
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Facts().bits, 32u);
    EXPECT_TRUE(reader->Facts().hasAlpha);
    media::Picture p;
    ASSERT_TRUE(reader->Get(p, error));
    ASSERT_TRUE(p.trueColour);
    ASSERT_EQ(p.colour.size(), 4u * static_cast<size_t>(p.Width()) * static_cast<size_t>(p.Height()));
    EXPECT_EQ(p.colour[3], 4);  // the matte is the alpha
    // Through the generic frame input: 32-bit output, alpha kept when asked for; 8-bit output
    // through a palette built for the picture (its one near-black colour is the system black).
    for (const uint32_t flags : {0u, 0x100u, 1u}) {
      GFileInput* input = GFileOpen(path.c_str(), flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr,
                                    nullptr, nullptr);
      ASSERT_NE(input, nullptr);
      EXPECT_EQ(input->kind, GFILE_RLA);
      EXPECT_EQ(input->hasAlpha, 1);
      EXPECT_EQ(GFileGet(input, 0, 0, 0, 100, 1.0f, 0), 1);
      if (flags == 1u) {
        EXPECT_EQ(input->output[0], 0);
        EXPECT_EQ(std::vector<int>(input->outputPalette, input->outputPalette + 3), (std::vector<int>{0, 0, 0}));
      } else {
        EXPECT_EQ(std::vector<int>(input->output, input->output + 4),
                  (std::vector<int>{p.colour[0], p.colour[1], p.colour[2], flags == 0x100u ? 4 : 0}));
      }
      // Each GFileOpen is paired with GFileClose here, since input is a raw pointer.
      GFileClose(input);
    }
  }
}

}  // namespace
