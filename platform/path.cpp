// Placeholder until the path layer lands: separators only.
#include "platform/path.h"

#include <algorithm>

namespace platform {

std::string HostPath(std::string_view name) {
  std::string host(name);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

}  // namespace platform
