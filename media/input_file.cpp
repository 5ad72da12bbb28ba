/*
 * Opens input files by name, using either literal or legacy name lookup, and checks whether they
 * exist. It also matches file extensions regardless of case and reads a whole file into memory, up
 * to a size limit.
 */
#include "media/input_file.h"

#include "base/moxfile_open.h"
#include "platform/file.h"
#include "platform/path.h"

namespace media {

namespace {

// Pictures read whole are compressed or raw frames: nothing beyond this is a picture anyone made.
constexpr uint64_t kMaxWholeFile = uint64_t{1} << 31;

// Any mode other than Literal uses the legacy lookup.
platform::NameLookup LookupOf(NameMode mode) {
  return mode == NameMode::Literal ? platform::NameLookup::Literal : platform::NameLookup::Legacy;
}

}  // namespace

mox::FilePtr OpenInput(const std::string& name, NameMode mode, int32_t bufferSize) {
  return mox::FilePtr(base::OpenMoxFile(bufferSize, name.c_str(), MOXFILE_READ, LookupOf(mode)));
}

// Only ASCII A to Z in the name are lowered, and the extension is compared as given. For example,
// "PIC.GIF" matches ".gif" but not ".GIF".
bool EndsWithNoCase(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    char c = name[name.size() - extension.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != extension[i]) return false;
  }
  return true;
}

int32_t OpenInputHandle(const std::string& name, NameMode mode) {
  return platform::OpenExistingFile(name, platform::FileAccess::Read, LookupOf(mode));
}

bool InputExists(const std::string& name, NameMode mode) {
  if (mode == NameMode::Legacy) return platform::FileExists(name);
  return platform::IdentityOf(name, platform::NameLookup::Literal).has_value();
}

bool ReadWhole(MoxFile& file, std::vector<uint8_t>& bytes, std::string& error) {
  const uint64_t size = MoxFileSize(&file);
  // With the limit at 2^31 bytes, the size always fits the 32-bit count passed to MoxFileGet.
  if (size > kMaxWholeFile) {
    error = "file too large";
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  // The file is rewound first, so the read starts at byte 0 wherever the position was before.
  MoxFileSetPos(&file, 0);
  if (MoxFileGet(&file, bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
    error = "cannot read the file";
    return false;
  }
  return true;
}

}  // namespace media
