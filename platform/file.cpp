// POSIX file calls behind platform/file.h.
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path.h"
#include "platform/stop_signal.h"

namespace platform {

namespace {

// Larger single transfers are split: the system moves at most about 2 GB per call anyway.
constexpr size_t kMaxChunk = size_t{1} << 30;
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// Seconds from 1601-01-01 to 1970-01-01, and file-time ticks per second.
constexpr int64_t kEpochDifference = 11644473600;
constexpr uint64_t kTicksPerSecond = 10000000;

// A call interrupted by a signal is made again, unless the signal asked the program to stop:
// then a read waiting on a pipe gives up instead of holding the stop back.
template <typename Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR || StopRequested()) return result;
  }
}

int OpenDescriptor(const std::string& host, int flags) {
  return RetryInterrupted([&] { return ::open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666); });
}

bool Lock(int fd, int operation) {
  return RetryInterrupted([&] { return ::flock(fd, operation | LOCK_NB); }) == 0;
}

void AdviseSequential(int fd) { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

bool Exists(const std::string& host) {
  struct stat info {};
  return ::lstat(host.c_str(), &info) == 0;
}

}  // namespace

FileHandle OpenExistingFile(std::string_view name, FileAccess access, NameLookup lookup) {
  const std::string host = HostPath(name, lookup);
  // Non-blocking only while opening: a named pipe without a writer would otherwise hold the
  // open until one appears. Transfers block as usual afterwards.
  const int fd =
      OpenDescriptor(host, (access == FileAccess::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK);
  if (fd < 0) return kNoFile;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kNoFile;
  }
  struct stat info {};
  // A directory opens for reading here but is not a file to read.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || !Lock(fd, LOCK_SH)) {
    ::close(fd);
    return kNoFile;
  }
  AdviseSequential(fd);
  return fd;
}

FileHandle CreateFile(std::string_view name, CreateSharing sharing, NameLookup lookup) {
  const std::string host = HostPath(name, lookup);
  // No O_TRUNC: the file is emptied only once the lock shows nobody else holds it.
  const int fd = OpenDescriptor(host, O_RDWR | O_CREAT);
  if (fd < 0) return kNoFile;
  const int lock = sharing == CreateSharing::Exclusive ? LOCK_EX : LOCK_SH;
  if (!Lock(fd, lock) || RetryInterrupted([&] { return ::ftruncate(fd, 0); }) != 0) {
    ::close(fd);
    return kNoFile;
  }
  AdviseSequential(fd);
  return fd;
}

void CloseFile(FileHandle file) {
  // Retrying close after EINTR could close a descriptor another thread just received.
  if (file >= 0) ::close(file);
}

FileHandle DuplicateFile(FileHandle file) {
  if (file < 0) return kNoFile;
  const int copy = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
  return copy < 0 ? kNoFile : copy;
}

