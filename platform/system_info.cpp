/*
 * Reads three facts about the host from Linux. The kernel version is parsed from the release
 * string of uname, free physical memory comes from sysinfo, and the program's path from the
 * /proc/self/exe link. Each function stands alone and keeps no state; on failure the version stays
 * zero and the others give nothing.
 */
#include "platform/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>

namespace platform {

namespace {

// Reads a decimal number at `at`, moving past it; 0 when there is none.
uint32_t ReadNumber(const char*& at) {
  uint32_t value = 0;
  while (*at >= '0' && *at <= '9') {
    value = value * 10 + static_cast<uint32_t>(*at - '0');
    ++at;
  }
  return value;
}

}  // namespace

SystemVersion GetSystemVersion() {
  struct utsname names {};
  SystemVersion version;
  if (::uname(&names) != 0) return version;
  const char* at = names.release;
  version.major = ReadNumber(at);
  if (*at == '.') {
    ++at;
    version.minor = ReadNumber(at);
  }
  return version;
}

std::optional<uint64_t> AvailableMemory() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return std::nullopt;
  // sysinfo counts memory in units of mem_unit bytes; a unit of zero is taken as 1.
  const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
  return (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
}

std::optional<std::string> ExecutablePath() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return std::nullopt;
  return std::string(path.data(), static_cast<size_t>(length));
}

}  // namespace platform
