// Drive facts: the kind of storage a path lies on (from the mount table and the block device's
// removable flag) and its size and free space (statvfs).
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/path.h"

namespace platform {

namespace {

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

// The physical absolute path of the nearest existing ancestor of `host` (the path itself when
// it exists), so a file about to be created is judged by the drive it would land on.
std::string ExistingAncestor(std::string host) {
  if (host.empty() || host.front() != '/') {
    std::array<char, 4096> cwd{};
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return {};
    host = std::string(cwd.data()) + "/" + host;
  }
  for (;;) {
    std::string real = RealPath(host);
    if (!real.empty()) return real;
    const std::size_t slash = host.find_last_of('/');
    if (slash == std::string::npos || host == "/") return {};
    host = slash == 0 ? "/" : host.substr(0, slash);
  }
}

// Mount table fields escape blanks and backslashes as octal (\040).
std::string DecodeMountField(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

bool LiesUnder(const std::string& path, const std::string& mountPoint) {
  if (mountPoint == "/") return true;
  return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

bool ReadFlag(const std::string& file) {
  std::ifstream in(file);
  int value = 0;
  return in && (in >> value) && value == 1;
}

// A partition has no removable flag of its own; its disk, one level up in sysfs, has it.
bool IsRemovableDevice(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return false;
  std::string real = RealPath(device);
  if (real.empty()) real = device;
  const std::string name = real.substr(real.find_last_of('/') + 1);
  if (name.empty()) return false;
  const std::string base = "/sys/class/block/" + name;
  return ReadFlag(base + "/removable") || ReadFlag(base + "/../removable");
}

}  // namespace

DriveType ClassifyMount(std::string_view type, bool removableDevice) {
  static constexpr std::string_view kCdRom[] = {"iso9660", "udf"};
  static constexpr std::string_view kRemote[] = {
      "nfs",  "nfs4", "cifs",      "smb3",   "smbfs",       "ncpfs",      "afs",
      "ceph", "9p",   "glusterfs", "lustre", "fuse.sshfs", "sshfs",      "davfs",
      "fuse.davfs2",  "fuse.rclone", "fuse.s3fs", "fuse.glusterfs"};
  static constexpr std::string_view kRam[] = {"tmpfs", "ramfs"};
  for (auto name : kCdRom) {
    if (type == name) return DriveType::CdRom;
  }
  for (auto name : kRemote) {
    if (type == name) return DriveType::Remote;
  }
  for (auto name : kRam) {
    if (type == name) return DriveType::RamDisk;
  }
  return removableDevice ? DriveType::Removable : DriveType::Fixed;
}

DriveType GetDriveType(std::string_view path) {
  if (HasDrivePrefix(path) && !DriveRoot(path[0])) return DriveType::NoRootDirectory;
  const std::string host = HostPath(path.empty() ? std::string_view(".") : path);
  if (host.empty()) return DriveType::NoRootDirectory;
  const std::string real = ExistingAncestor(host);
  if (real.empty()) return DriveType::Unknown;

  std::ifstream mounts("/proc/self/mounts");
  if (!mounts) return DriveType::Unknown;
  std::string line;
  std::string bestPoint;
  std::string bestDevice;
  std::string bestType;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device;
    std::string point;
    std::string type;
    if (!(fields >> device >> point >> type)) continue;
    point = DecodeMountField(point);
    // Later entries with the same mount point cover earlier ones.
    if (LiesUnder(real, point) && point.size() >= bestPoint.size()) {
      bestPoint = point;
      bestDevice = DecodeMountField(device);
      bestType = type;
    }
  }
  if (bestPoint.empty()) return DriveType::Unknown;
  return ClassifyMount(bestType, IsRemovableDevice(bestDevice));
}

std::optional<DiskSpace> GetDiskSpace(std::string_view path) {
  const std::string host = HostPath(path.empty() ? std::string_view(".") : path);
  struct statvfs info {};
  if (host.empty() || ::statvfs(host.c_str(), &info) != 0) return std::nullopt;
  DiskSpace space;
  space.blockSize = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  space.totalBlocks = info.f_blocks;
  space.availableBlocks = info.f_bavail;
  return space;
}

}  // namespace platform
