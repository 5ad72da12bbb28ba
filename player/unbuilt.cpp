// Commands of the families that are not part of this build yet: each stops the script with a
// clear message naming the command, instead of doing something half-way. A family that is built
// takes its names out of this list and brings its own rows.
#include <array>

#include "player/command_table.h"
#include "player/machine.h"

namespace player {

namespace {

void NotYetBuilt(Machine& m) { m.CommandError("  Command not available in this version:\r\n    "); }

constexpr std::array kRows = {
    // bitmaps
    // input
    CommandRow{"INPUTCHAR", NotYetBuilt},
    CommandRow{"INPUTCHARORDELAY", NotYetBuilt},
    CommandRow{"INPUTMSGWIN", NotYetBuilt},
    CommandRow{"INPUTSTR", NotYetBuilt},
    CommandRow{"INPUTSTRWIN", NotYetBuilt},
    CommandRow{"MOUSEADD", NotYetBuilt},
    CommandRow{"MOUSEAREA", NotYetBuilt},
    CommandRow{"MOUSEMODE", NotYetBuilt},
    CommandRow{"MOUSEPOP", NotYetBuilt},
    CommandRow{"MOUSEPRESENT", NotYetBuilt},
    CommandRow{"MOUSEPUSHANDREMOVEALL", NotYetBuilt},
    CommandRow{"MOUSEREMOVE", NotYetBuilt},
    CommandRow{"MOUSEREMOVEALL", NotYetBuilt},
    CommandRow{"MOUSESETXY", NotYetBuilt},
    CommandRow{"MOUSEX", NotYetBuilt},
    CommandRow{"MOUSEY", NotYetBuilt},
    // screen
};

}  // namespace

CommandRows UnbuiltCommands() { return kRows; }

}  // namespace player
