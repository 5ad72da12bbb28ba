#pragma once
// User settings, read-only: the INI file $XDG_CONFIG_HOME/quarn/settings.ini (when
// XDG_CONFIG_HOME is unset or not absolute: ~/.config/quarn/settings.ini) with "[Section]"
// headers and "key=value" lines. Section and key names compare without ASCII case; lines
// starting with ';' or '#' are comments; the first occurrence of a key in a section wins; a
// value wrapped in double quotes loses them. The file is read at every look-up, so edits take
// effect without a restart.
//
// An environment variable overrides a key: QUARN_SETTING_<section>_<key>, where every character
// of the section and key that is not an ASCII letter or digit is written as '_' and the name
// compares without case: "Quarn"/"Debug" is QUARN_SETTING_Quarn_Debug (or ..._QUARN_DEBUG),
// "Mox Video Tools"/"JPEGLevel" is QUARN_SETTING_Mox_Video_Tools_JPEGLevel.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The settings file to read; empty when neither XDG_CONFIG_HOME nor HOME is usable.
std::string SettingsFilePath();

// The override variable's name for a section and key, in upper case.
std::string SettingEnvironmentName(std::string_view section, std::string_view key);

// The value of `key` in `section` of INI text, or nothing.
std::optional<std::string> FindSetting(std::string_view iniText, std::string_view section,
                                       std::string_view key);

// A setting value read as a signed 32-bit integer: optional sign, then decimal digits or "0x"
// and hexadecimal digits, blanks around allowed. Nothing for any other text or out of range.
std::optional<int32_t> ParseSettingInt(std::string_view value);

// The override, else the file's value, else nothing.
std::optional<std::string> ReadSetting(std::string_view section, std::string_view key);

// The setting as an integer; `fallback` when it is missing or not a number.
int32_t GetSettingInt(std::string_view section, std::string_view key, int32_t fallback);
std::string GetSettingString(std::string_view section, std::string_view key,
                             std::string_view fallback);

}  // namespace platform
