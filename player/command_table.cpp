/*
 * Merges the rows of every command family into one table, sorted by name, and aborts the process
 * if there are too many rows, too few, or a repeated name. Commands() holds the table in a
 * function-local static, so it is built the first time CommandTable or FindCommand is called.
 * FindCommand binary-searches that table, so a row's index is the command's number.
 */
#include "player/command_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace player {

namespace {

using Table = std::array<CommandRow, kCommandCount>;

// Every command name must come from exactly one family, and all 188 must be there: a missing or
// doubled row is a build mistake that no script could work around.
Table BuildTable() {
  Table table{};
  size_t count = 0;
  for (CommandRows rows : CommandFamilies()) {
    for (const CommandRow& row : rows) {
      // Checked before storing, so a surplus row aborts instead of writing past the array's end.
      if (count == kCommandCount) {
        std::fprintf(stderr, "command table: more than %zu commands\n", kCommandCount);
        std::abort();
      }
      table[count++] = row;
    }
  }
  std::sort(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(count),
            [](const CommandRow& a, const CommandRow& b) { return a.name < b.name; });
  // After sorting, equal names sit next to each other, so comparing neighbours finds every
  // duplicate.
  for (size_t i = 1; i < count; ++i) {
    if (table[i - 1].name == table[i].name) {
      std::fprintf(stderr, "command table: %.*s is defined twice\n",
                   static_cast<int>(table[i].name.size()), table[i].name.data());
      std::abort();
    }
  }
  if (count != kCommandCount) {
    std::fprintf(stderr, "command table: %zu commands instead of %zu\n", count, kCommandCount);
    std::abort();
  }
  return table;
}

const Table& Commands() {
  static const Table table = BuildTable();
  return table;
}

}  // namespace

std::span<const CommandRow> CommandTable() { return Commands(); }

int FindCommand(std::string_view upperWord) {
  const Table& commands = Commands();
  int low = 0;
  int high = static_cast<int>(kCommandCount) - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    // This is the same byte order as the sort's operator<, so the search halves agree with it;
    // "RANDOM" sorts before "RANDOMIZE".
    int order = upperWord.compare(commands[static_cast<size_t>(middle)].name);
    if (order == 0) return middle;
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

}  // namespace player
