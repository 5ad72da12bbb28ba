/*
 * Fills each '?' of a pattern with one digit of the number, padded with leading zeros to the count
 * of '?'.
 */
#include "base/numbered_name.h"

#include <algorithm>

namespace base {

std::string ExpandNumbered(std::string_view pattern, int64_t number) {
  std::string digits = std::to_string(number < 0 ? 0 : number);
  const size_t slots = static_cast<size_t>(std::count(pattern.begin(), pattern.end(), '?'));
  if (digits.size() < slots) digits.insert(0, slots - digits.size(), '0');
  const size_t extra = digits.size() - slots;
  std::string out;
  size_t next = extra;
  bool first = true;
  for (char c : pattern) {
    if (c != '?') {
      out += c;
      continue;
    }
    if (first) {
      out += digits.substr(0, extra);
      first = false;
    }
    out += digits[next++];
  }
  return out;
}

}  // namespace base
