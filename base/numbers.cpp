// Exact rational parsing, number and time formatting and the signed rate convention.
// Arithmetic is unsigned 32-bit and wraps, as callers have always relied on.
#include "base/text.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>

using base::IsDigit;

namespace {

// Reads digits, then an optional "." and digits, as value/scale (29.97 -> 2997/100), reduced.
const char* ReadDecimal(const char* p, uint32_t& value, uint32_t& scale) {
  value = 0;
  scale = 1;
  while (IsDigit(*p)) value = value * 10u + static_cast<uint32_t>(*p++ - '0');
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) {
      value = value * 10u + static_cast<uint32_t>(*p++ - '0');
      scale *= 10u;
    }
  }
  GCDNums(&value, &scale);
  return p;
}

// Writes the unsigned decimal digits of `value` and returns the terminator written.
char* WriteUnsigned(char* destination, uint64_t value) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *destination++ = digits[--count];
  *destination = '\0';
  return destination;
}

const char* Plural(uint32_t count) { return count == 1 ? "" : "s"; }

}  // namespace

extern "C" const char* atofr(const char* text, int32_t* numerator, int32_t* denominator) {
  if (text == nullptr) {
    if (numerator != nullptr) *numerator = 0;
    if (denominator != nullptr) *denominator = 1;
    return text;
  }
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint32_t n = 0;
  uint32_t d = 1;
  p = ReadDecimal(p, n, d);
  if (p[0] == ';' && IsDigit(p[1])) {
    // A second number divides the first: 30000;1001 is 30000/1001.
    uint32_t top = 0;
    uint32_t bottom = 1;
    p = ReadDecimal(p + 1, top, bottom);
    n *= bottom;
    d *= top;
    GCDNums(&n, &d);
  }
  if (negative) n = 0u - n;
  if (numerator != nullptr) *numerator = static_cast<int32_t>(n);
  if (denominator != nullptr) *denominator = static_cast<int32_t>(d == 0 ? 1u : d);
  return p;
}

extern "C" void GCDNums(uint32_t* numerator, uint32_t* denominator) {
  if (numerator == nullptr || denominator == nullptr) return;
  uint32_t a = *numerator;
  uint32_t b = *denominator;
  if (a == 0 || b == 0) return;
  while (b != 0) {
    const uint32_t rest = a % b;
    a = b;
    b = rest;
  }
  if (a == 1) return;
  *numerator /= a;
  *denominator /= a;
}

extern "C" char* U32toa(char* destination, uint32_t value) {
  if (destination == nullptr) return nullptr;
  // Shown as signed 32-bit: 2^31 and above carry a minus sign.
  if (value >= 0x80000000u) {
    *destination++ = '-';
    value = 0u - value;
  }
  return WriteUnsigned(destination, value);
}

extern "C" uint32_t atoU32(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t value = 0;
  while (IsDigit(*p)) value = value * 10u + static_cast<uint32_t>(*p++ - '0');
  return negative ? 0u - value : value;
}

extern "C" char* CommaNum(char* destination, uint64_t value) {
  if (destination == nullptr) return nullptr;
  char digits[21];
  WriteUnsigned(digits, value);
  const std::size_t length = std::strlen(digits);
  char* out = destination;
  for (std::size_t i = 0; i < length; ++i) {
    if (i != 0 && (length - i) % 3 == 0) *out++ = ',';
    *out++ = digits[i];
  }
  *out = '\0';
  return destination;
}

extern "C" char* GetElapsedTime(char* destination, uint32_t milliseconds) {
  if (destination == nullptr) return nullptr;
  const uint32_t m = milliseconds;
  // The longest text ("1193 hours 2 minutes") stays far below 64 bytes.
  constexpr std::size_t kRoom = 64;
  if (m < 1000) {
    std::snprintf(destination, kRoom, "%u millisecond%s", m, Plural(m));
  } else if (m < 60000) {
    const uint32_t seconds = m / 1000;
    std::snprintf(destination, kRoom, "%u second%s", seconds, Plural(seconds));
  } else if (m < 3600000) {
    const uint32_t minutes = m / 60000;
    const uint32_t seconds = m % 60000 / 1000;
    std::snprintf(destination, kRoom, "%u minute%s %u second%s", minutes, Plural(minutes),
                  seconds, Plural(seconds));
  } else {
    const uint32_t hours = m / 3600000;
    const uint32_t minutes = m % 3600000 / 60000;
    std::snprintf(destination, kRoom, "%u hour%s %u minute%s", hours, Plural(hours), minutes,
                  Plural(minutes));
  }
  return destination;
}

extern "C" int32_t MakeFrameRate(int32_t rate) {
  int64_t duration = 0;  // hundredths of a millisecond
  if (rate < -1500) {
    duration = -static_cast<int64_t>(rate);
  } else if (rate < 0) {
    duration = -100 * static_cast<int64_t>(rate);  // milliseconds: -1500 is 150000
  } else if (rate > 0) {
    duration = 100000 / rate;
  }
  // Any real rate lasts at least 50 microseconds; above 100000 frames per second the division
  // would otherwise give 0, which callers read as "no rate given".
  if (rate != 0 && duration < 5) duration = 5;
  // -2^31 names a duration one past the largest result; keep the longest one instead of wrapping
  // it into a negative (and then 5) duration.
  constexpr int64_t kLongest = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(duration > kLongest ? kLongest : duration);
}
