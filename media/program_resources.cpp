/*
 * Finds the file offset of an animation appended to a Windows PE program by walking the program's
 * headers and resource tree through a ReadAt callback. Program wraps the callback with bounds
 * checks. ReadHeaders must run first: it fills the section table and the tree's file offset, which
 * FileOffset, Entry and StringTable all use. StringTable walks the tree's type, block and language
 * levels down to a data entry and reads its bytes, and NumberAfterColon then scans those bytes as
 * 16-bit characters.
 */
#include "media/program_resources.h"

#include <cstring>
#include <vector>

#include "vocabulary/little_endian.h"

namespace media {

namespace {

// Resource type of string tables; their block numbers are the ids one level below it.
constexpr uint32_t kStringTableType = 6;
// Index of the resource table among the optional header's data directories, each 8 bytes (address,
// size).
constexpr uint32_t kResourceDirectory = 2;
// More entries than any program has; a directory claiming more is damaged.
constexpr uint32_t kMaxEntries = 4096;
constexpr uint32_t kMaxSections = 96;
// A string table holds 16 strings of at most 65535 characters.
constexpr uint32_t kMaxStringTable = 16 * 2 * 65536 + 32;

class Program {
 public:
  Program(uint64_t size, const ReadAt& readAt) : size_(size), readAt_(readAt) {}

  bool Read(uint64_t offset, void* destination, size_t count) const {
    // Written so that offset + count cannot overflow: with size 100, offset 90 and count 20, the
    // read fails because 20 > 10.
    if (offset > size_ || count > size_ - offset) return false;
    if (count == 0) return true;  // an empty table has no memory to read into
    return readAt_(offset, std::span<uint8_t>(static_cast<uint8_t*>(destination), count)) == count;
  }
  bool Read16(uint64_t offset, uint32_t& value) const {
    uint8_t b[2];
    if (!Read(offset, b, 2)) return false;
    value = base::LoadLe16(b);
    return true;
  }
  bool Read32(uint64_t offset, uint32_t& value) const {
    uint8_t b[4];
    if (!Read(offset, b, 4)) return false;
    value = base::LoadLe32(b);
    return true;
  }

  // The headers: where the sections are and where the resource tree starts (as an address).
  bool ReadHeaders() {
    uint8_t dos[2];
    uint32_t peAt = 0;
    // The DOS header starts with 'MZ' and holds at 0x3C the file offset of the PE signature.
    if (!Read(0, dos, 2) || dos[0] != 'M' || dos[1] != 'Z' || !Read32(0x3C, peAt)) return false;
    uint8_t signature[4];
    if (!Read(peAt, signature, 4) || std::memcmp(signature, "PE\0\0", 4) != 0) return false;
    // The 20-byte COFF header follows the signature, with the section count at +2 and the optional
    // header size at +16; the optional header, and its magic, begin where it ends.
    const uint64_t coff = uint64_t{peAt} + 4;
    uint32_t sections = 0;
    uint32_t optionalSize = 0;
    uint32_t magic = 0;
    if (!Read16(coff + 2, sections) || !Read16(coff + 16, optionalSize) || !Read16(coff + 20, magic)) return false;
    const uint64_t optional = coff + 20;
    uint64_t directories = 0;
    uint32_t directoryCount = 0;
    // 0x10B is PE32 and 0x20B is PE32+; the directory count and the directory array sit 16 bytes
    // further into the 64-bit header.
    if (magic == 0x10B) {
      directories = optional + 96;
      if (!Read32(optional + 92, directoryCount)) return false;
    } else if (magic == 0x20B) {
      directories = optional + 112;
      if (!Read32(optional + 108, directoryCount)) return false;
    } else {
      return false;
    }
    // The resource entry (index 2) must be counted and must lie wholly inside the optional header.
    if (directoryCount <= kResourceDirectory || directories + 8 * (kResourceDirectory + 1) > optional + optionalSize) {
      return false;
    }
    if (!Read32(directories + 8 * kResourceDirectory, resourceAddress_)) return false;
    if (resourceAddress_ == 0 || sections == 0 || sections > kMaxSections) return false;
    const uint64_t table = optional + optionalSize;
    // Section headers follow the optional header, 40 bytes each, with virtual size, address, raw
    // size and raw offset at +8, +12, +16 and +20.
    for (uint32_t i = 0; i < sections; ++i) {
      uint8_t s[40];
      if (!Read(table + 40ull * i, s, sizeof s)) return false;
      sections_.push_back({base::LoadLe32(s + 8), base::LoadLe32(s + 12), base::LoadLe32(s + 16), base::LoadLe32(s + 20)});
    }
    return FileOffset(resourceAddress_, resourceStart_);
  }

