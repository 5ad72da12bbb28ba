#pragma once
// Operating-system file calls for the buffered file layer and the playback library.
//
// Names go through the path layer (HostPath), so Windows-style names work; callers holding a
// name typed by a user pass NameLookup::Literal. Handles are plain
// descriptors; kNoFile marks "not open". Every call retries interrupted system calls.
//
// Sharing between opens is emulated with advisory whole-file locks, which every open of this
// layer honours (other programs may ignore them):
//   - OpenExistingFile takes a shared lock: it fails while an exclusive create holds the file,
//     and it lets other readers in.
//   - CreateFile(Exclusive) takes an exclusive lock: no other open of ours succeeds meanwhile.
//   - CreateFile(AllowReaders) takes a shared lock, so readers may open the file meanwhile.
// The lock is taken before the file is truncated, so a refused create never destroys data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/path.h"

namespace platform {

using FileHandle = int32_t;
inline constexpr FileHandle kNoFile = -1;

enum class FileAccess { Read, ReadWrite };
enum class CreateSharing { Exclusive, AllowReaders };

// Opens an existing file (directories are refused) for sequential reading.
FileHandle OpenExistingFile(std::string_view name, FileAccess access,
                            NameLookup lookup = NameLookup::Legacy);

// Creates the file, or empties an existing one, for reading and writing.
FileHandle CreateFile(std::string_view name, CreateSharing sharing,
                      NameLookup lookup = NameLookup::Legacy);

void CloseFile(FileHandle file);

// A second handle to the same open file (sharing its position), or kNoFile.
FileHandle DuplicateFile(FileHandle file);

// What makes two names the same file: the same device and file number, whatever the links,
// letter case or ".." that lead there.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t number = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(FileHandle file);
// Of the file a name reaches (symbolic links followed); nothing when it does not exist.
std::optional<FileIdentity> IdentityOf(std::string_view name, NameLookup lookup);

// Transfers at the file pointer, which they advance. Both keep going after partial transfers;
// the result is short only at the end of the file (reading) or on an error.
size_t ReadFile(FileHandle file, void* destination, size_t count);
size_t WriteFile(FileHandle file, const void* source, size_t count);

// Transfers at an explicit offset, leaving the file pointer alone (on files that cannot seek,
// such as pipes and devices, they fall back to the file pointer). Offsets beyond the largest
// the system supports transfer nothing.
size_t ReadFileAt(FileHandle file, void* destination, size_t count, uint64_t offset);
size_t WriteFileAt(FileHandle file, const void* source, size_t count, uint64_t offset);

// Moves the file pointer; false when the system refuses (the pointer then stays where it was).
bool SeekFile(FileHandle file, uint64_t offset);
std::optional<uint64_t> TellFile(FileHandle file);
std::optional<uint64_t> FileSize(FileHandle file);
// False for pipes, devices and sockets, whose size says nothing about their content.
bool IsRegularFile(FileHandle file);

// Asks the system to write its caches of the file to the disc.
bool SyncFile(FileHandle file);

// Last-write time as a Windows file time (100 ns units since 1601-01-01 UTC).
std::optional<uint64_t> GetFileWriteTime(FileHandle file);
// Sets the access and last-write times (the system keeps no settable creation time).
bool SetFileTimes(FileHandle file, uint64_t fileTime);

// Conversions between Windows file times and Unix time (seconds and nanoseconds since 1970).
// Times before 1601 become file time 0.
struct UnixTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;  // 0-999999999
};
uint64_t FileTimeFromUnix(UnixTime time);
UnixTime UnixFromFileTime(uint64_t fileTime);

enum class FileOpResult { Done, Missing, Failed };

// Removes a file (not a directory).
FileOpResult EraseFile(std::string_view name, NameLookup lookup = NameLookup::Legacy);
// Renames or moves a file. An existing file of the new name is never replaced: that fails.
FileOpResult RenameFile(std::string_view existingName, std::string_view newName);

}  // namespace platform
