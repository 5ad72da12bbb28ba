#pragma once
// The table of the 188 script commands, sorted by name in byte order so the loader can find a
// command word by binary search once, at load time.

#include <array>
#include <cstddef>
#include <string_view>

namespace player {

class Interpreter;
using CommandHandler = void (*)(Interpreter&);

struct CommandInfo {
  std::string_view name;
  CommandHandler handler;
};

constexpr size_t kCommandCount = 188;

const std::array<CommandInfo, kCommandCount>& CommandTable();

// The index of an upper-case command word, or -1.
int FindCommand(std::string_view upperWord);

}  // namespace player
