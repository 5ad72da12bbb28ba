#pragma once
// Texts handed to SDL (window titles, message boxes) must be UTF-8. The player's texts are 8-bit:
// text that already is valid UTF-8 (names from the command line, the program's own messages)
// passes unchanged, anything else is read as Latin-1, the character set of typed characters.

#include <string>
#include <string_view>

namespace platform {

std::string TextForSdl(std::string_view text);

}  // namespace platform
