// DEBUGFILE and DEBUGTEXT: the trace file and free text in it.
#include <string>

#include "player/command_families.h"
#include "player/interpreter.h"

namespace player {

void CmdDebugFile(Interpreter& in) {
  std::string& name = in.Scratch(0);
  in.NeedValue(name);
  in.OpenDebugFile(name);
}

void CmdDebugText(Interpreter& in) {
  std::string& text = in.Scratch(0);
  in.NeedValue(text);
  if (!in.Debugging()) return;
  std::string entry = "\r\n" + text + "\r\n";
  in.Trace(entry);
  in.FlushTrace(true);
}

}  // namespace player
