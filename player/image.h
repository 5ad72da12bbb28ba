#pragma once
// The compiled form of one script: one entry per command line in file order, with the
// parameter texts in one arena, plus the labels the loader found.
//
// Each entry's parameter text is lexed once at load: its tokens are recorded with their kind,
// place and what can be known before running (the variable a word names, the value of a
// number literal, whether a quoted text needs %VAR% expansion). Reading a parameter at a
// recorded place takes the record; anywhere else the text is lexed as it stands. What the
// entries cache while running (the command of an IF or ";" tail, the label of a literal jump)
// depends only on the text and on the labels, which do not change once the script is loaded.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player/tokens.h"
#include "player/variables.h"

namespace player {

// Entries whose index is not a command keep the lines of a TEXTBEGIN block as text: execution
// steps over them, and TEXTBEGIN reads them from the execution position.
constexpr uint8_t kTextBlockLine = 254;  // one line of the block, kept verbatim
constexpr uint8_t kTextBlockEnd = 255;   // the TEXTEND line that closes the block

constexpr int32_t kLabelUnknown = -2;  // not looked up yet
constexpr int32_t kLabelMissing = -1;  // the script has no such label

// One token of an entry's parameter text; offsets are from the start of that text.
struct LexedToken {
  uint32_t begin;      // where reading it starts (the end of the token before)
  uint32_t start;      // its first character
  uint32_t textBegin;  // the text it stands for
  uint32_t textEnd;
  uint32_t rawEnd;     // the end of the token itself
  uint32_t end;        // after the separators that follow it
  LexKind kind;
  bool expands = false;      // a quoted text with "%" in it
  bool wordNumber = false;   // a word that is a number literal, with its value
  int32_t number = 0;
  VarId variable = kNoVar;   // the variable a word names
  mutable int32_t label = kLabelUnknown;  // a literal quoted text as a label of this script
};

struct CommandEntry {
  uint16_t line;          // source line number modulo 65536
  uint8_t index;          // position in the command table, or one of the text-block markers
  uint32_t paramOffset;   // parameter text (or the block line) in the arena
  uint32_t paramLength;
  uint32_t firstToken;    // its recorded tokens
  uint32_t tokenCount;
  // The command last run from a tail of this entry (after IF or ";"): the tail's place in the
  // parameter text, the command and where its parameters start in the tail.
  mutable uint32_t tailOffset = UINT32_MAX;
  mutable uint32_t tailLength = 0;
  mutable uint32_t tailParams = 0;
  mutable uint8_t tailCommand = 0;
};

struct CompiledImage {
  std::vector<CommandEntry> entries;
  std::vector<LexedToken> tokens;
  std::string arena;

  uint32_t End() const { return static_cast<uint32_t>(entries.size()); }
  std::string_view Params(const CommandEntry& entry) const {
    return std::string_view(arena).substr(entry.paramOffset, entry.paramLength);
  }
  std::span<const LexedToken> Tokens(const CommandEntry& entry) const {
    return std::span<const LexedToken>(tokens).subspan(entry.firstToken, entry.tokenCount);
  }
};

struct Label {
  std::string name;   // upper-cased; blanks directly after the colon belong to it
  uint32_t position;  // the entry that follows the label
};

}  // namespace player
