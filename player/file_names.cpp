/*
 * Builds the file commands' name work on the path layer. FilePieces runs GetFilePieces over a copy
 * of the path in a fixed buffer. DestinationName cuts the pattern at its last component, splits
 * both names at their last '.', and puts each piece through ApplyPattern. RunWildcardOperation
 * turns directory arguments into "*.*" patterns and resolves both sides to full paths. It then
 * hands each source file, with its derived destination, to RunOne, which chooses copy, rename or
 * erase. CopyOneFile holds both files in OpenFile, so each is closed on every return.
 */
#include "player/file_names.h"

#include <moxutil.h>

#include <array>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "platform/file.h"
#include "platform/path.h"

namespace player {

namespace {

constexpr size_t kCopyBlock = 4096;

// Where the last component of a path starts (after a separator or a drive's colon).
size_t NameStart(std::string_view path) {
  // Both '/' and '\\' count. "C:\\dir\\a.txt" gives 7. "C:a.txt" has no separator and gives 2 when
  // HasDrivePrefix accepts it. "a.txt" gives 0.
  const size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) return separator + 1;
  return platform::HasDrivePrefix(path) ? 2 : 0;
}

// A name split into its name and its extension, which starts at the last '.'.
struct NameParts {
  std::string_view name;
  std::string_view extension;
};

// The extension keeps its dot, so "archive.tar.gz" gives "archive.tar" and ".gz". A name without a
// dot has an empty extension.
NameParts SplitName(std::string_view name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

// Positions line up with the source piece. "a*b" over "xyz" gives "ayz", because '*' copies the
// source from its own position to the end and ends the pattern. A '?' past the source's end adds
// nothing.
std::string ApplyPattern(std::string_view pattern, std::string_view source) {
  std::string result;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < source.size()) result.append(source.substr(i));
      break;
    }
    if (pattern[i] == '?') {
      if (i < source.size()) result += source[i];
    } else {
      result += pattern[i];
    }
  }
  return result;
}

// Only ASCII letters are folded, and names of different lengths never match. Two spellings of one
// file of different lengths are left to the identity check in CopyOneFile.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (base::ToUpperAscii(a[i]) != base::ToUpperAscii(b[i])) return false;
  }
  return true;
}

bool EndsInSeparator(std::string_view path) {
  return !path.empty() && (platform::IsSeparator(path.back()) || path.back() == ':');
}

std::string AllFilesOf(std::string_view directory) {
  std::string pattern(directory);
  if (!EndsInSeparator(pattern)) pattern += '/';
  pattern += "*.*";
  return pattern;
}

bool RunOne(WildcardOperation operation, const std::string& source, const std::string& destination) {
  switch (operation) {
    case WildcardOperation::kCopy:
      return CopyOneFile(source, destination);
    case WildcardOperation::kRename:
      return platform::RenameFile(source, destination) == platform::FileOpResult::Done;
    case WildcardOperation::kDelete:
      return platform::EraseFile(source) == platform::FileOpResult::Done;
  }
  return false;
}

// Closes a file when it goes out of use.
class OpenFile {
 public:
  explicit OpenFile(platform::FileHandle handle) : handle_(handle) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  platform::FileHandle Get() const { return handle_; }
  bool IsOpen() const { return handle_ != platform::kNoFile; }
  // The handle is cleared after closing, so the destructor does not close it a second time after
  // an explicit Close.
  void Close() {
    if (handle_ != platform::kNoFile) platform::CloseFile(handle_);
    handle_ = platform::kNoFile;
  }

 private:
  platform::FileHandle handle_;
};

}  // namespace

std::string FilePieces(std::string_view path, bool drive, bool directory, bool name, bool extension) {
  // GetFilePieces rewrites the copy in place, and the result is read up to its first NUL.
  std::array<char, MOX_PATH_SIZE> buffer{};
  base::CopyLimited(buffer.data(), path);
  GetFilePieces(buffer.data(), drive ? 1 : 0, directory ? 1 : 0, name ? 1 : 0, extension ? 1 : 0);
  return std::string(buffer.data());
}

