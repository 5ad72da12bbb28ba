/*
 * Checks the in-place text helpers against tables of inputs and expected results: blank detection,
 * trimming, quote removal, splitting off a first token, appending a backslash and finding a byte.
 * Each case works on a fresh path-sized copy from Make, so one helper's edits never reach another.
 */
#include <gtest/gtest.h>
#include <moxutil.h>

#include <array>
#include <string>

#include "base/text.h"

namespace {

using Buffer = std::array<char, MOX_PATH_SIZE>;

// The text must be shorter than the buffer, since the terminator is written at index text.size().
Buffer Make(const std::string& text) {
  Buffer buffer{};
  buffer.fill('#');  // anything written past the terminator shows up in the comparisons
  text.copy(buffer.data(), text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

// Byte 0 is not blank, 1 to 32 are, and so is every byte from 128 up, which is negative as a
// signed char; 0xE9, for example, counts as blank.
TEST(IsBlank, SignedRuleCoversControlSpaceAndHighBytes) {
  EXPECT_FALSE(base::IsBlank('\0'));
  for (int byte = 1; byte < 256; ++byte) {
    const bool expected = byte <= 32 || byte >= 128;
    EXPECT_EQ(base::IsBlank(static_cast<char>(byte)), expected) << byte;
  }
}

// Expected output of each in-place helper for one input; trim is checked against both Trim and
// TrimAscii.
struct InPlaceCase {
  const char* input;
  const char* trim;
  const char* trimL;
  const char* removeQuotes;
};

TEST(Trim, TableOfTexts) {
  // RemoveQuotes trims first, then drops a quote pair only when at least two characters remain and
  // both ends are quotes, keeping any blanks between them.
  const InPlaceCase cases[] = {
      {"", "", "", ""},
      {"   \t\r\n ", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"  a b  ", "a b", "a b  ", "a b"},
      // Accented letters are blanks, so they go at both ends but stay inside.
      {"\xE9t\xE9\xE9", "t", "t\xE9\xE9", "t"},
      {"\xFF \x80", "", "", ""},
      {" \"a b\" ", "\"a b\"", "\"a b\" ", "a b"},
      {"\"", "\"", "\"", "\""},
      {"\"\"", "\"\"", "\"\"", ""},
      {"\"a", "\"a", "\"a", "\"a"},
      {"a\"", "a\"", "a\"", "a\""},
      {"\" x \"", "\" x \"", "\" x \"", " x "},
  };
  for (const auto& c : cases) {
    Buffer trim = Make(c.input);
    Trim(trim.data());
    EXPECT_STREQ(trim.data(), c.trim) << '"' << c.input << '"';
    Buffer ascii = Make(c.input);
    TrimAscii(ascii.data());
    EXPECT_STREQ(ascii.data(), c.trim) << '"' << c.input << '"';
    Buffer left = Make(c.input);
    TrimL(left.data());
    EXPECT_STREQ(left.data(), c.trimL) << '"' << c.input << '"';
    Buffer quotes = Make(c.input);
    RemoveQuotes(quotes.data());
    EXPECT_STREQ(quotes.data(), c.removeQuotes) << '"' << c.input << '"';
  }
}

struct TokenCase {
  const char* input;
  const char* token;
  const char* rest;
};

TEST(GetAndRemoveFirst, TableOfTexts) {
  // A token ends at the first blank, but a comma after the blanks joins it: "a , b" gives "a ,"
  // and "b". The rest loses its leading blanks but keeps its trailing ones, as "two " shows.
  const TokenCase cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"a b c", "a", "b c"},
      {"  one   two ", "one", "two "},
      {"a,b c", "a,b", "c"},
      {"a , b", "a ,", "b"},
      {"a, , b", "a, ,", "b"},
      {"a ,,b", "a ,", ",b"},
      {"\"a b\" c", "\"a", "b\" c"},
      {"x\xE9y z", "x", "y z"},
      {"last", "last", ""},
      {"last   ", "last", ""},
  };
  for (const auto& c : cases) {
    Buffer text = Make(c.input);
    // The preset "stale" shows that an empty token still overwrites the destination.
    Buffer token = Make("stale");
    GetAndRemoveFirst(token.data(), text.data());
    EXPECT_STREQ(token.data(), c.token) << '"' << c.input << '"';
    EXPECT_STREQ(text.data(), c.rest) << '"' << c.input << '"';
  }
}

TEST(GetAndRemoveFirstQuoted, TableOfTexts) {
  // Unlike the plain split, the rest is trimmed at both ends. An unclosed quote makes the whole
  // trimmed text, quote included, the token.
  const TokenCase cases[] = {
      {"", "", ""},
      {"  \"a b\"  c d  ", "a b", "c d"},
      {"\" a b \"c", "a b", "c"},
      {"\"\" rest", "", "rest"},
      {"\"unclosed text  ", "\"unclosed text", ""},
      {"\"", "\"", ""},
      {"plain  rest  ", "plain", "rest"},
      {"a , b ", "a ,", "b"},
      {"\"a\",b", "a", ",b"},
  };
  for (const auto& c : cases) {
    Buffer text = Make(c.input);
    Buffer token = Make("stale");
    GetAndRemoveFirstQuoted(token.data(), text.data());
    EXPECT_STREQ(token.data(), c.token) << '"' << c.input << '"';
    EXPECT_STREQ(text.data(), c.rest) << '"' << c.input << '"';
  }
}

// Tokens longer than a path are cut so the destination never receives more than 256 bytes.
TEST(GetAndRemoveFirst, LongTokensAreCutToThePathSize) {
  const std::string longWord(400, 'w');
  for (auto* split : {&GetAndRemoveFirst, &GetAndRemoveFirstQuoted}) {
    for (const std::string& input : {longWord + " tail", "\"" + longWord + "\" tail"}) {
      std::string text = input;
      Buffer token{};
      split(token.data(), text.data());
      // The rest still starts at "tail", so the characters past the cut are dropped, not left in
      // the text.
      EXPECT_EQ(std::string(token.data()).size(), base::kMaxTextLength);
      EXPECT_STREQ(text.c_str(), "tail");
    }
  }
}

TEST(AddBackslash, TableOfPaths) {
  const TokenCase cases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"c:", "c:", ""},
      {"c:\\tmp\\", "c:\\tmp\\", ""},
      {"  c:\\tmp  ", "c:\\tmp\\", ""},
      {"dir/", "dir/\\", ""},
  };
  for (const auto& c : cases) {
    Buffer path = Make(c.input);
    AddBackslash(path.data());
    EXPECT_STREQ(path.data(), c.token) << '"' << c.input << '"';
  }
}

