#pragma once
// What counts as a blank, in one place. Two rules, each for its own kind of text:
//
// - Script text and the library's text helpers (base/text.h, the token reader, switches): a
//   byte that, read as signed 8-bit, is at most 32 and is not the terminator: control
//   characters, the space and every byte 128-255, so accented letters at the ends of a name
//   count as blanks. This is the rule scripts were written against.
// - Lists given on the command line (`--keys`, `--answer`) and the settings file: the space,
//   tab, CR and LF only. A Latin-1 letter there is a key to type or part of a value, never a
//   blank.
// - The programs' own command lines, which arrive in UTF-8: ASCII control characters, the space
//   and DEL. Bytes from 128 are parts of letters there (a script named "été.ss" stays whole).

#include <string_view>

namespace platform {

inline constexpr bool IsBlank(char c) { return c != '\0' && static_cast<signed char>(c) <= 32; }

inline constexpr bool IsListBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline constexpr bool IsCommandLineBlank(char c) { return (c > 0 && c <= 32) || c == 127; }

// `text` without list blanks at either end.
inline constexpr std::string_view TrimListBlanks(std::string_view text) {
  while (!text.empty() && IsListBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsListBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace platform
