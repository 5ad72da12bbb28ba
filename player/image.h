#pragma once
// The compiled form of one script: one entry per command line in file order, with the
// parameter texts in one arena, plus the labels the loader found.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace player {

// Entries whose index is not a command keep the lines of a TEXTBEGIN block as text: execution
// steps over them, and TEXTBEGIN reads them from the execution position.
constexpr uint8_t kTextBlockLine = 254;  // one line of the block, kept verbatim
constexpr uint8_t kTextBlockEnd = 255;   // the TEXTEND line that closes the block

struct CommandEntry {
  uint16_t line;          // source line number modulo 65536
  uint8_t index;          // position in the command table, or one of the text-block markers
  uint32_t paramOffset;   // parameter text (or the block line) in the arena
  uint32_t paramLength;
};

struct CompiledImage {
  std::vector<CommandEntry> entries;
  std::string arena;

  uint32_t End() const { return static_cast<uint32_t>(entries.size()); }
  std::string_view Params(const CommandEntry& entry) const {
    return std::string_view(arena).substr(entry.paramOffset, entry.paramLength);
  }
};

struct Label {
  std::string name;   // upper-cased; blanks directly after the colon belong to it
  uint32_t position;  // the entry that follows the label
};

}  // namespace player
