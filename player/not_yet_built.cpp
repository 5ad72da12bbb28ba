// Commands of the families that are not part of this build yet stop the script with a clear
// message naming the command, instead of doing something half-way.
#include "player/command_families.h"
#include "player/interpreter.h"

namespace player {

void NotYetBuilt(Interpreter& in) {
  in.CommandError("  Command not available in this version:\r\n    ");
}

}  // namespace player
