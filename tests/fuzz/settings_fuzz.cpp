// The settings file reader on arbitrary text: "section\nkey\n" followed by the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/settings.h"

// Splits the input at its first two newlines into section, key and file text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  // Without a first newline there is no section, so the input is skipped.
  if (first == std::string_view::npos) return 0;
  const std::string_view section = input.substr(0, first);
  input.remove_prefix(first + 1);
  const std::size_t second = input.find('\n');
  if (second == std::string_view::npos) return 0;
  const std::string_view key = input.substr(0, second);
  input.remove_prefix(second + 1);
  // The found value is parsed, and the whole file text is parsed too so the number parser also
  // sees raw text.
  if (const auto value = platform::FindSetting(input, section, key)) {
    (void)platform::ParseSettingInt(*value);
  }
  (void)platform::ParseSettingInt(input);
  (void)platform::SettingEnvironmentName(section, key);
  return 0;
}
