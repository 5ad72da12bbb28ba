/*
 * Builds small input files in memory for the media tests: a BMP, a raw frame file, a GIF, a mono
 * wave file, a Quarn file and a Windows program carrying an animation. Put16 and Put32 append
 * little-endian fields, and each builder appends header fields, tables and pixel or sample data in
 * file order, so moving a call changes the format. Quarn goes through the real writer and a
 * temporary file, then reads the file back into memory. ProgramWith lays out the PE headers and a
 * resource tree by fixed offsets, and appends the animation at byte 4096.
 */
#include "media_files.h"

#include <filesystem>
#include <fstream>

#include "quarn/writer.h"
#include "temp_folder.h"
#include "vocabulary/little_endian.h"

namespace media_test {

// Keeps only the low 16 bits of v, low byte first.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Grows the vector by four bytes, then stores v little-endian into them.
void Put32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  base::StoreLe32(&b[b.size() - 4], v);
}

Bytes Bmp(int32_t width, int32_t height, uint8_t first) {
  // BMP rows are padded to a multiple of 4 bytes; a width of 5 gives a stride of 8.
  const uint32_t stride = (static_cast<uint32_t>(width) + 3) / 4 * 4;
  Bytes b = {'B', 'M'};
  // The file size and reserved fields stay zero.
  Put32(b, 0);
  Put32(b, 0);
  // Pixel data offset: 14 file-header and 40 info-header bytes, then 256 four-byte palette
  // entries.
  Put32(b, 54 + 1024);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put32(b, 1 | 8 << 16);  // planes, bits
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  // Each entry is stored as blue, green, red, zero, so entry i is red i, green 2i, blue 3i, each
  // kept to 8 bits.
  for (uint32_t i = 0; i < 256; ++i) Put32(b, (i * 3 & 0xFF) | (i * 2 & 0xFF) << 8 | i << 16);
  // Pixel bytes are written only for positive sizes under 4096 pixels; otherwise the file ends
  // after the palette.
  if (width > 0 && height > 0 && int64_t{width} * height < 4096) {
    // Bottom-up: the first stored row is the picture's last. The padding bytes follow the same
    // formula; with first 0, pixel (2, 1) is 12.
    for (int32_t row = height - 1; row >= 0; --row) {
      for (uint32_t x = 0; x < stride; ++x) b.push_back(static_cast<uint8_t>(x + 10 * static_cast<uint32_t>(row) + first));
    }
  }
  return b;
}

Bytes Raw(uint32_t frames, uint32_t width, uint32_t height, int32_t rate) {
  Bytes b = {'R', 'A', 'W', 'B'};
  Put32(b, frames);
  Put32(b, width);
  Put32(b, height);
  // The cast keeps the bit pattern of a negative rate such as -40.
  Put32(b, static_cast<uint32_t>(rate));
  Put32(b, 0);
  // 768 palette bytes counting 0 to 255 three times, since the cast wraps.
  for (int i = 0; i < 768; ++i) b.push_back(static_cast<uint8_t>(i));
  for (uint32_t k = 0; k < frames; ++k) {
    // Each frame starts with a 32-bit field of 1.
    Put32(b, 1);
    // Frame k is filled with k + 1, which wraps after 255 frames.
    b.insert(b.end(), size_t{width} * height, static_cast<uint8_t>(k + 1));
  }
  return b;
}

Bytes Gif(int images) {
  // Signature, a 1 x 1 logical screen and a two-entry global colour table: black, then white.
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  for (int i = 0; i < images; ++i) {
    // Image descriptor at (0, 0) of size 1 x 1, LZW minimum code size 2, one two-byte data block,
    // block terminator.
    const Bytes image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
    b.insert(b.end(), image.begin(), image.end());
  }
  // The trailer byte ends the stream.
  b.push_back(0x3B);
  return b;
}

Bytes Wave(uint32_t samples, uint32_t rate) {
  Bytes b = {'R', 'I', 'F', 'F'};
  // The RIFF size counts "WAVE" (4), the fmt chunk (24) and the data header (8): 36 plus the
  // samples.
  Put32(b, 36 + samples);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  // Byte rate equals the sample rate because there is one 8-bit channel; block align is 1.
  Put32(b, rate);
  Put32(b, rate);
  Put16(b, 1);
  Put16(b, 8);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  Put32(b, samples);
  // 128 is silence in unsigned 8-bit PCM.
  b.insert(b.end(), samples, 128);
  return b;
}

