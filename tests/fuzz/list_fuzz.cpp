// List files: the whole input is a list file's text. Its lines are parsed and walked, every
// numbered pattern expanded, with members that "exist" when their name has an even length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "media/list_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  media::ListMembers members(media::ParseListText(text),
                             [](const std::string& name) { return name.size() % 2 == 0; });
  media::ListMember member;
  std::string error;
  // Patterns may name a billion members; a few hundred show the walk works.
  for (int k = 0; k < 300 && members.Next(member, error); ++k) {
  }
  return 0;
}
