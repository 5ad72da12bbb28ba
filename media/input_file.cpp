#include "media/input_file.h"

#include "platform/path.h"

namespace media {

namespace {

// Pictures read whole are compressed or raw frames: nothing beyond this is a picture anyone made.
constexpr uint64_t kMaxWholeFile = uint64_t{1} << 31;

}  // namespace

mox::FilePtr OpenInput(const std::string& name, NameMode mode, int32_t bufferSize) {
  // The literal form belongs to the path layer; until it offers one, a command-line name is
  // looked up with the same rules, which find a host path that exists as written unchanged.
  (void)mode;
  return mox::FilePtr(MoxFileOpen(bufferSize, name.c_str(), MOXFILE_READ));
}

bool InputExists(const std::string& name, NameMode mode) {
  (void)mode;
  return platform::FileExists(name);
}

bool ReadWhole(MoxFile& file, std::vector<uint8_t>& bytes, std::string& error) {
  const uint64_t size = MoxFileSize(&file);
  if (size > kMaxWholeFile) {
    error = "file too large";
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  MoxFileSetPos(&file, 0);
  if (MoxFileGet(&file, bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
    error = "cannot read the file";
    return false;
  }
  return true;
}

}  // namespace media