Bytes Quarn(uint32_t frames) {
  quarn_test::TempFolder folder{"quarn_file"};
  const std::string path = (folder.Path() / "f.qrn").string();
  quarn::WriterOptions options;
  options.width = 8;
  options.height = 8;
  options.frameRate = 40;
  auto writer = quarn::QuarnWriter::Create(path, options);
  // An empty vector means that creating or closing the writer failed.
  if (!writer) return {};
  std::array<uint8_t, 768> palette{};
  // Palette bytes have their low two bits cleared; byte 5 holds 4.
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i & 0xFC);
  for (uint32_t k = 0; k < frames; ++k) {
    const Bytes pixels(64, static_cast<uint8_t>(k + 1));
    writer->AddFrame(pixels, palette);
  }
  if (!writer->Close()) return {};
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file back while the temporary folder object still exists.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes ProgramWith(const Bytes& animation) {
  constexpr uint32_t kResourceAt = 0x200;
  constexpr uint32_t kResourceAddress = 0x1000;
  Bytes b(kResourceAt, 0);
  b[0] = 'M';
  b[1] = 'Z';
  // The PE header offset 0x40; the signature's four bytes are followed by the COFF header at 0x44.
  base::StoreLe32(&b[0x3C], 0x40);
  b[0x40] = 'P';
  b[0x41] = 'E';
  Bytes coff;
  Put16(coff, 0x14C);
  Put16(coff, 1);  // one section
  Put32(coff, 0);
  Put32(coff, 0);
  Put32(coff, 0);
  // 96 fixed bytes plus 16 eight-byte data directories.
  Put16(coff, 224);  // optional header of 16 directories
  Put16(coff, 0);
  std::copy(coff.begin(), coff.end(), b.begin() + 0x44);
  // The optional header follows the 20-byte COFF header.
  const size_t optional = 0x58;
  base::StoreLe16(&b[optional], 0x10B);
  base::StoreLe32(&b[optional + 92], 16);
  // Data directory 2 (resources) starts at 96 + 2 * 8.
  base::StoreLe32(&b[optional + 96 + 16], kResourceAddress);
  // The resource tree: string tables, table 2, the first language, its data.
  Bytes tree(0x58, 0);
  // Writes a 16-byte resource directory with one id entry, then that 8-byte entry, 24 bytes in
  // all. A high bit in value marks a subdirectory.
  const auto directory = [&](size_t at, uint32_t id, uint32_t value) {
    base::StoreLe16(&tree[at + 14], 1);
    base::StoreLe32(&tree[at + 16], id);
    base::StoreLe32(&tree[at + 20], value);
  };
  // String-table type 6, then table 2, then language 0x409, whose entry points at the data entry
  // at 0x48.
  directory(0x00, 6, 0x80000018);
  directory(0x18, 2, 0x80000030);
  directory(0x30, 0x409, 0x48);
  // A string-table block holds 16 length-prefixed UTF-16 strings; only the first is set.
  Bytes strings;
  const std::u16string text = u"Show:4096";
  Put16(strings, static_cast<uint32_t>(text.size()));
  for (char16_t c : text) Put16(strings, c);
  for (int i = 1; i < 16; ++i) Put16(strings, 0);
  // The data entry gives the strings' address: they follow the 0x58-byte tree in the section.
  base::StoreLe32(&tree[0x48], kResourceAddress + 0x58);
  base::StoreLe32(&tree[0x4C], static_cast<uint32_t>(strings.size()));
  tree.insert(tree.end(), strings.begin(), strings.end());
  const size_t section = optional + 224;
  const char name[8] = {'.', 'r', 's', 'r', 'c'};
  std::copy(name, name + 8, b.begin() + static_cast<ptrdiff_t>(section));
  // Virtual size, address, raw size and file offset, so address 0x1000 maps to file offset 0x200.
  base::StoreLe32(&b[section + 8], static_cast<uint32_t>(tree.size()));
  base::StoreLe32(&b[section + 12], kResourceAddress);
  base::StoreLe32(&b[section + 16], static_cast<uint32_t>(tree.size()));
  base::StoreLe32(&b[section + 20], kResourceAt);
  b.insert(b.end(), tree.begin(), tree.end());
  // Pads to 4096, the offset the ":4096" string names.
  b.resize(4096, 0);
  b.insert(b.end(), animation.begin(), animation.end());
  return b;
}

// Truncates any existing file of the name.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace media_test