std::string DestinationName(std::string_view sourceName, std::string_view pattern) {
  const size_t start = NameStart(pattern);
  const NameParts wanted = SplitName(pattern.substr(start));
  const NameParts source = SplitName(sourceName);
  std::string result(pattern.substr(0, start));
  result += ApplyPattern(wanted.name, source.name);
  result += ApplyPattern(wanted.extension, source.extension);
  // Only a dot that ends the new name is dropped, never part of the directory prefix. With the
  // default "*.*", source "README" gives "README." from its pieces and then "README"; source
  // "a.txt" stays "a.txt".
  if (result.size() > start && result.back() == '.') result.pop_back();
  return result;
}

bool CopyOneFile(std::string_view source, std::string_view destination) {
  // An exact or case-only match of the two names is refused before anything is opened.
  if (SameIgnoringCase(source, destination)) return false;
  OpenFile from(platform::OpenExistingFile(source, platform::FileAccess::Read));
  // Devices and pipes have no end to copy up to (a copy of /dev/zero would fill the disc).
  if (!from.IsOpen() || !platform::IsRegularFile(from.Get())) return false;
  // Two spellings of one file (letter case, "..", links): creating would empty the source.
  const auto sourceIdentity = platform::IdentityOf(from.Get());
  const auto destinationIdentity = platform::IdentityOf(destination, platform::NameLookup::Legacy);
  if (sourceIdentity && destinationIdentity && *sourceIdentity == *destinationIdentity) return false;
  // The size is read before copying so the loop can tell a short read at the end from one that
  // stops early. With no size known it is 0, and every short read then counts as the end.
  const uint64_t size = platform::FileSize(from.Get()).value_or(0);
  OpenFile to(platform::CreateFile(destination, platform::CreateSharing::Exclusive));
  if (!to.IsOpen()) return false;
  std::vector<uint8_t> block(kCopyBlock);
  uint64_t copied = 0;
  bool good = true;
  for (;;) {
    const size_t got = platform::ReadFile(from.Get(), block.data(), block.size());
    // Take a 5000-byte source: a read of 4096, then 904 with copied + got = 5000, which is not
    // below the size, so the copy is good. A source of exactly 8192 bytes ends on a read of 0.
    if (got < block.size() && copied + got < size) good = false;  // a read error
    if (got != 0 && platform::WriteFile(to.Get(), block.data(), got) != got) good = false;
    copied += got;
    if (!good || got < block.size()) break;
  }
  if (good) {
    if (const auto time = platform::GetFileWriteTime(from.Get())) platform::SetFileTimes(to.Get(), *time);
  }
  // The copy is closed first, so a half-written copy is erased with no handle of ours left on it.
  to.Close();
  if (!good) platform::EraseFile(destination);
  return good;
}

bool RunWildcardOperation(WildcardOperation operation, std::string_view source,
                          std::string_view destination) {
  std::string sourcePattern(source);
  if (platform::IsDirectoryPath(sourcePattern)) sourcePattern = AllFilesOf(sourcePattern);
  std::string destinationPattern(destination);
  // An empty destination becomes "*.*", which keeps each source's name and extension.
  if (destinationPattern.empty()) {
    destinationPattern = "*.*";
  } else if (platform::IsDirectoryPath(destinationPattern)) {
    destinationPattern = AllFilesOf(destinationPattern);
  }
  const auto sourceFull = platform::FullPath(sourcePattern);
  const auto destinationFull = platform::FullPath(destinationPattern);
  // If FullPath cannot resolve either side, the whole operation fails before any file is touched.
  if (!sourceFull || !destinationFull) return false;
  const size_t nameStart = NameStart(*sourceFull);
  const std::string_view sourceName = std::string_view(*sourceFull).substr(nameStart);
  if (!platform::HasWildcards(*sourceFull)) {
    return RunOne(operation, *sourceFull, DestinationName(sourceName, *destinationFull));
  }
  // The matches are listed before the first is worked on, so files the operation makes are
  // never taken up by the same search.
  const auto matches = platform::FindFiles(*sourceFull);
  // No list from FindFiles counts as success, the same as a pattern with no matches.
  if (!matches) return true;
  const std::string_view directory = std::string_view(*sourceFull).substr(0, nameStart);
  for (const platform::DirectoryEntry& match : *matches) {
    if (match.name == "." || match.name == "..") continue;
    if (match.isDirectory && operation != WildcardOperation::kRename) continue;
    std::string full(directory);
    full += match.name;
    // Each match's destination comes from its own name. The first failure returns false, and the
    // files already done stay as they are.
    if (!RunOne(operation, full, DestinationName(match.name, *destinationFull))) return false;
  }
  return true;
}

}  // namespace player