std::optional<FileIdentity> IdentityOf(FileHandle file) {
  struct stat info {};
  if (file < 0 || ::fstat(file, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> IdentityOf(std::string_view name, NameLookup lookup) {
  const std::string host = HostPath(name, lookup);
  struct stat info {};
  if (host.empty() || ::stat(host.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

size_t ReadFile(FileHandle file, void* destination, size_t count) {
  auto* bytes = static_cast<unsigned char*>(destination);
  size_t done = 0;
  while (done < count) {
    const size_t chunk = std::min(count - done, kMaxChunk);
    const ssize_t got = RetryInterrupted([&] { return ::read(file, bytes + done, chunk); });
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t WriteFile(FileHandle file, const void* source, size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(source);
  size_t done = 0;
  while (done < count) {
    const size_t chunk = std::min(count - done, kMaxChunk);
    const ssize_t put = RetryInterrupted([&] { return ::write(file, bytes + done, chunk); });
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return done;
}

size_t ReadFileAt(FileHandle file, void* destination, size_t count, uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(destination);
  size_t done = 0;
  while (done < count && offset <= kMaxOffset - done) {
    const size_t chunk = std::min(count - done, kMaxChunk);
    const auto at = static_cast<off_t>(offset + done);
    const ssize_t got = RetryInterrupted([&] { return ::pread(file, bytes + done, chunk, at); });
    if (got < 0 && errno == ESPIPE && done == 0) return ReadFile(file, destination, count);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t WriteFileAt(FileHandle file, const void* source, size_t count, uint64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(source);
  size_t done = 0;
  while (done < count && offset <= kMaxOffset - done) {
    const size_t chunk = std::min(count - done, kMaxChunk);
    const auto at = static_cast<off_t>(offset + done);
    const ssize_t put = RetryInterrupted([&] { return ::pwrite(file, bytes + done, chunk, at); });
    if (put < 0 && errno == ESPIPE && done == 0) return WriteFile(file, source, count);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return done;
}

bool SeekFile(FileHandle file, uint64_t offset) {
  if (offset > kMaxOffset) return false;
  return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<uint64_t> TellFile(FileHandle file) {
  const off_t at = ::lseek(file, 0, SEEK_CUR);
  if (at < 0) return std::nullopt;
  return static_cast<uint64_t>(at);
}

std::optional<uint64_t> FileSize(FileHandle file) {
  struct stat info {};
  if (::fstat(file, &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

bool IsRegularFile(FileHandle file) {
  struct stat info {};
  return ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
}

bool SyncFile(FileHandle file) { return RetryInterrupted([&] { return ::fsync(file); }) == 0; }

uint64_t FileTimeFromUnix(UnixTime time) {
  if (time.seconds < -kEpochDifference) return 0;
  // Unsigned: the sum fits 64 bits even for the largest seconds value.
  const uint64_t seconds =
      static_cast<uint64_t>(time.seconds) + static_cast<uint64_t>(kEpochDifference);
  const auto ticks = static_cast<uint64_t>(time.nanoseconds) / 100;
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  if (seconds > (max - ticks) / kTicksPerSecond) return max;
  return seconds * kTicksPerSecond + ticks;
}

UnixTime UnixFromFileTime(uint64_t fileTime) {
  UnixTime time;
  time.seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kEpochDifference;
  time.nanoseconds = static_cast<int64_t>(fileTime % kTicksPerSecond) * 100;
  return time;
}

std::optional<uint64_t> GetFileWriteTime(FileHandle file) {
  struct stat info {};
  if (::fstat(file, &info) != 0) return std::nullopt;
  return FileTimeFromUnix({info.st_mtim.tv_sec, info.st_mtim.tv_nsec});
}

bool SetFileTimes(FileHandle file, uint64_t fileTime) {
  const UnixTime time = UnixFromFileTime(fileTime);
  struct timespec times[2] {};
  times[0].tv_sec = static_cast<time_t>(time.seconds);
  times[0].tv_nsec = static_cast<long>(time.nanoseconds);
  times[1] = times[0];
  return ::futimens(file, times) == 0;
}

FileOpResult EraseFile(std::string_view name, NameLookup lookup) {
  const std::string host = HostPath(name, lookup);
  if (::unlink(host.c_str()) == 0) return FileOpResult::Done;
  return (errno == ENOENT || errno == ENOTDIR) ? FileOpResult::Missing : FileOpResult::Failed;
}

FileOpResult RenameFile(std::string_view existingName, std::string_view newName) {
  const std::string from = HostPath(existingName);
  const std::string to = HostPath(newName);
  int result = -1;
#ifdef RENAME_NOREPLACE
  result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // The file system cannot refuse replacement itself: check first (not atomic, but the
    // best it offers).
    if (Exists(to)) {
      errno = EEXIST;
    } else {
      result = ::rename(from.c_str(), to.c_str());
    }
  }
#else
  if (Exists(to)) {
    errno = EEXIST;
  } else {
    result = ::rename(from.c_str(), to.c_str());
  }
#endif
  if (result == 0) return FileOpResult::Done;
  // A missing target directory also reports ENOENT; only a missing source counts as missing.
  if ((errno == ENOENT || errno == ENOTDIR) && !Exists(from)) return FileOpResult::Missing;
  return FileOpResult::Failed;
}

}  // namespace platform
