// Command-line switch parsing. A switch is "/" followed by one switch character; every found
// switch is cut out of the line so each one is consumed once and the rest can be parsed further.
#include "base/text.h"

#include <cstdint>
#include <cstring>

using base::IsBlank;
using base::IsDigit;
using base::ToUpperAscii;

namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// The caller names the switch character in upper case; the one on the line is upper-cased.
// A switch character of 0 never matches, so the terminator is never taken for one.
bool SwitchCharMatches(char onLine, int switchChar) {
  return onLine != '\0' && ToUpperAscii(onLine) == static_cast<char>(switchChar);
}

// Scans the line for "/" from the start and returns the index of the first "/" whose candidate
// passes `accepts(line, indexOfSlash)`; a miss resumes one character after that "/".
template <typename Accepts>
std::size_t FindSwitch(const char* line, Accepts accepts) {
  for (const char* p = std::strchr(line, '/'); p != nullptr; p = std::strchr(p + 1, '/')) {
    const auto at = static_cast<std::size_t>(p - line);
    if (accepts(line, at)) return at;
  }
  return kNotFound;
}

// A number follows at `at`: a digit, or "-" and a digit.
bool NumberStartsAt(const char* line, std::size_t at) {
  return IsDigit(line[at]) || (line[at] == '-' && IsDigit(line[at + 1]));
}

bool NumberSwitchAt(const char* line, std::size_t slash, int switchChar) {
  return SwitchCharMatches(line[slash + 1], switchChar) && NumberStartsAt(line, slash + 2);
}

// End of a switch value starting at `from`: a quoted value runs through its closing quote (or to
// the end of the text), a bare one up to the next blank or "/".
std::size_t ValueEnd(const char* line, std::size_t from) {
  std::size_t end = from;
  if (line[end] == '"') {
    const char* closing = std::strchr(line + end + 1, '"');
    return closing != nullptr ? static_cast<std::size_t>(closing - line) + 1
                              : end + std::strlen(line + end);
  }
  while (line[end] != '\0' && !IsBlank(line[end]) && line[end] != '/') ++end;
  return end;
}

}  // namespace

extern "C" int GetSwitch(char* commandLine, int switchChar) {
  if (commandLine == nullptr) return 0;
  const std::size_t at = FindSwitch(commandLine, [switchChar](const char* line, std::size_t s) {
    // Terminator, blank, "!" to "/" or a byte 128-255 may follow a flag.
    return SwitchCharMatches(line[s + 1], switchChar) && static_cast<signed char>(line[s + 2]) <= 47;
  });
  if (at == kNotFound) return 0;
  base::CutOut(commandLine, at, at + 2);
  return 1;
}

extern "C" int32_t GetSwitchNum(char* commandLine, int switchChar, int32_t defaultValue) {
  if (commandLine == nullptr) return defaultValue;
  const std::size_t at = FindSwitch(commandLine, [switchChar](const char* line, std::size_t s) {
    return NumberSwitchAt(line, s, switchChar);
  });
  if (at == kNotFound) return defaultValue;
  std::size_t end = at + 2;
  const bool negative = commandLine[end] == '-';
  if (negative) ++end;
  uint32_t value = 0;  // decimal modulo 2^32, as the switch has always read
  while (IsDigit(commandLine[end])) {
    value = value * 10u + static_cast<uint32_t>(commandLine[end] - '0');
    ++end;
  }
  if (negative) value = 0u - value;
  base::CutOut(commandLine, at, end);
  return static_cast<int32_t>(value);
}

extern "C" int GetSwitchStr(char* commandLine, int switchChar, char* destination,
                            const char* defaultText) {
  std::size_t at = kNotFound;
  if (commandLine != nullptr) {
    at = FindSwitch(commandLine, [switchChar](const char* line, std::size_t s) {
      if (!SwitchCharMatches(line[s + 1], switchChar)) return false;
      const char next = line[s + 2];  // only now known to lie inside the text
      return next != '\0' && !IsBlank(next);
    });
  }
  if (at == kNotFound) {
    if (destination != nullptr) {
      base::CopyLimited(destination, defaultText != nullptr ? defaultText : "");
    }
    return 0;
  }
  const std::size_t valueStart = at + 2;
  const std::size_t end = ValueEnd(commandLine, valueStart);
  if (destination != nullptr) {
    std::string_view value(commandLine + valueStart, end - valueStart);
    if (!value.empty() && value.front() == '"') {
      value.remove_prefix(1);
      if (!value.empty() && value.back() == '"') value.remove_suffix(1);
    }
    base::CopyLimited(destination, value);
  }
  base::CutOut(commandLine, at, end);
  return 1;
}

extern "C" void GetSwitchFractional(char* commandLine, int switchChar, int32_t* numerator,
                                    int32_t* denominator, int32_t defaultNumerator,
                                    int32_t defaultDenominator) {
  std::size_t at = kNotFound;
  if (commandLine != nullptr) {
    at = FindSwitch(commandLine, [switchChar](const char* line, std::size_t s) {
      return NumberSwitchAt(line, s, switchChar);
    });
  }
  int32_t n = defaultNumerator;
  int32_t d = defaultDenominator;
  if (at != kNotFound) {
    const char* end = atofr(commandLine + at + 2, &n, &d);
    base::CutOut(commandLine, at, static_cast<std::size_t>(end - commandLine));
  }
  if (numerator != nullptr) *numerator = n;
  if (denominator != nullptr) *denominator = d;
}

extern "C" void RemoveMinusSwitches(char* commandLine) {
  if (commandLine == nullptr) return;
  std::size_t scan = 0;
  while (true) {
    const char* found = std::strstr(commandLine + scan, "/-");
    if (found == nullptr) return;
    std::size_t minus = static_cast<std::size_t>(found - commandLine);
    if (commandLine[minus + 2] == '\0') {
      commandLine[minus] = '\0';
      return;
    }
    const char cancelled = ToUpperAscii(commandLine[minus + 2]);
    // Remove every earlier '/X' with its value. A value never reaches past the cancelling
    // switch itself: an unclosed or far-reaching quote is cut where the '/-' starts.
    std::size_t i = 0;
    while (i + 2 <= minus) {  // the whole '/X' stands before the '/-'
      if (commandLine[i] == '/' && ToUpperAscii(commandLine[i + 1]) == cancelled) {
        std::size_t end = ValueEnd(commandLine, i + 2);
        if (end > minus) end = minus;
        base::CutOut(commandLine, i, end);
        minus -= end - i;
      } else {
        ++i;
      }
    }
    base::CutOut(commandLine, minus, minus + 3);
    scan = minus;
  }
}