TEST(AddBackslash, AppendsOnlyWhenTheResultFitsAPathBuffer) {
  // 254 characters plus the backslash and terminator take 256 bytes; at 255 the backslash cannot
  // fit and the path stays as it was.
  Buffer path = Make(std::string(254, 'p'));
  AddBackslash(path.data());
  EXPECT_EQ(std::string(path.data()), std::string(254, 'p') + "\\");
  Buffer full = Make(std::string(255, 'p'));
  AddBackslash(full.data());
  EXPECT_EQ(std::string(full.data()), std::string(255, 'p'));
}

TEST(FindChar, FindsFirstOccurrenceOrNothing) {
  const char text[] = "a/b/\xE9";
  EXPECT_EQ(findchar(text, '/'), text + 1);
  EXPECT_EQ(findchar(text, 'a'), text);
  // The character is matched as a byte, so 0xE9 given as an int and as a negative signed char find
  // the same place.
  EXPECT_EQ(findchar(text, 0xE9), text + 4);
  EXPECT_EQ(findchar(text, static_cast<signed char>('\xE9')), text + 4);
  EXPECT_EQ(findchar(text, 'z'), nullptr);
  // Searching for 0 gives null rather than a pointer to the terminator.
  EXPECT_EQ(findchar(text, 0), nullptr);
  EXPECT_EQ(findchar("", 'a'), nullptr);
}

}  // namespace
