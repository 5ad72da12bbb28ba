// Path text: the drive map, host paths with case-insensitive lookup, and full-path expansion.
#include "platform/path.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Host paths of this length or more are rejected, so every result fits a PATH_MAX buffer together
// with its terminator.
constexpr std::size_t kHostPathLimit = PATH_MAX;

// Shared by every look-up and by MapDrive, ClearDriveMap and ReloadDriveMap; all reads and writes
// of `roots` and `environmentRead` happen under `mutex`.
struct DriveMapState {
  std::mutex mutex;
  std::array<std::string, 26> roots;  // normalized absolute host directories; empty = unmapped
  // Once true, QUARN_DRIVES is not read again until ReloadDriveMap; ClearDriveMap sets it so an
  // emptied map stays empty.
  bool environmentRead = false;
};

// A function-local static, so it is built on first use, and C++ makes that initialization happen
// only once across threads.
DriveMapState& DriveMap() {
  static DriveMapState state;
  return state;
}

constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Either case maps to 0-25 ('c' and 'C' both give 2); every other character gives -1.
int DriveIndex(char letter) {
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
  return (upper >= 'A' && upper <= 'Z') ? upper - 'A' : -1;
}

// Empty components are dropped, so "a//b\\c" gives {a, b, c}; a leading separator leaves no trace,
// and callers track whether the path was absolute.
std::vector<std::string> SplitComponents(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinAbsolute(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string text;
  for (const auto& part : parts) {
    text += '/';
    text += part;
  }
  return text;
}

// Applies `relative` to the absolute component list, resolving "." and ".." by text; ".." stops
// at depth `floor`.
void AppendResolved(std::vector<std::string>& parts, std::string_view relative,
                    std::size_t floor) {
  // For example, root /srv/c gives parts {srv, c} and floor 2; "../../etc" then pops nothing and
  // yields /srv/c/etc.
  for (auto& part : SplitComponents(relative)) {
    if (part == ".") continue;
    if (part == "..") {
      if (parts.size() > floor) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
}

std::optional<std::string> HostCurrentDirectory() {
  // Starts at 512 bytes and doubles on ERANGE; past 1 MiB, or on any other error, the directory
  // counts as unknown.
  std::string buffer(512, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // getcwd wrote a NUL-terminated text, so the string is cut back to that length.
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::string NormalizeHostDirectory(std::string_view directory, const std::string& cwd) {
  std::vector<std::string> parts;
  // Callers pass a non-empty directory: MapDrive checks for emptiness, and environment entries
  // keep at least one character after "X=".
  if (!IsSeparator(directory.front())) parts = SplitComponents(cwd);
  AppendResolved(parts, directory, 0);
  std::string normalized = JoinAbsolute(parts);
  // The current directory is reported physically, so a root reached through a symbolic link is
  // kept in its physical form too; otherwise the current directory would never lie under it.
  std::unique_ptr<char, void (*)(void*)> real(::realpath(normalized.c_str(), nullptr), std::free);
  if (real) normalized = real.get();
  return normalized;
}

bool IsUnderRoot(std::string_view path, std::string_view root) {
  // A root of "/" contains every absolute path; any other root must end at a component boundary,
  // so "/srv/c" contains "/srv/c/x" but not "/srv/cd".
  if (root == "/") return !path.empty() && path.front() == '/';
  return path.size() >= root.size() && path.substr(0, root.size()) == root &&
         (path.size() == root.size() || path[root.size()] == '/');
}

void ReadEnvironmentLocked(DriveMapState& state, const std::string& cwd) {
  if (state.environmentRead) return;
  // Set before parsing, so a missing or malformed variable is still read only once.
  state.environmentRead = true;
  const char* value = std::getenv("QUARN_DRIVES");
  if (value == nullptr) return;
  std::string_view list(value);
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(';'), list.size());
    const std::string_view entry = list.substr(0, end);
    list.remove_prefix(std::min(end + 1, list.size()));
    // Entries shorter than "X=d" are skipped, so an empty entry (";;") or "C=" never unmaps a
    // letter; a later entry for the same letter overwrites an earlier one.
    if (entry.size() < 3 || entry[1] != '=' || DriveIndex(entry[0]) < 0) continue;
    state.roots[static_cast<std::size_t>(DriveIndex(entry[0]))] =
        NormalizeHostDirectory(entry.substr(2), cwd);
  }
}

// The drive map is read from the environment lazily, on the first look-up.
std::optional<std::string> LookUpRoot(char letter) {
  const int index = DriveIndex(letter);
  if (index < 0) return std::nullopt;
  auto& state = DriveMap();
  {
    std::lock_guard lock(state.mutex);
    if (state.environmentRead) {
      const auto& root = state.roots[static_cast<std::size_t>(index)];
      if (root.empty()) return std::nullopt;
      return root;
    }
  }
  // The current directory is fetched without holding the lock; ReadEnvironmentLocked checks the
  // flag again, so only the first thread to get there fills the map.
  const std::string cwd = HostCurrentDirectory().value_or("/");
  std::lock_guard lock(state.mutex);
  ReadEnvironmentLocked(state, cwd);
  const auto& root = state.roots[static_cast<std::size_t>(index)];
  if (root.empty()) return std::nullopt;
  return root;
}

// Among the entries of `directory` that equal `name` ignoring ASCII case, the first in byte
// order, so the choice never depends on the order the file system lists them.
std::optional<std::string> FindFoldedEntry(const std::string& directory, std::string_view name) {
  // An empty directory stands for the current one, which is what ResolveCase passes for relative
  // names.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.empty() ? "." : directory.c_str()),
                                         ::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view candidate(entry->d_name);
    if (!EqualFolded(candidate, name)) continue;
    // The byte-wise smallest match wins: of "README" and "readme", 'R' sorts before 'r', so
    // "README".
    if (!best || candidate < *best) best = std::string(candidate);
  }
  return best;
}

bool EntryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Rewrites each component that does not exist as written into its real spelling; once a
// component is missing in every spelling, the rest stay as written.
void ResolveCase(const std::string& start, std::vector<std::string>& parts) {
  std::string current = start;  // "" for the current directory, else ends in '/'
  for (auto& part : parts) {
    if (part != "." && part != "..") {
      // The exact spelling is tried first with lstat, so it wins over case variants, and a
      // dangling symbolic link still counts as existing.
      if (!EntryExists(current + part)) {
        auto real = FindFoldedEntry(current, part);
        if (!real) return;
        part = std::move(*real);
      }
    }
    // "." and ".." are appended as written and left to the system when the next component is
    // looked up.
    current += part;
    current += '/';
  }
}

// The absolute, text-resolved host components of a name, or nothing for an unmapped drive.
struct AbsoluteName {
  std::vector<std::string> parts;
  bool trailingSeparator = false;
};

// With D=/mnt/cd: "D:sub" from cwd /home/u gives {mnt, cd, sub}; from cwd /mnt/cd/x it gives {mnt,
// cd, x, sub}. In both cases the floor stays at depth 2.
std::optional<AbsoluteName> ResolveAbsolute(std::string_view name, const std::string& cwd) {
  AbsoluteName result;
  std::string_view relative = name;
  std::size_t floor = 0;
  if (HasDrivePrefix(name)) {
    const auto root = LookUpRoot(name[0]);
    if (!root) return std::nullopt;
    relative.remove_prefix(2);
    result.parts = SplitComponents(*root);
    floor = result.parts.size();
    if (relative.empty() || !IsSeparator(relative.front())) {
      if (IsUnderRoot(cwd, *root)) result.parts = SplitComponents(cwd);
    }
  } else if (name.empty() || !IsSeparator(name.front())) {
    result.parts = SplitComponents(cwd);
  }
  AppendResolved(result.parts, relative, floor);
  // Read from the text after the drive prefix, so "C:" alone has no trailing separator.
  result.trailingSeparator = !relative.empty() && IsSeparator(relative.back());
  return result;
}

// User spelling of an absolute host path: "X:/rest" under a mapped drive's root.
std::string ToUserSpelling(const std::string& host) {
  const char letter = DriveOfHostPath(host);
  if (letter == 0) return host;
  const auto root = LookUpRoot(letter);
  // With C=/srv/c, "/srv/c/games" gives "C:/games"; with a root of "/" the whole host path stays,
  // so "/etc" becomes "C:/etc".
  std::string rest = (root && *root != "/") ? host.substr(root->size()) : host;
  // A host path equal to the root leaves nothing, so it is shown as "C:/".
  if (rest.empty()) rest.assign(1, '/');
  return std::string(1, letter) + ":" + rest;
}

}  // namespace

bool MapDrive(char letter, std::string_view directory) {
  const int index = DriveIndex(letter);
  if (index < 0) return false;
  const auto cwd = HostCurrentDirectory();
  std::string root;
  if (!directory.empty()) {
    // A relative directory cannot be made absolute without the current directory, so the mapping
    // is refused.
    if (!cwd && !IsSeparator(directory.front())) return false;
    root = NormalizeHostDirectory(directory, cwd.value_or("/"));
  }
  auto& state = DriveMap();
  std::lock_guard lock(state.mutex);
  // The environment is applied first, so its later lazy read cannot overwrite this entry.
  ReadEnvironmentLocked(state, cwd.value_or("/"));
  state.roots[static_cast<std::size_t>(index)] = std::move(root);
  return true;
}

bool ParseDriveOption(std::string_view option) {
  // "C=" passes with an empty directory and so unmaps C, while "C" alone is malformed.
  if (option.size() < 2 || option[1] != '=' || DriveIndex(option[0]) < 0) return false;
  return MapDrive(option[0], option.substr(2));
}

void ClearDriveMap() {
  auto& state = DriveMap();
  std::lock_guard lock(state.mutex);
  state.environmentRead = true;
  for (auto& root : state.roots) root.clear();
}

void ReloadDriveMap() {
  auto& state = DriveMap();
  std::lock_guard lock(state.mutex);
  state.environmentRead = false;
  for (auto& root : state.roots) root.clear();
}

std::optional<std::string> DriveRoot(char letter) { return LookUpRoot(letter); }

// Calls LookUpRoot for each of the 26 letters. With C=/srv and D=/srv/d, "/srv/d/x" gives D; among
// roots of equal length the earlier letter stays.
char DriveOfHostPath(std::string_view hostPath) {
  char best = 0;
  std::size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto root = LookUpRoot(letter);
    if (!root || !IsUnderRoot(hostPath, *root)) continue;
    if (best == 0 || root->size() > bestLength) {
      best = letter;
      bestLength = root->size();
    }
  }
  return best;
}

