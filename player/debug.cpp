// DEBUGFILE and DEBUGTEXT: the trace file and free text in it. The trace itself belongs to the
// core, which writes every command line into it.
#include <array>
#include <string>

#include "player/command_table.h"
#include "player/machine.h"

namespace player {

namespace {

void CmdDebugFile(Machine& m) {
  std::string name;
  m.NeedValue(name);
  m.OpenDebugFile(name);
}

void CmdDebugText(Machine& m) {
  std::string text;
  m.NeedValue(text);
  if (!m.Debugging()) return;
  std::string entry = "\r\n" + text + "\r\n";
  m.Trace(entry);
  m.FlushTrace(true);
}

constexpr std::array kRows = {
    CommandRow{"DEBUGFILE", CmdDebugFile},
    CommandRow{"DEBUGTEXT", CmdDebugText},
};

}  // namespace

CommandRows DebugCommands() { return kRows; }

}  // namespace player
