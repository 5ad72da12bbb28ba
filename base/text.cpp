// Trimming and token splitting of caller-owned texts, edited in place.
#include "base/text.h"

#include <cstring>

using base::IsBlank;

namespace {

std::size_t LeadingBlanks(const char* text) {
  std::size_t count = 0;
  while (IsBlank(text[count])) ++count;
  return count;
}

// Moves the text down over its leading blanks.
void DropLeadingBlanks(char* text) {
  const std::size_t count = LeadingBlanks(text);
  if (count != 0) base::CutOut(text, 0, count);
}

void DropTrailingBlanks(char* text) {
  std::size_t length = std::strlen(text);
  while (length != 0 && IsBlank(text[length - 1])) --length;
  text[length] = '\0';
}

}  // namespace

extern "C" void Trim(char* text) {
  if (text == nullptr) return;
  // The blank rule excludes the terminator, so an all-blank text stops at its end and becomes
  // empty instead of the scan running on past it.
  DropLeadingBlanks(text);
  DropTrailingBlanks(text);
}

extern "C" void TrimAscii(char* text) { Trim(text); }

extern "C" void TrimL(char* text) {
  if (text == nullptr) return;
  DropLeadingBlanks(text);
}

extern "C" void RemoveQuotes(char* text) {
  if (text == nullptr) return;
  Trim(text);
  const std::size_t length = std::strlen(text);
  if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
    text[length - 1] = '\0';
    base::CutOut(text, 0, 1);
  }
}

extern "C" void GetAndRemoveFirst(char* destination, char* text) {
  if (destination == nullptr) return;
  destination[0] = '\0';
  if (text == nullptr) return;
  DropLeadingBlanks(text);
  std::size_t end = 0;
  while (text[end] != '\0' && !IsBlank(text[end])) ++end;
  while (IsBlank(text[end])) ++end;
  if (text[end] == ',') ++end;  // one separating comma belongs to the token
  base::CopyLimited(destination, std::string_view(text, end));
  Trim(destination);
  base::CutOut(text, 0, end);
  DropLeadingBlanks(text);
}

extern "C" void GetAndRemoveFirstQuoted(char* destination, char* text) {
  if (destination == nullptr) return;
  destination[0] = '\0';
  if (text == nullptr) return;
  DropLeadingBlanks(text);
  if (text[0] != '"') {
    GetAndRemoveFirst(destination, text);
    DropTrailingBlanks(text);
    return;
  }
  const char* closing = std::strchr(text + 1, '"');
  if (closing == nullptr) {
    // An unclosed quote takes the rest of the text, opening quote and all.
    base::CopyLimited(destination, text);
    text[0] = '\0';
  } else {
    const auto closingAt = static_cast<std::size_t>(closing - text);
    base::CopyLimited(destination, std::string_view(text + 1, closingAt - 1));
    base::CutOut(text, 0, closingAt + 1);
    Trim(text);
  }
  Trim(destination);
}

extern "C" void AddBackslash(char* path) {
  if (path == nullptr) return;
  Trim(path);
  const std::size_t length = std::strlen(path);
  if (length == 0 || length + 1 > base::kMaxTextLength) return;  // would not fit MOX_PATH_SIZE
  const char last = path[length - 1];
  if (last == ':' || last == '\\') return;
  path[length] = '\\';
  path[length + 1] = '\0';
}

extern "C" char* findchar(const char* text, int character) {
  if (text == nullptr) return nullptr;
  // The terminator is not an occurrence: asking for character 0 finds nothing.
  const char wanted = static_cast<char>(character);
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == wanted) return const_cast<char*>(p);
  }
  return nullptr;
}