bool HasDrivePrefix(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && DriveIndex(name[0]) >= 0;
}

namespace {

// The directory file access is confined to (ConfineFileAccess); empty when it is not.
std::string& ConfinedRoot() {
  // Not guarded by a lock; this relies on ConfineFileAccess being called before other threads use
  // the path layer.
  static std::string root;
  return root;
}

// `host` unless access is confined and it lies outside the confining directory.
std::string Confined(std::string host) {
  const std::string& root = ConfinedRoot();
  if (root.empty() || host.empty()) return host;
  std::vector<std::string> parts;
  // A relative host path is judged against the current directory; AppendResolved resolves ".." by
  // text with floor 0, and symbolic links are not followed.
  if (!IsSeparator(host.front())) {
    const auto cwd = HostCurrentDirectory();
    // When the current directory is unknown, the name is refused instead of being let through.
    if (!cwd) return {};
    parts = SplitComponents(*cwd);
  }
  AppendResolved(parts, host, 0);
  return IsUnderRoot(JoinAbsolute(parts), root) ? host : std::string();
}

std::string UnconfinedHostPath(std::string_view name);

}  // namespace

bool ConfineFileAccess(std::string_view directory) {
  if (directory.empty()) {
    ConfinedRoot().clear();
    return true;
  }
  const std::string text(directory);
  // realpath gives the physical form, matching the physical current directory that Confined
  // compares against.
  std::unique_ptr<char, void (*)(void*)> real(::realpath(text.c_str(), nullptr), std::free);
  if (!real) return false;
  ConfinedRoot() = real.get();
  return true;
}

