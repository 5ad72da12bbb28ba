#pragma once
// Facts about the machine the program runs on: the kernel's version (uname), the memory that
// is free (sysinfo) and the program's own file.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct SystemVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
};

// The first two numbers of the kernel release ("6.1.0-13-amd64" gives 6 and 1); 0 where the
// release has none.
SystemVersion GetSystemVersion();

// Bytes of physical memory free for use (free memory and buffers), or nothing.
std::optional<uint64_t> AvailableMemory();

// The absolute host path of the running program's file, or nothing.
std::optional<std::string> ExecutablePath();

}  // namespace platform
