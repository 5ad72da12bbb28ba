// Temporary files beside an output, and outputs that replace the earlier file only when complete.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// Room left for the suffix in a name of at most 255 bytes.
constexpr size_t kMaxStem = 200;
constexpr int kNameAttempts = 100;

std::string FolderOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

// Six letters that differ between processes, calls and attempts.
std::string UniqueSuffix() {
  static std::atomic<uint64_t> counter{0};
  uint64_t mix = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                 static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 (counter.fetch_add(1) + 1) * 0xBF58476D1CE4E5B9ull;
  mix ^= mix >> 31;
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += "abcdefghijklmnopqrstuvwxyz0123456789"[mix % 36];
    mix /= 36;
  }
  return suffix;
}

}  // namespace

bool TemporaryFile::Create(std::string_view neighbour, NameLookup lookup) {
  Remove();
  const std::string host = HostPath(neighbour, lookup);
  if (host.empty() || host.back() == '/') return false;
  const std::string folder = FolderOf(host);
  const std::string stem = host.substr(folder.size(), kMaxStem);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Hidden, and ending in '~' like other work files, so a left-over one is easy to tell.
    std::string name = folder + "." + stem + "." + UniqueSuffix() + "~";
    int fd;
    do {
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      handle_ = fd;
      name_ = std::move(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TemporaryFile::CloseHandle() {
  // Some file systems report a failed write only when the file is closed.
  const bool closed = handle_ == kNoFile || ::close(handle_) == 0;
  handle_ = kNoFile;
  return closed;
}

void TemporaryFile::Remove() {
  CloseHandle();
  if (!name_.empty()) ::unlink(name_.c_str());
  name_.clear();
}

void TemporaryFile::Forget() {
  CloseHandle();
  name_.clear();
}

bool OutputFile::Begin(std::string_view name, NameLookup lookup) {
  Abandon();
  std::string host = HostPath(name, lookup);
  if (host.empty()) return false;
  struct stat info {};
  const bool exists = ::stat(host.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return false;
  if (exists && !S_ISREG(info.st_mode)) {
    int fd;
    do {
      fd = ::open(host.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    direct_ = fd < 0 ? kNoFile : fd;
    return direct_ != kNoFile;
  }
  struct stat link {};
  if (exists && ::lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(host.c_str(), nullptr), std::free);
    if (real) host = real.get();
  }
  if (!temporary_.Create(host, NameLookup::Literal)) return false;
  // A replaced output keeps its permissions.
  if (exists) (void)::fchmod(temporary_.Handle(), info.st_mode & 07777);
  target_ = std::move(host);
  return true;
}

bool OutputFile::Commit(Durability durability) {
  if (direct_ != kNoFile) {
    const bool closed = ::close(direct_) == 0;
    direct_ = kNoFile;
    return closed;
  }
  if (temporary_.Handle() == kNoFile || target_.empty()) return false;
  bool ok = durability == Durability::Unsynced || ::fdatasync(temporary_.Handle()) == 0;
  ok = temporary_.CloseHandle() && ok;
  ok = ok && ::rename(temporary_.Name().c_str(), target_.c_str()) == 0;
  if (!ok) {
    Abandon();
    return false;
  }
  temporary_.Forget();
  target_.clear();
  return true;
}

void OutputFile::Abandon() {
  if (direct_ != kNoFile) {
    CloseFile(direct_);
    direct_ = kNoFile;
  }
  temporary_.Remove();
  target_.clear();
}

}  // namespace platform
