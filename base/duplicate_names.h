#pragma once
// Whether an output would overwrite an input (the question behind the exported CheckForDup).

#include <string_view>

#include "platform/path.h"

namespace base {

inline constexpr std::string_view kDuplicateNameMessage =
    "Output filename must be different than the input filename.";

// True when the two names reach the same existing file, through links, letter case or "..".
bool SameExistingFile(std::string_view input, std::string_view output, platform::NameLookup lookup);

}  // namespace base
