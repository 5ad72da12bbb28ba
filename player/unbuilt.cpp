// Commands of the families that are not part of this build yet: each stops the script with a
// clear message naming the command, instead of doing something half-way. A family that is built
// takes its names out of this list and brings its own rows.
#include "player/command_table.h"
#include "player/machine.h"

namespace player {

// Every command of the table is built now: no family is left to stand in for.
CommandRows UnbuiltCommands() { return {}; }

}  // namespace player
