// Directories, file kinds and DOS wildcard searches over the path layer.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/path.h"

namespace platform {

namespace {

// Lowercases only ASCII A to Z. Every other byte is left unchanged, so matching and sorting fold
// case for ASCII letters alone.
constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Greedy match that remembers only the latest '*'. On a mismatch the star takes one more character
// of the name, and matching resumes just past it. Example: "a*c" against "abbc" matches 'a',
// records the star, fails 'c' against 'b' twice while starName moves to 2 and then 3, and ends
// with 'c' against 'c'.
bool MatchPattern(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starPattern = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star consumes nothing yet; starName marks where its share of the name would begin.
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      // Backtrack: hand the last star one more name character and retry the rest of the pattern
      // from just after that star.
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// An empty host path counts as failure without calling stat. stat follows symbolic links, so a
// link reports its target.
bool StatHost(const std::string& host, struct stat& info) {
  return !host.empty() && ::stat(host.c_str(), &info) == 0;
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// A DOS search of a root lists no "." or "..": the host root, or the root of a mapped drive.
bool IsSearchRoot(const std::string& host) {
  // realpath with a null buffer allocates its result, which free releases. Resolving links and
  // ".." lets a path such as "/tmp/.." be recognised as "/".
  std::unique_ptr<char, void (*)(void*)> real(::realpath(host.c_str(), nullptr), std::free);
  if (!real) return false;
  const std::string_view path(real.get());
  if (path == "/") return true;
  // A letter of 0 means the path belongs to no mapped drive. Otherwise it is a root only when it
  // equals that drive's root exactly, so a folder inside a drive keeps its dot entries.
  const char letter = DriveOfHostPath(path);
  if (letter == 0) return false;
  const auto root = DriveRoot(letter);
  return root && *root == path;
}

// Puts "." and ".." before every other name, then orders by ASCII-folded name, with exact bytes
// breaking ties. Example: "b", "a" and "A" sort as "A", "a", "b".
bool EntryLess(const DirectoryEntry& a, const DirectoryEntry& b) {
  const bool dotA = IsDotEntry(a.name);
  const bool dotB = IsDotEntry(b.name);
  // Exactly one of the two is a dot entry, and that one comes first.
  if (dotA != dotB) return dotA;
  const auto folded = [](const std::string& text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), FoldAscii);
    return result;
  };
  const std::string foldedA = folded(a.name);
  const std::string foldedB = folded(b.name);
  if (foldedA != foldedB) return foldedA < foldedB;
  return a.name < b.name;
}

}  // namespace

// Example: "*.*" fails against "README", which has no dot, but matches "README.". A name that
// already holds a dot gets no second try, so "*." never matches "a.txt".
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (MatchPattern(pattern, name)) return true;
  // DOS treats a name without an extension as ending in a dot: "*.*" and "*." match it.
  if (name.find('.') == std::string_view::npos) {
    std::string dotted(name);
    dotted += '.';
    return MatchPattern(pattern, dotted);
  }
  return false;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool ChangeDirectory(std::string_view name) {
  const std::string host = HostPath(name);
  return !host.empty() && ::chdir(host.c_str()) == 0;
}

bool MakeDirectory(std::string_view name) {
  const std::string host = HostPath(name);
  // The requested mode 0777 is reduced by the process umask.
  return !host.empty() && ::mkdir(host.c_str(), 0777) == 0;
}

bool RemoveDirectory(std::string_view name) {
  const std::string host = HostPath(name);
  return !host.empty() && ::rmdir(host.c_str()) == 0;
}

bool CanEnterDirectory(std::string_view name) {
  const std::string host = HostPath(name);
  struct stat info {};
  // access checks search permission with the real user and group IDs, not the effective ones.
  return StatHost(host, info) && S_ISDIR(info.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

FileKind GetFileKind(std::string_view name) {
  struct stat info {};
  // stat follows links, so a dangling link counts as Missing.
  if (!StatHost(HostPath(name), info)) return FileKind::Missing;
  if (S_ISDIR(info.st_mode)) return FileKind::Directory;
  if (S_ISREG(info.st_mode)) return FileKind::File;
  return FileKind::Other;
}

std::optional<std::uint64_t> FileSize(std::string_view name) {
  struct stat info {};
  // A directory yields no size, so a caller can tell it from an empty file.
  if (!StatHost(HostPath(name), info) || S_ISDIR(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool SetReadOnly(std::string_view name, bool readOnly) {
  const std::string host = HostPath(name);
  struct stat info {};
  if (!StatHost(host, info)) return false;
  // Only the permission bits are kept, so the file-type bits never reach chmod.
  mode_t mode = info.st_mode & 07777;
  if (readOnly) {
    // Making a file read-only clears write for owner, group and others. Clearing the flag restores
    // only the owner's bit: 0664 becomes 0444, then 0644.
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // When the bits already match, no chmod is made and the call succeeds.
  return mode == (info.st_mode & 07777) || ::chmod(host.c_str(), mode) == 0;
}

std::optional<std::vector<DirectoryEntry>> FindFiles(std::string_view pattern) {
  // The split falls after the last '/' or '\'. With neither, a drive prefix puts it after the
  // colon, so "C:*.TXT" searches "C:" for "*.TXT".
  std::size_t split = pattern.find_last_of("/\\");
  if (split == std::string_view::npos && HasDrivePrefix(pattern)) split = 1;
  std::string directory;
  std::string_view namePattern = pattern;
  if (split != std::string_view::npos) {
    // The directory keeps its trailing separator, as in "GAMES\" from "GAMES\*.EXE". A bare
    // pattern searches ".".
    directory = std::string(pattern.substr(0, split + 1));
    namePattern = pattern.substr(split + 1);
  } else {
    directory = ".";
  }
  const std::string host = HostPath(directory);
  if (host.empty()) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(host.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  const bool root = IsSearchRoot(host);
  // Entries are stat'ed relative to the open directory, so the current directory plays no part.
  const int dirFd = ::dirfd(dir.get());

  std::vector<DirectoryEntry> entries;
  // readdir returns entries in no set order; the sort at the end fixes it.
  while (const dirent* found = ::readdir(dir.get())) {
    const std::string_view name(found->d_name);
    if (IsDotEntry(name) && root) continue;
    if (!WildcardMatch(namePattern, name)) continue;
    DirectoryEntry entry;
    entry.name = std::string(name);
    struct stat info {};
    // A dangling link falls back to the link itself. Only an entry that both calls fail on is
    // dropped.
    if (::fstatat(dirFd, found->d_name, &info, 0) != 0 &&
        ::fstatat(dirFd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // vanished while listing
    }
    entry.isDirectory = S_ISDIR(info.st_mode);
    entry.size = entry.isDirectory ? 0 : static_cast<std::uint64_t>(info.st_size);
    entry.writeTime = info.st_mtime;
    if (entry.isDirectory) {
      entry.attributes |= kAttributeDirectory;
    } else {
      entry.attributes |= kAttributeArchive;
    }
    // Read-only reflects the owner's write bit alone.
    if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= kAttributeReadOnly;
    // Names starting with a dot count as hidden, except "." and "..".
    if (name.front() == '.' && !IsDotEntry(name)) entry.attributes |= kAttributeHidden;
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), EntryLess);
  return entries;
}

}  // namespace platform