std::string HostPath(std::string_view name) { return Confined(UnconfinedHostPath(name)); }

namespace {

std::string UnconfinedHostPath(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return {};
  std::string start;
  std::vector<std::string> parts;
  bool trailing = false;
  if (HasDrivePrefix(name)) {
    const auto cwd = HostCurrentDirectory();
    if (!cwd) return {};
    auto absolute = ResolveAbsolute(name, *cwd);
    if (!absolute) return {};
    parts = std::move(absolute->parts);
    trailing = absolute->trailingSeparator;
    start.assign(1, '/');
  } else {
    // Names without a drive keep their form: relative stays relative and ".." is left to the
    // system, which knows where symbolic links lead.
    if (!name.empty() && IsSeparator(name.front())) start.assign(1, '/');
    parts = SplitComponents(name);
    // The trailing flag needs at least one component, so "/" does not gain a second separator.
    trailing = !name.empty() && IsSeparator(name.back()) && !parts.empty();
  }
  // Case matching starts at "/" for absolute names and at "" (the current directory) for relative
  // ones.
  ResolveCase(start, parts);
  std::string host = start;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) host += '/';
    host += parts[i];
  }
  if (trailing && host != "/") host += '/';
  // Checked after case resolution, because real spellings may change the text.
  if (host.size() >= kHostPathLimit) return {};
  return host;
}

}  // namespace

std::string HostPath(std::string_view name, NameLookup lookup) {
  // Literal names skip drive and case handling, but confinement still applies to them.
  if (lookup == NameLookup::Legacy) return HostPath(name);
  if (name.empty() || name.find('\0') != std::string_view::npos || name.size() >= kHostPathLimit) return {};
  return Confined(std::string(name));
}

std::optional<std::string> FullPath(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const auto cwd = HostCurrentDirectory();
  if (!cwd) return std::nullopt;
  auto absolute = ResolveAbsolute(name, *cwd);
  if (!absolute) return std::nullopt;
  // Case is matched from the root because the drive and current directory have already made the
  // parts absolute.
  ResolveCase("/", absolute->parts);
  std::string full = ToUserSpelling(JoinAbsolute(absolute->parts));
  // JoinAbsolute and ToUserSpelling never return an empty text, so back() is always valid here.
  if (absolute->trailingSeparator && full.back() != '/') full += '/';
  // Results up to 255 bytes fit a 256-byte buffer with the terminator; longer ones are reported as
  // failure.
  if (full.size() >= kPathBufferSize) return std::nullopt;
  return full;
}

std::optional<std::string> CurrentDirectory() {
  const auto cwd = HostCurrentDirectory();
  if (!cwd) return std::nullopt;
  return ToUserSpelling(*cwd);
}

}  // namespace platform
