// CheckForDup: the conversion tools' refusal to write their output over their input.
#include "base/duplicate_names.h"

#include <moxutil.h>

#include <array>
#include <cstring>
#include <string>

#include "base/text.h"
#include "platform/file.h"

namespace base {

bool SameExistingFile(std::string_view input, std::string_view output, platform::NameLookup lookup) {
  const auto in = platform::IdentityOf(input, lookup);
  return in && in == platform::IdentityOf(output, lookup);
}

}  // namespace base

namespace {

// The name expanded to its full form in a path buffer, as the tools' own buffers hold it.
std::array<char, MOX_PATH_SIZE> Expanded(const char* name) {
  std::array<char, MOX_PATH_SIZE> buffer{};
  base::CopyLimited(buffer.data(), std::string_view(name, ::strnlen(name, MOX_PATH_SIZE)));
  ExpandFileName(buffer.data());
  return buffer;
}

bool EqualFolded(const char* a, const char* b) {
  for (; *a != '\0' || *b != '\0'; ++a, ++b) {
    if (base::ToUpperAscii(*a) != base::ToUpperAscii(*b)) return false;
  }
  return true;
}

}  // namespace

extern "C" int CheckForDup(const char* inputName, const char* outputName) {
  if (inputName == nullptr || outputName == nullptr) return 1;
  const auto input = Expanded(inputName);
  const auto output = Expanded(outputName);
  // Equal names, or different names that reach one file (a link, or letter case on a file system
  // that ignores it).
  const bool same = EqualFolded(input.data(), output.data()) ||
                    base::SameExistingFile(input.data(), output.data(), platform::NameLookup::Legacy);
  if (!same) return 1;
  // Shown over the status window (or the terminal's status line) when one is open.
  StatusMessage(std::string(base::kDuplicateNameMessage).c_str(), 1);
  return 0;
}
