#pragma once
// Text rules shared by the library helpers and the script engine's token reader.
//
// Texts are zero-terminated 8-bit strings edited in place. Operations that write into a caller
// buffer whose size they are not told (the value of GetSwitchStr, the destination of
// GetAndRemoveFirst and GetAndRemoveFirstQuoted, the name built by GetTempName) write at most
// kMaxTextLength characters plus the terminator, i.e. never more than MOX_PATH_SIZE bytes; a
// longer value is cut at that length (the command line or text still loses all of it).
// AddBackslash appends only when the result still fits MOX_PATH_SIZE bytes.

#include <moxutil.h>

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/blanks.h"

namespace base {

inline constexpr std::size_t kMaxTextLength = MOX_PATH_SIZE - 1;

// Trimming, tokenising and switch values all use the script rule of a blank (platform/blanks.h).
using platform::IsBlank;

// Only ASCII letters change; bytes 128-255 stay as they are.
inline constexpr char ToUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Writes `text` into `destination`, cut to kMaxTextLength characters, and terminates it.
// The two may overlap.
inline void CopyLimited(char* destination, std::string_view text) {
  const std::size_t length = text.size() < kMaxTextLength ? text.size() : kMaxTextLength;
  if (length != 0) std::memmove(destination, text.data(), length);
  destination[length] = '\0';
}

// Removes the characters [begin, end) of the terminated text, moving the rest down.
inline void CutOut(char* text, std::size_t begin, std::size_t end) {
  std::memmove(text + begin, text + end, std::strlen(text + end) + 1);
}

}  // namespace base
