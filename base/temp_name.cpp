// Temporary 8.3 names built from a number, so tools can make unique work files in a directory.
#include "base/text.h"

#include <cstring>
#include <string>

extern "C" char* GetTempName(char* destination, const char* directory, const char* prefix,
                             uint32_t number) {
  if (destination == nullptr) return nullptr;
  // One letter 'A'-'P' per 4-bit group, lowest group first; groups past 32 bits give 'A'.
  char name[13];
  for (int i = 0; i < 12; ++i) {
    const uint32_t group = i < 8 ? (number >> (4 * i)) & 15u : 0u;
    name[i] = static_cast<char>('A' + group);
  }
  if (prefix != nullptr) {
    for (int i = 0; i < 8 && prefix[i] != '\0'; ++i) name[i] = prefix[i];
  }
  name[8] = '.';
  name[12] = '\0';
  // The directory is used as given, with no separator added; the whole name is cut to fit.
  std::string result = directory != nullptr ? directory : "";
  result += name;
  base::CopyLimited(destination, result);
  return destination;
}
