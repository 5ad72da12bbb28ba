// Read-only user settings from the INI file and the environment.
#include "platform/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/blanks.h"

// The process environment, which EnvironmentOverride walks to find names that differ only in case.
extern char** environ;

namespace platform {

namespace {

// A settings file is a few lines; anything far larger is not one and is not read whole.
constexpr std::size_t kMaxSettingsFileSize = 1u << 20;

// Only ASCII capitals fold, so bytes of 8-bit or UTF-8 letters must match exactly.
constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Reads at most kMaxSettingsFileSize bytes; gcount trims the buffer to what was actually read. A
// missing path or an unopenable file means no file, not an empty one.
std::optional<std::string> ReadSettingsFile() {
  const std::string path = SettingsFilePath();
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  text.resize(kMaxSettingsFileSize);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// An exact getenv match wins. Otherwise, among case variants such as "Quarn_Setting_A_B" and
// "quarn_setting_a_b", the lower by byte order wins: here the first, since 'Q' sorts before 'q'.
std::optional<std::string> EnvironmentOverride(std::string_view section, std::string_view key) {
  const std::string wanted = SettingEnvironmentName(section, key);
  if (const char* exact = std::getenv(wanted.c_str())) return std::string(exact);
  // Names differing only in case: the first in byte order, whatever the environment's order.
  std::optional<std::string> bestName;
  std::optional<std::string> bestValue;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = text.substr(0, equals);
    if (!EqualFolded(name, wanted)) continue;
    if (!bestName || name < *bestName) {
      bestName = std::string(name);
      bestValue = std::string(text.substr(equals + 1));
    }
  }
  return bestValue;
}

}  // namespace

// XDG_CONFIG_HOME counts only when it is an absolute path; otherwise a non-empty HOME is used. The
// empty result means there is no settings file.
std::string SettingsFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/quarn/settings.ini";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/quarn/settings.ini";
  return {};
}

// Letters are upper-cased, digits kept, and every other byte becomes '_'. For example, section
// "video" with key "full-screen" gives QUARN_SETTING_VIDEO_FULL_SCREEN.
std::string SettingEnvironmentName(std::string_view section, std::string_view key) {
  std::string name = "QUARN_SETTING_";
  const auto append = [&name](std::string_view part) {
    for (char c : part) {
      if (c >= 'a' && c <= 'z') {
        name += static_cast<char>(c - 32);
      } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        name += c;
      } else {
        name += '_';
      }
    }
  };
  append(section);
  name += '_';
  append(key);
  return name;
}

std::optional<std::string> FindSetting(std::string_view iniText, std::string_view section,
                                       std::string_view key) {
  // A leading UTF-8 byte order mark is dropped so it cannot spoil the first line.
  if (iniText.substr(0, 3) == "\xEF\xBB\xBF") iniText.remove_prefix(3);
  bool inSection = false;
  while (!iniText.empty()) {
    const std::size_t end = std::min(iniText.find('\n'), iniText.size());
    const std::string_view line = TrimListBlanks(iniText.substr(0, end));
    iniText.remove_prefix(std::min(end + 1, iniText.size()));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A header without ']' leaves every section until the next header. Section and key names
      // compare trimmed and case-folded.
      inSection = close != std::string_view::npos &&
                  EqualFolded(TrimListBlanks(line.substr(1, close - 1)), TrimListBlanks(section));
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualFolded(TrimListBlanks(line.substr(0, equals)), TrimListBlanks(key))) continue;
    std::string_view value = TrimListBlanks(line.substr(equals + 1));
    // One pair of surrounding quotes is removed, so "" gives an empty value. The first matching
    // key in any matching section is returned, even when the section appears more than once.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<int32_t> ParseSettingInt(std::string_view value) {
  value = TrimListBlanks(value);
  bool negative = false;
  if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  unsigned base = 10;
  // "0x" needs at least one digit after it; "0x" alone is read as decimal and fails at the 'x'.
  if (value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    base = 16;
    value.remove_prefix(2);
  }
  if (value.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : value) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && FoldAscii(c) >= 'a' && FoldAscii(c) <= 'f') {
      digit = static_cast<unsigned>(FoldAscii(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    // Allowing a magnitude up to 2^31 lets "-2147483648" parse. "2147483648" passes this check and
    // is rejected by the range check below.
    if (magnitude > (std::int64_t{1} << 31)) return std::nullopt;
  }
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(result);
}

// The environment takes precedence over the file. The file is read again on every call.
std::optional<std::string> ReadSetting(std::string_view section, std::string_view key) {
  if (auto value = EnvironmentOverride(section, key)) return value;
  const auto text = ReadSettingsFile();
  if (!text) return std::nullopt;
  return FindSetting(*text, section, key);
}

int32_t GetSettingInt(std::string_view section, std::string_view key, int32_t fallback) {
  const auto value = ReadSetting(section, key);
  if (!value) return fallback;
  // A value that does not parse falls back exactly like a missing one.
  return ParseSettingInt(*value).value_or(fallback);
}

std::string GetSettingString(std::string_view section, std::string_view key,
                             std::string_view fallback) {
  // A value that is present but empty stays empty; only a missing value gives the fallback.
  auto value = ReadSetting(section, key);
  return value ? std::move(*value) : std::string(fallback);
}

}  // namespace platform
