// Runs the token splitters and every switch parser over arbitrary text in path-sized buffers.
// Input: byte 0 is the switch character, byte 1 a second one, the rest the command line.
// Every buffer is exactly MOX_PATH_SIZE bytes on the heap so the sanitizer sees any overrun;
// after each call the text must still be terminated inside it and must not have grown.
#include <moxutil.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Buffer = std::unique_ptr<char[]>;

Buffer NewBuffer() {
  Buffer buffer = std::make_unique<char[]>(MOX_PATH_SIZE);
  std::memset(buffer.get(), 'x', MOX_PATH_SIZE);
  return buffer;
}

Buffer Copy(const char* text) {
  Buffer buffer = NewBuffer();
  std::memcpy(buffer.get(), text, std::strlen(text) + 1);
  return buffer;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

size_t TerminatedLength(const char* buffer) {
  const void* end = std::memchr(buffer, '\0', MOX_PATH_SIZE);
  Check(end != nullptr);
  return static_cast<size_t>(static_cast<const char*>(end) - buffer);
}

void CheckShrunk(const char* buffer, size_t before) { Check(TerminatedLength(buffer) <= before); }

void RunTrims(const char* text, size_t length) {
  for (auto* trim : {&Trim, &TrimAscii, &TrimL, &RemoveQuotes}) {
    Buffer copy = Copy(text);
    trim(copy.get());
    CheckShrunk(copy.get(), length);
  }
  Buffer path = Copy(text);
  AddBackslash(path.get());
  CheckShrunk(path.get(), length + 1);
}

void RunSplitters(const char* text, size_t length) {
  for (auto* split : {&GetAndRemoveFirst, &GetAndRemoveFirstQuoted}) {
    Buffer rest = Copy(text);
    Buffer token = NewBuffer();
    size_t remaining = length;
    // Each call takes at least one character while any non-blank is left.
    for (int round = 0; round < MOX_PATH_SIZE + 1 && rest[0] != '\0'; ++round) {
      split(token.get(), rest.get());
      TerminatedLength(token.get());
      const size_t now = TerminatedLength(rest.get());
      Check(now <= remaining);
      remaining = now;
    }
  }
}

void RunSwitches(const char* text, size_t length, int switchChar) {
  Buffer line = Copy(text);
  Buffer value = NewBuffer();
  size_t before = length;
  // Every hit removes at least the "/" and the switch character, so these loops end.
  while (GetSwitch(line.get(), switchChar)) {
    const size_t now = TerminatedLength(line.get());
    Check(now + 2 <= before);
    before = now;
  }
  for (;;) {
    const size_t start = TerminatedLength(line.get());
    GetSwitchNum(line.get(), switchChar, -1);
    const size_t now = TerminatedLength(line.get());
    if (now == start) break;
    Check(now + 3 <= start);
  }
  while (GetSwitchStr(line.get(), switchChar, value.get(), text)) {
    TerminatedLength(value.get());
    const size_t now = TerminatedLength(line.get());
    Check(now + 2 <= before);  // a bare value that starts with "/" is empty
    before = now;
  }
  TerminatedLength(value.get());  // the default copy
  for (;;) {
    const size_t start = TerminatedLength(line.get());
    int32_t numerator = 0;
    int32_t denominator = 0;
    GetSwitchFractional(line.get(), switchChar, &numerator, &denominator, 1, 1);
    Check(denominator != 0);
    const size_t now = TerminatedLength(line.get());
    if (now == start) break;
    Check(now + 3 <= start);
  }
  Buffer cancelled = Copy(text);
  RemoveMinusSwitches(cancelled.get());
  CheckShrunk(cancelled.get(), length);
}

void RunNumbers(const char* text, size_t length) {
  int32_t numerator = 0;
  int32_t denominator = 0;
  const char* end = atofr(text, &numerator, &denominator);
  Check(end >= text && end <= text + length && denominator != 0);
  (void)atoU32(text);
  Buffer name = NewBuffer();
  GetTempName(name.get(), text, text + length / 2, static_cast<uint32_t>(length) * 2654435761u);
  TerminatedLength(name.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int switchChar = data[0];
  const int secondChar = static_cast<signed char>(data[1]);
  Buffer text = NewBuffer();
  const size_t length = size - 2 < MOX_PATH_SIZE - 1 ? size - 2 : MOX_PATH_SIZE - 1;
  std::memcpy(text.get(), data + 2, length);
  text[length] = '\0';
  const size_t textLength = std::strlen(text.get());  // the input may hold an earlier 0

  RunTrims(text.get(), textLength);
  RunSplitters(text.get(), textLength);
  RunSwitches(text.get(), textLength, switchChar);
  RunSwitches(text.get(), textLength, secondChar);
  RunNumbers(text.get(), textLength);
  return 0;
}
