#pragma once
// The table of the 188 script commands, sorted by name in byte order so the loader can find a
// command word by binary search once, at load time.
//
// The core lists no command: each family defines its own rows (name and handler) next to its
// handlers, and families.cpp names the families the player is made of. The table is put
// together from those rows the first time it is needed.

#include <cstddef>
#include <span>
#include <string_view>

namespace player {

class Machine;
using CommandHandler = void (*)(Machine&);

struct CommandRow {
  std::string_view name;
  CommandHandler handler;
};

using CommandRows = std::span<const CommandRow>;

constexpr size_t kCommandCount = 188;

// The families' rows merged and sorted; an index into it is a command's number in the image.
std::span<const CommandRow> CommandTable();

// The index of an upper-case command word, or -1.
int FindCommand(std::string_view upperWord);

// The rows of every family of the player (families.cpp).
std::span<const CommandRows> CommandFamilies();

}  // namespace player
