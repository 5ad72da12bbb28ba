/*
 * Checks the settings reader at four levels: key lookup in raw INI text, integer parsing of a
 * value, the environment variable name for a section and key, and reading the real file with
 * environment overrides on top. The file tests use a fixture that points XDG_CONFIG_HOME at a
 * scratch folder in SetUp. TearDown clears that variable and the override variables, because
 * setenv changes the whole process and would leak into later tests.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(Settings, FindsKeysInSections) {
  // The text mixes CRLF and LF line ends, leading bytes before the first comment, padded keys and
  // section names, both comment marks, a line with no '=', a quoted value, an empty value and a
  // later [quarn] section in another case. The cases below show that case, padding and quotes are
  // ignored, and that keys of the repeated section are still found.
  const std::string ini =
      "\xEF\xBB\xBF; comment\r\n"
      "top=outside\r\n"
      "[Quarn]\r\n"
      "  debug = 1 \r\n"
      "DEBUG=2\r\n"
      "# other comment\r\n"
      "no equals here\r\n"
      "[ Mox Video Tools ]\n"
      "JPEGLevel=\"85\"\n"
      "Empty=\n"
      "[quarn]\n"
      "Extra=yes";
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"Quarn", "Debug", "1"},  // first occurrence wins
      {"QUARN", "extra", "yes"},
      {"mox video tools", "jpeglevel", "85"},
      {"Mox Video Tools", "Empty", ""},
      {"Quarn", "top", std::nullopt},
      {"Missing", "Debug", std::nullopt},
      {"Quarn", "no equals here", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FindSetting(ini, c.section, c.key), c.value) << c.section << "/" << c.key;
  }
  // A section header with no closing bracket, or no text at all, gives no value rather than an
  // error.
  EXPECT_EQ(platform::FindSetting("[Quarn", "Quarn", "x"), std::nullopt);
  EXPECT_EQ(platform::FindSetting("", "Quarn", "x"), std::nullopt);
}

TEST(Settings, ParsesIntegers) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // Surrounding spaces, a sign and a 0x prefix are accepted. Anything outside int32 is rejected,
  // for example 2147483648, which is INT32_MAX + 1. Trailing letters and a bare "-" or "0x" are
  // rejected too.
  const Case cases[] = {
      {"1", 1},           {" -42 ", -42},         {"+7", 7},
      {"0x1F", 31},       {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", {}}, {"99999999999999999999", {}}, {"12abc", {}},
      {"", {}},           {"-", {}},              {"0x", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ParseSettingInt(c.text), c.value) << c.text;
}

TEST(Settings, EnvironmentNames) {
  // The name is QUARN_SETTING_ followed by the section and key in upper case, with spaces turned
  // into underscores.
  EXPECT_EQ(platform::SettingEnvironmentName("Quarn", "Debug"), "QUARN_SETTING_QUARN_DEBUG");
  EXPECT_EQ(platform::SettingEnvironmentName("Mox Video Tools", "JPEGLevel"),
            "QUARN_SETTING_MOX_VIDEO_TOOLS_JPEGLEVEL");
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "quarn");
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("QUARN_SETTING_Quarn_Debug");
    ::unsetenv("QUARN_SETTING_MOX_VIDEO_TOOLS_JPEGLEVEL");
  }
  void Write(const std::string& text) { std::ofstream(dir_ / "quarn" / "settings.ini") << text; }
  // folder_ must stay declared before dir_: members initialise in declaration order, so dir_ reads
  // the path of an already-built folder.
  quarn_test::TempFolder folder_{"settings"};
  const fs::path dir_ = folder_.Path();
};

TEST_F(SettingsFileTest, ReadsTheFileAndLetsTheEnvironmentOverride) {
  // The path is XDG_CONFIG_HOME joined with quarn/settings.ini.
  EXPECT_EQ(platform::SettingsFilePath(), (dir_ / "quarn" / "settings.ini").string());
  EXPECT_EQ(platform::GetSettingInt("Quarn", "Debug", 0), 0);  // no file yet
  Write("[Quarn]\nDebug=1\n[Mox Video Tools]\nJPEGLevel=high\nName=abc\n");
  EXPECT_EQ(platform::GetSettingInt("quarn", "debug", 0), 1);
  // "high" does not parse as an integer, so the default is returned even though the key exists.
  EXPECT_EQ(platform::GetSettingInt("Mox Video Tools", "JPEGLevel", 100), 100);  // not a number
  EXPECT_EQ(platform::GetSettingString("Mox Video Tools", "Name", "x"), "abc");
  EXPECT_EQ(platform::GetSettingString("Mox Video Tools", "None", "x"), "x");

  ::setenv("QUARN_SETTING_Quarn_Debug", "0", 1);  // the variable's case does not matter
  ::setenv("QUARN_SETTING_MOX_VIDEO_TOOLS_JPEGLEVEL", "75", 1);
  // The environment's 0 wins over the file's 1, although the variable was set with mixed case.
  EXPECT_EQ(platform::GetSettingInt("Quarn", "Debug", 5), 0);
  EXPECT_EQ(platform::GetSettingInt("Mox Video Tools", "JPEGLevel", 100), 75);
}

TEST_F(SettingsFileTest, FallsBackToHomeForARelativeConfigDirectory) {
  const char* home = std::getenv("HOME");
  // The value is copied because a later setenv may overwrite the text that getenv pointed to.
  const std::string savedHome = home != nullptr ? home : "";
  ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  ::setenv("HOME", "/home/someone", 1);
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME/.config.
  EXPECT_EQ(platform::SettingsFilePath(), "/home/someone/.config/quarn/settings.ini");
  ::unsetenv("HOME");
  // With HOME unset as well there is no path, and lookups fall back to their defaults.
  EXPECT_EQ(platform::SettingsFilePath(), "");
  EXPECT_EQ(platform::GetSettingInt("Quarn", "Debug", 3), 3);
  if (home != nullptr) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
