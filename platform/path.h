#pragma once
// The path layer: every file access of scripts and of the library goes through it, so content
// written for Windows runs unchanged. Both '\' and '/' separate components, drive letters are
// looked up in the drive map, and a component that does not exist as written is matched
// case-insensitively.
//
// Two spellings of a path appear here:
// - the host path, what the POSIX calls get (HostPath);
// - the user path, what is shown to scripts and callers (FullPath, CurrentDirectory): an
//   absolute path written with '/' that starts with "X:" when it lies under the root of the
//   mapped drive X ("C:/games/intro.qrn" for C=/srv/c), else a plain host path. Both spellings
//   are accepted as input everywhere.
//
// Drive letters: "X:" names the directory the drive map gives for X. The map is read from the
// environment variable QUARN_DRIVES ("C=/srv/c;D=/mnt/cd", ';' between entries) on first use;
// programs add entries from their command line (`--drive X=DIR`, ParseDriveOption) afterwards,
// which replace the environment's entry for the same letter. An unmapped drive letter names a
// drive that is not there, as on a machine without that drive: HostPath gives an empty text, so
// every open, create or directory change fails instead of touching some unrelated directory.
// "X:name" (no separator after the colon) is relative to the current directory when that lies
// under X's root, else to the root. In a name written with a drive letter ".." never climbs
// above that drive's root, so drive content cannot reach outside its directory by text alone.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Room of the callers' path buffers: results must be shorter than this to be reported.
inline constexpr std::size_t kPathBufferSize = 256;

// How a name reaches the file system. Legacy content (scripts, list files, names a script or a
// list builds) was written for Windows and is looked up as described above. Names a user types
// on a command line are host paths and are taken literally: a backslash is a character, "C:" is
// not a drive, and letter case is never folded.
enum class NameLookup { Legacy, Literal };

// ---- Drive map ---------------------------------------------------------------------------

// Maps drive `letter` (either case) to `directory`, which is made absolute against the current
// directory. An empty directory removes the entry. False for a letter outside A-Z.
bool MapDrive(char letter, std::string_view directory);

// Applies a command-line entry "X=DIR" (an empty DIR removes X). False when malformed.
bool ParseDriveOption(std::string_view option);

// Removes every entry, including those read from the environment (tests start clean this way).
void ClearDriveMap();

// Forgets every entry and reads QUARN_DRIVES again on the next look-up.
void ReloadDriveMap();

// The host directory of a mapped drive, or nothing.
std::optional<std::string> DriveRoot(char letter);

// The drive letter (upper case) whose root contains the absolute host path; with nested roots
// the longest wins. 0 when none does.
char DriveOfHostPath(std::string_view hostPath);

// ---- Path text -----------------------------------------------------------------------------

inline constexpr bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// True when `name` starts with a drive letter and a colon.
bool HasDrivePrefix(std::string_view name);

// The host path to use for `name`. Components that exist (in any letter case) are replaced by
// their real spelling; the rest stay as written, so the result also serves to create files.
// A name without a drive letter keeps its form (relative stays relative, ".." is left to the
// system); a name with one becomes absolute under the drive's root.
// When several entries differ from the written name only in case, the exact spelling wins,
// else the first in byte order. Empty when the name cannot denote a host path: an unmapped
// drive letter, an embedded NUL, or a result longer than the system's path limit.
std::string HostPath(std::string_view name);
// The same for either kind of name: a literal name is its own host path (empty when it holds a
// NUL, is empty or is longer than the system's path limit).
std::string HostPath(std::string_view name, NameLookup lookup);

// Confines every name to `directory` (fuzzing runs random scripts that name random files):
// afterwards HostPath gives an empty text, which no call can use, for every name whose absolute
// form lies outside it, judged by its text. An empty directory lifts the confinement. False
// when the directory does not exist. Call before other threads use the path layer.
bool ConfineFileAccess(std::string_view directory);

// The full path of `name` in user spelling, like a C library _fullpath: the current directory
// (or drive root) applied, "." and ".." resolved by the text alone (the file need not exist),
// existing components in their real letter case, and a trailing separator kept. An empty name
// gives the current directory. Fails (nothing) for an unmapped drive and for results that would
// not fit kPathBufferSize bytes with their terminator.
std::optional<std::string> FullPath(std::string_view name);

// ---- Current directory and directories --------------------------------------------------

// The current directory in user spelling (no length limit; callers cut to their buffers).
std::optional<std::string> CurrentDirectory();
bool ChangeDirectory(std::string_view name);
bool MakeDirectory(std::string_view name);
bool RemoveDirectory(std::string_view name);

// True when `name` is a directory the process could make current (exists and is searchable),
// without changing the current directory: other threads keep their relative paths.
bool CanEnterDirectory(std::string_view name);

// ---- File kinds ----------------------------------------------------------------------------

enum class FileKind { Missing, File, Directory, Other };

FileKind GetFileKind(std::string_view name);
inline bool FileExists(std::string_view name) { return GetFileKind(name) != FileKind::Missing; }
inline bool IsDirectoryPath(std::string_view name) {
  return GetFileKind(name) == FileKind::Directory;
}
// Size in bytes of a file (not a directory), or nothing.
std::optional<std::uint64_t> FileSize(std::string_view name);

// ---- Wildcards and directory enumeration ---------------------------------------------------

// DOS wildcard match, ASCII letters compared without case: '*' any run of characters, '?' any
// one character. A name without a dot also matches as if it ended in one, so "*.*" matches
// every name and "*." matches exactly the names without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view text);

// DOS attribute bits, as file-find results report them.
inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeHidden = 0x02;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeArchive = 0x20;

struct DirectoryEntry {
  std::string name;  // as stored in the directory
  bool isDirectory = false;
  std::uint64_t size = 0;  // 0 for directories
  std::time_t writeTime = 0;
  std::uint32_t attributes = 0;  // kAttribute* bits
};

// Lists the entries of a directory matching the last component of `pattern` ("dir/*.txt";
// "*.txt" searches the current directory; the directory part goes through HostPath). The
// entries come sorted (ASCII case folded, then byte order) so runs are repeatable; "." and ".."
// come first when they match, except in a root, as a DOS search returns them. Nothing when the
// directory cannot be read.
std::optional<std::vector<DirectoryEntry>> FindFiles(std::string_view pattern);

// Sets or clears the read-only state of a file or directory: clearing gives the owner write
// permission back, setting takes every write permission away. False when the name cannot be reached or
// changed.
bool SetReadOnly(std::string_view name, bool readOnly);

// ---- Drives ----------------------------------------------------------------------------------

enum class DriveType { Unknown, NoRootDirectory, Removable, Fixed, Remote, CdRom, RamDisk };

// The kind of storage that holds `path` (in user or host spelling, need not exist), from the
// file-system type of the mount it lies on and the removable flag of its block device.
// NoRootDirectory for an unmapped drive letter.
DriveType GetDriveType(std::string_view path);

// Classification used by GetDriveType, exposed for tests: file-system type and whether the
// backing block device is removable.
DriveType ClassifyMount(std::string_view fileSystemType, bool removableDevice);

struct DiskSpace {
  std::uint64_t blockSize = 0;        // bytes per allocation unit
  std::uint64_t totalBlocks = 0;
  std::uint64_t availableBlocks = 0;  // free for this user
  std::uint64_t TotalBytes() const { return blockSize * totalBlocks; }
  std::uint64_t AvailableBytes() const { return blockSize * availableBlocks; }
};

// Size and free space of the file system holding `path` (statvfs); nothing on failure.
std::optional<DiskSpace> GetDiskSpace(std::string_view path);

}  // namespace platform
