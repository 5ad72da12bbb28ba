/*
 * Implements the number tests, parsing and formatting declared with the script text rules. Parsing
 * accumulates in unsigned 32 bits, so overflow wraps rather than being undefined, and formatting
 * writes into a fixed buffer.
 */
#include "player/script_text.h"

#include <charconv>

namespace player {

bool IsScriptNumber(std::string_view text) {
  // Only one blank is dropped: " 7" is a number, but "  7" is not, because the second blank fails
  // the digit test.
  if (!text.empty() && IsScriptBlank(text.front())) text.remove_prefix(1);
  if (text.empty()) return false;
  if (text.front() == '-') text.remove_prefix(1);
  for (char c : text) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

int32_t ScriptAtoi(std::string_view text) {
  size_t i = 0;
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  while (i < text.size() && IsAsciiDigit(text[i])) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    ++i;
  }
  // Unsigned negation then the cast give the signed result: "-5" builds 5, and 0u - 5 becomes -5.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

size_t FormatInt(int32_t value, char* out) {
  auto result = std::to_chars(out, out + 12, value);
  return static_cast<size_t>(result.ptr - out);
}

std::string FormatInt(int32_t value) {
  char buffer[16];
  return std::string(buffer, FormatInt(value, buffer));
}

}  // namespace player
