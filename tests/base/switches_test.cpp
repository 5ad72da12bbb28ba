/*
 * Table tests for the command-line switch parsers: each looks for '/' and a switch character in a
 * line buffer, takes its value if there is one, and deletes the switch and value from the line in
 * place, so each row's rest column is what the caller's line holds afterwards. Lines are built in
 * 256-byte buffers filled with '#', and the last test uses heap buffers sized exactly to their
 * text so a sanitizer build catches any read past the terminator.
 */
#include <gtest/gtest.h>
#include <moxutil.h>

#include <array>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/text.h"

namespace {

using Buffer = std::array<char, MOX_PATH_SIZE>;

// The text must be shorter than MOX_PATH_SIZE, because the terminator is written at index
// text.size().
Buffer Make(const std::string& text) {
  Buffer buffer{};
  buffer.fill('#');
  text.copy(buffer.data(), text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

struct FlagCase {
  char switchChar;
  const char* line;
  bool found;
  const char* rest;
};

// The rows show that the switch character must be followed by the end of the line or a character
// no higher than '/' (space, '!', another '/'); a letter or digit means a longer switch, and the
// search moves on to the next '/' ("/Px /P" removes the second). The \xE9 row shows that byte ends
// a switch as well.
TEST(GetSwitch, TableOfLines) {
  const FlagCase cases[] = {
      {'P', "in /P", true, "in "},
      {'P', "/Px", false, "/Px"},
      {'P', "/p out", true, " out"},
      {'P', "/Px /P", true, "/Px "},
      {'P', "/P/Q", true, "/Q"},
      {'P', "/P!", true, "!"},
      {'P', "/P0", false, "/P0"},  // "0" is above "/": not a flag end
      {'P', "/P\xE9", true, "\xE9"},
      {'P', "/", false, "/"},
      {'P', "", false, ""},
      {'(', "a/( b", true, "a b"},
      {':', "c:/: x", true, "c: x"},
      {'~', "/~", true, ""},
      // A "/" inside a file name is a candidate like any other.
      {'F', "dir/file /F", true, "dir/file "},
      {'F', "dir/f x", true, "dir x"},
      // Only the line side is upper-cased; and no character matches the terminator.
      {'p', "/p", false, "/p"},
      {'\0', "/", false, "/"},
  };
  for (const auto& c : cases) {
    Buffer line = Make(c.line);
    // The parser returns an int, so only zero against nonzero is compared.
    EXPECT_EQ(GetSwitch(line.data(), c.switchChar) != 0, c.found) << '"' << c.line << '"';
    EXPECT_STREQ(line.data(), c.rest) << '"' << c.line << '"';
  }
}

struct NumberCase {
  const char* line;
  int32_t value;
  const char* rest;
};

// The value is an optional '-' and at least one digit, taken to the first non-digit and removed
// with the switch; with no digits the default is returned and that switch stays in the line, while
// a later well-formed one is still taken. Example: 99999999999 minus 23 times 2^32 leaves
// 1215752191.
TEST(GetSwitchNum, TableOfLines) {
  constexpr int32_t kDefault = 7;
  const NumberCase cases[] = {
      {"in.avi /f15 out.qrn", 15, "in.avi  out.qrn"},
      {"in.avi /f out.qrn", kDefault, "in.avi /f out.qrn"},
      {"/F-3x", -3, "x"},
      {"/F-0", 0, ""},
      {"/F007", 7, ""},
      {"/F-x", kDefault, "/F-x"},
      {"/F--3", kDefault, "/F--3"},
      {"/F.5", kDefault, "/F.5"},
      {"/Fx /F12 /F13", 12, "/Fx  /F13"},
      {"/G1", kDefault, "/G1"},
      // Decimal modulo 2^32, then negated: the wrap is part of the contract.
      {"/F2147483647", std::numeric_limits<int32_t>::max(), ""},
      {"/F2147483648", std::numeric_limits<int32_t>::min(), ""},
      {"/F-2147483648", std::numeric_limits<int32_t>::min(), ""},
      {"/F4294967295", -1, ""},
      {"/F4294967296", 0, ""},
      {"/F99999999999", 1215752191, ""},
      {"/F-4294967297", -1, ""},
  };
  for (const auto& c : cases) {
    Buffer line = Make(c.line);
    EXPECT_EQ(GetSwitchNum(line.data(), 'F', kDefault), c.value) << '"' << c.line << '"';
    EXPECT_STREQ(line.data(), c.rest) << '"' << c.line << '"';
  }
}

struct StringCase {
  char switchChar;
  const char* line;
  bool found;
  const char* value;
  const char* rest;
};

// A quoted value runs to the closing quote or the end of the line, and the quotes are removed with
// it; a bare value stops at a space, a '/' or, in these rows, the \xE9 byte. A switch with nothing
// after it, or only a space, is not found, and then the default is copied into the value and the
// line is left as it was.
TEST(GetSwitchStr, TableOfLines) {
  const StringCase cases[] = {
      {'&', "/&\"a b\" x", true, "a b", " x"},
      {'&', "/&\"a b", true, "a b", ""},
      {'&', "/&\"", true, "", ""},
      {'&', "/&name.txt rest", true, "name.txt", " rest"},
      {'&', "/&c:/tmp x", true, "c:", "/tmp x"},
      {'&', "/&/x", true, "", "/x"},
      {'&', "/& x", false, "default", "/& x"},
      {'&', "/&", false, "default", "/&"},
      {'&', "/&\xE9t\xE9", false, "default", "/&\xE9t\xE9"},
      {'O', "a /o\"\" b", true, "", "a  b"},
      {'O', "/Ox\xE9y z", true, "x", "\xE9y z"},
      {'$', "in /$1 /$2", true, "1", "in  /$2"},
  };
  for (const auto& c : cases) {
    Buffer line = Make(c.line);
    // "stale" proves the value buffer is overwritten in every case, found or not.
    Buffer value = Make("stale");
    EXPECT_EQ(GetSwitchStr(line.data(), c.switchChar, value.data(), "default") != 0, c.found)
        << '"' << c.line << '"';
    EXPECT_STREQ(value.data(), c.value) << '"' << c.line << '"';
    EXPECT_STREQ(line.data(), c.rest) << '"' << c.line << '"';
  }
}

// A null default gives empty text, not the stale contents.
TEST(GetSwitchStr, MissingDefaultGivesEmptyText) {
  Buffer line = Make("none here");
  Buffer value = Make("stale");
  EXPECT_EQ(GetSwitchStr(line.data(), 'X', value.data(), nullptr), 0);
  EXPECT_STREQ(value.data(), "");
}

// Values and defaults longer than a path are cut so the destination gets at most 256 bytes;
// the line still loses the whole value.
TEST(GetSwitchStr, LongValuesAreCutToThePathSize) {
  // Both the bare and the quoted form are tried, to show both paths cut the value.
  const std::string longValue(300, 'v');
  for (const std::string& form : {longValue, "\"" + longValue + "\""}) {
    // A std::string line, because 300 characters would not fit in a Buffer.
    std::string line = "/S" + form + " tail";
    Buffer value{};
    EXPECT_EQ(GetSwitchStr(line.data(), 'S', value.data(), ""), 1);
    EXPECT_EQ(std::string(value.data()), longValue.substr(0, base::kMaxTextLength));
    EXPECT_STREQ(line.c_str(), " tail");
  }
  Buffer value{};
  std::string line = "none";
  EXPECT_EQ(GetSwitchStr(line.data(), 'S', value.data(), longValue.c_str()), 0);
  EXPECT_EQ(std::string(value.data()).size(), base::kMaxTextLength);
}

struct FractionCase {
  const char* line;
  int32_t numerator;
  int32_t denominator;
  const char* rest;
};

// The value is read as in atofr ("29.97" is 2997/100, "12.5" is 25/2, a zero denominator reads as
// 1), and a ';' with no digits after it stays in the line. The rows also show a ';' denominator
// after a trailing '.' ("10.;3" gives 10/3). A value that starts with '.' or is missing leaves the
// defaults and the line untouched.
TEST(GetSwitchFractional, TableOfLines) {
  const FractionCase cases[] = {
      {"/R29.97 x", 2997, 100, " x"},
      {"/r30000;1001", 30000, 1001, ""},
      {"/R-15;2", -15, 2, ""},
      {"/R24;0 y", 24, 1, " y"},
      {"/R24;x", 24, 1, ";x"},
      {"/R10.;3", 10, 3, ""},
      {"/R50/2", 50, 1, "/2"},
      {"/R.5", 25, 1, "/R.5"},  // a value beginning with "." is not taken
      {"/R", 25, 1, "/R"},
      {"/Rx /R12.5", 25, 2, "/Rx "},
  };
  for (const auto& c : cases) {
    Buffer line = Make(c.line);
    int32_t n = 0;
    int32_t d = 0;
    // 25 and 1 are the defaults the rows expect when no value is taken.
    GetSwitchFractional(line.data(), 'R', &n, &d, 25, 1);
    EXPECT_EQ(n, c.numerator) << '"' << c.line << '"';
    EXPECT_EQ(d, c.denominator) << '"' << c.line << '"';
    EXPECT_STREQ(line.data(), c.rest) << '"' << c.line << '"';
  }
}

struct CancelCase {
  const char* line;
  const char* rest;
};

// A "/-X" removes every earlier switch with letter X in either case, values included, along with
// itself; switches after it stay, so "/X1 /-X /X2 /-X" also removes /X2 through the second cancel.
// A bare "/-" is only removed, and the spaces around removed switches are kept.
TEST(RemoveMinusSwitches, TableOfLines) {
  const CancelCase cases[] = {
      {"/Q50 /F10 /-Q", " /F10 "},
      {"/-", ""},
      {"a /-", "a "},
      {"/-A", ""},
      {"x /-A y", "x  y"},
      {"/A1 /-a /A2", "  /A2"},
      {"/a1 /-A", " "},
      {"/O\"a b\" /O c /-o", "  c "},
      {"/Qa/Qb /-Q", " "},
      {"/X1 /-X /X2 /-X", "   "},
      {"a/-b", "a"},
      {"/--", ""},
      {"//-/", "/"},
      // An unclosed quote ends at the cancelling switch instead of swallowing what follows it.
      {"/Q\"open /-Q keep", " keep"},
      {"/Q\"a /-Q b\" /-Q", " b\" "},
      {"no switches", "no switches"},
  };
  for (const auto& c : cases) {
    Buffer line = Make(c.line);
    RemoveMinusSwitches(line.data());
    EXPECT_STREQ(line.data(), c.rest) << '"' << c.line << '"';
  }
}

// A "/" at the very end leaves nothing to test after it; the sanitizer build sees any read past
// these exactly sized buffers.
TEST(SwitchParsers, NeverReadPastTheTerminator) {
  // Each text ends exactly where a parser looks one character ahead: after '/', "/-", "/F" or
  // "/F-".
  for (const char* text : {"/", "a/", "/-", "/F", "/F-"}) {
    const std::size_t size = std::strlen(text) + 1;
    // A fresh exact copy for each call, since every parser edits its line.
    auto exact = [&] {
      auto buffer = std::make_unique<char[]>(size);
      std::memcpy(buffer.get(), text, size);
      return buffer;
    };
    // '-', '\0' and '/' as the switch character reach the lookahead paths as well as the ordinary
    // 'F'.
    for (int switchChar : {'F', '-', '\0', '/'}) {
      Buffer value{};
      int32_t n = 0;
      int32_t d = 0;
      GetSwitch(exact().get(), switchChar);
      GetSwitchNum(exact().get(), switchChar, 0);
      GetSwitchStr(exact().get(), switchChar, value.data(), "");
      GetSwitchFractional(exact().get(), switchChar, &n, &d, 1, 1);
    }
    // RemoveMinusSwitches takes no switch character, so it runs once per text.
    RemoveMinusSwitches(exact().get());
  }
}

}  // namespace
