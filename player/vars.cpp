// The VAR commands: set, free, list, and save and restore groups of variables.
#include <string>
#include <vector>

#include "player/command_families.h"
#include "player/interpreter.h"

namespace player {

namespace {

// Reads variable names until the parameter text ends, a comment or ";" starts, or something
// that is not a name comes (a zero-length word included, so nothing can loop).
std::vector<std::string> ReadNames(Interpreter& in) {
  std::vector<std::string> names;
  std::string& name = in.Scratch(0);
  for (;;) {
    std::string_view& params = in.Params();
    if (params.empty() || params[0] == '#' || params[0] == ';') break;
    std::string_view before = params;
    TokenType type = in.Token(name, false).type;
    if (type == TokenType::kEnd) break;  // only separators were left, and they are gone
    if (type != TokenType::kName || name.empty()) {
      params = before;
      break;
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace

void CmdVarSet(Interpreter& in) {
  std::string& name = in.Scratch(0);
  std::string& value = in.Scratch(1);
  in.NeedName(name);
  in.NeedValue(value);
  if (value == "=") in.NeedValue(value);
  in.VarSet(name, value);
}

void CmdVarFree(Interpreter& in) {
  std::vector<std::string> names = ReadNames(in);
  if (names.empty()) in.CommandError("  Needed a variable in command:\r\n    ");
  for (const std::string& name : names) in.VarSet(name, {});
}

void CmdVarPush(Interpreter& in) {
  std::vector<std::string> names = ReadNames(in);
  if (!in.VarStack().Push(names, in.Variables())) {
    in.CommandError("  Variable stack full in command:\r\n    ");
  }
}

void CmdVarPop(Interpreter& in) {
  in.RemoveLeadingBlanks();
  in.VarStack().Pop([&in](const std::string& name, const std::string& value) { in.VarSet(name, value); });
}

void CmdVarList(Interpreter& in) {
  in.RemoveLeadingBlanks();
  const EngineHooks& hooks = in.Hooks();
  if (!hooks.displayExists || !hooks.displayExists()) {
    in.ReportScriptError("  A window hasn't been created yet (use ScreenGraphics first).\r\n");
  }
  if (in.Debugging()) in.Trace("\r\n");
  std::string line;
  in.Variables().ForEach([&](std::string_view name, std::string_view value) {
    line.assign(name);
    line += '=';
    line.append(value);
    if (in.Debugging()) {
      line += "\r\n";
      in.Trace(line);
      in.FlushTrace(true);
    } else if (hooks.textOut) {
      line += '\n';
      hooks.textOut(line);
    }
  });
}

}  // namespace player
