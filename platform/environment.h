#pragma once
// The process environment, for scripts that read and set variables for the programs they start.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of the variable `name`, or nothing when it is not set.
std::optional<std::string> GetEnvironment(std::string_view name);

// Sets `name` to `value`; an empty value removes the variable. False for a name the system
// refuses (empty, or holding '=' or a NUL) or a value holding a NUL.
bool SetEnvironment(std::string_view name, std::string_view value);

}  // namespace platform