  // The file offset of an address of the loaded program, when a section holds it on disc.
  bool FileOffset(uint32_t address, uint64_t& offset) const {
    for (const Section& s : sections_) {
      // The first section whose raw data covers the address is used: with address 0x1000, raw size
      // 0x200 and raw offset 0x400, address 0x1010 maps to 0x410.
      if (address < s.address) continue;
      const uint64_t within = address - s.address;
      if (within < s.rawSize) {
        offset = uint64_t{s.rawOffset} + within;
        return offset < size_;
      }
    }
    return false;
  }

  // The entry of `id` in the resource directory at `directory` (relative to the tree's
  // start): its raw value (a subdirectory when the top bit is set).
  bool Entry(uint32_t directory, uint32_t id, bool anyId, uint32_t& value) const {
    const uint64_t at = resourceStart_ + directory;
    uint32_t named = 0;
    uint32_t ids = 0;
    // A directory holds its named and numeric entry counts at +12 and +14, followed from +16 by
    // 8-byte entries (name or id, value), named ones first.
    if (!Read16(at + 12, named) || !Read16(at + 14, ids) || named + ids > kMaxEntries) return false;
    // Only numeric entries are searched; with `anyId` set, the first of them is taken.
    for (uint32_t i = named; i < named + ids; ++i) {
      uint32_t name = 0;
      if (!Read32(at + 16 + 8ull * i, name) || !Read32(at + 20 + 8ull * i, value)) return false;
      if (anyId || name == id) return true;
    }
    return false;
  }

  // The bytes of string table `block` (the first language found).
  bool StringTable(uint32_t block, std::vector<uint8_t>& data) const {
    uint32_t types = 0;
    uint32_t names = 0;
    uint32_t leaf = 0;
    // The type and block levels must lead to subdirectories, and the language level must lead to a
    // data entry, which holds the data's address and size.
    if (!Entry(0, kStringTableType, false, types) || !(types & 0x80000000u)) return false;
    if (!Entry(types & 0x7FFFFFFFu, block, false, names) || !(names & 0x80000000u)) return false;
    if (!Entry(names & 0x7FFFFFFFu, 0, true, leaf) || (leaf & 0x80000000u)) return false;
    uint32_t address = 0;
    uint32_t size = 0;
    uint64_t offset = 0;
    if (!Read32(resourceStart_ + leaf, address) || !Read32(resourceStart_ + leaf + 4, size)) return false;
    if (size > kMaxStringTable || !FileOffset(address, offset)) return false;
    data.resize(size);
    return Read(offset, data.data(), size);
  }

 private:
  struct Section {
    uint32_t virtualSize;
    uint32_t address;
    uint32_t rawSize;
    uint32_t rawOffset;
  };

  uint64_t size_;
  const ReadAt& readAt_;
  std::vector<Section> sections_;
  uint32_t resourceAddress_ = 0;
  uint64_t resourceStart_ = 0;
};

// Reads the first ':' that is directly followed by a digit, then the digits after it; an odd
// trailing byte is ignored. For example, units "x:1234y" give 1234, and a run of digits too long
// to fit gives none.
std::optional<uint64_t> NumberAfterColon(std::span<const uint8_t> table) {
  const size_t units = table.size() / 2;
  const auto unit = [&](size_t i) { return base::LoadLe16(table.data() + 2 * i); };
  for (size_t i = 0; i + 1 < units; ++i) {
    if (unit(i) != ':' || unit(i + 1) < '0' || unit(i + 1) > '9') continue;
    uint64_t value = 0;
    for (size_t k = i + 1; k < units && unit(k) >= '0' && unit(k) <= '9'; ++k) {
      if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
      value = value * 10 + (unit(k) - '0');
    }
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> EmbeddedAnimationOffset(uint64_t fileSize, const ReadAt& readAt) {
  Program program(fileSize, readAt);
  if (!program.ReadHeaders()) return std::nullopt;
  std::vector<uint8_t> table;
  // Block 1 is tried only when block 2 is missing or unreadable.
  if (!program.StringTable(2, table) && !program.StringTable(1, table)) return std::nullopt;
  const auto offset = NumberAfterColon(table);
  if (!offset || *offset >= fileSize) return std::nullopt;
  return offset;
}

}  // namespace media
