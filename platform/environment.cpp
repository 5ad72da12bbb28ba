/*
 * Reads and changes the process environment through getenv, setenv and unsetenv. Names and values
 * that the C string interface cannot carry are refused rather than passed on.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

namespace {

bool HoldsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::optional<std::string> GetEnvironment(std::string_view name) {
  // A NUL inside the name would cut the C string short and look up a different variable.
  if (name.empty() || HoldsNul(name)) return std::nullopt;
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool SetEnvironment(std::string_view name, std::string_view value) {
  // An '=' in the name would split the stored entry at the wrong place.
  if (name.empty() || HoldsNul(name) || HoldsNul(value) || name.find('=') != std::string_view::npos) {
    return false;
  }
  const std::string key(name);
  if (value.empty()) return ::unsetenv(key.c_str()) == 0;
  const std::string text(value);
  return ::setenv(key.c_str(), text.c_str(), 1) == 0;
}

}  // namespace platform
