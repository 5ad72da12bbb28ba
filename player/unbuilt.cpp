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
    // system
    CommandRow{"DELAY", NotYetBuilt},
    CommandRow{"DELAYUNTIL", NotYetBuilt},
    CommandRow{"MCISENDSTRING", NotYetBuilt},
    CommandRow{"PRINTBEGIN", NotYetBuilt},
    CommandRow{"PRINTEND", NotYetBuilt},
    CommandRow{"PRINTPAGEADV", NotYetBuilt},
    CommandRow{"SOUND", NotYetBuilt},
    CommandRow{"SYSTEMCOLORS", NotYetBuilt},
    CommandRow{"SYSTEMCOMMANDLINE", NotYetBuilt},
    CommandRow{"SYSTEMCURRENTEXE", NotYetBuilt},
    CommandRow{"SYSTEMCURRENTSCRIPT", NotYetBuilt},
    CommandRow{"SYSTEMDATETIME", NotYetBuilt},
    CommandRow{"SYSTEMMEMORY", NotYetBuilt},
    CommandRow{"SYSTEMOSMAJOR", NotYetBuilt},
    CommandRow{"SYSTEMOSMINOR", NotYetBuilt},
    CommandRow{"SYSTEMPLATFORM", NotYetBuilt},
    CommandRow{"SYSTEMTIMER", NotYetBuilt},
    CommandRow{"SYSTEMUSEDIRECTSOUND", NotYetBuilt},
    CommandRow{"SYSTEMUSEMMX", NotYetBuilt},
    // files
    CommandRow{"DIRCHANGE", NotYetBuilt},
    CommandRow{"DIRCURRENT", NotYetBuilt},
    CommandRow{"DIREXISTS", NotYetBuilt},
    CommandRow{"DIRMAKE", NotYetBuilt},
    CommandRow{"DIRREMOVE", NotYetBuilt},
    CommandRow{"DRIVEAVAIL", NotYetBuilt},
    CommandRow{"DRIVESIZE", NotYetBuilt},
    CommandRow{"ENVGET", NotYetBuilt},
    CommandRow{"ENVSET", NotYetBuilt},
    CommandRow{"EXECUTE", NotYetBuilt},
    CommandRow{"FILEAPPEND", NotYetBuilt},
    CommandRow{"FILECDROM", NotYetBuilt},
    CommandRow{"FILECLOSE", NotYetBuilt},
    CommandRow{"FILECOPY", NotYetBuilt},
    CommandRow{"FILECREATE", NotYetBuilt},
    CommandRow{"FILEDELETE", NotYetBuilt},
    CommandRow{"FILEEOF", NotYetBuilt},
    CommandRow{"FILEEXISTS", NotYetBuilt},
    CommandRow{"FILEFIND", NotYetBuilt},
    CommandRow{"FILEFINDNEXT", NotYetBuilt},
    CommandRow{"FILEFULLPATH", NotYetBuilt},
    CommandRow{"FILEGETATTRIB", NotYetBuilt},
    CommandRow{"FILELIST", NotYetBuilt},
    CommandRow{"FILEOPEN", NotYetBuilt},
    CommandRow{"FILEPIECES", NotYetBuilt},
    CommandRow{"FILEREAD", NotYetBuilt},
    CommandRow{"FILEREMOTE", NotYetBuilt},
    CommandRow{"FILEREMOVABLE", NotYetBuilt},
    CommandRow{"FILERENAME", NotYetBuilt},
    CommandRow{"FILESETATTRIB", NotYetBuilt},
    CommandRow{"FILESIZE", NotYetBuilt},
    CommandRow{"FILETEMP", NotYetBuilt},
    CommandRow{"FILEWRITE", NotYetBuilt},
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
