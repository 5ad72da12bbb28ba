#pragma once
// The path layer: every file access of scripts and of the library goes through it, so content
// written for Windows runs unchanged. Both '\' and '/' separate components, drive letters are
// looked up in the drive map, and a component that does not exist as written is matched
// case-insensitively.

#include <string>
#include <string_view>

namespace platform {

// The host path to use for `name`. Components that exist (in any letter case) are replaced by
// their real spelling; the rest stay as written, so the result also serves to create files.
std::string HostPath(std::string_view name);

}  // namespace platform
