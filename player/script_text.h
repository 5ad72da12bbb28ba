#pragma once
// Small text rules shared by the loader, the token reader and the command families. Script text
// is 8-bit; case folding touches the letters a-z only, and blanks follow the library rule
// (control characters, space and every byte 128-255).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"

namespace player {

constexpr bool IsScriptBlank(char c) { return base::IsBlank(c); }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline std::string_view TrimLeftBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsScriptBlank(text[i])) ++i;
  return text.substr(i);
}

inline std::string_view TrimRightBlanks(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && IsScriptBlank(text[n - 1])) --n;
  return text.substr(0, n);
}

inline std::string_view TrimBlanks(std::string_view text) { return TrimRightBlanks(TrimLeftBlanks(text)); }

inline void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = ToUpperAscii(c);
}

inline std::string UpperCased(std::string_view text) {
  std::string out(text);
  UpperCaseInPlace(out);
  return out;
}

// A number in the script sense: after at most one leading blank, an optional "-" and decimal
// digits only, and not empty after that blank (so a lone "-" is a number worth 0).
bool IsScriptNumber(std::string_view text);

// The C library's atoi over 32 bits: white space skipped, optional sign, digits accumulated
// with wrap-around, stopping at the first non-digit.
int32_t ScriptAtoi(std::string_view text);

// "%i" formatting of a 32-bit value.
std::string FormatInt(int32_t value);
// The same into `out` (at least 12 bytes); returns the length.
size_t FormatInt(int32_t value, char* out);

}  // namespace player
