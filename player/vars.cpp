// The VAR commands: set, free, list, and save and restore groups of variables. The family's
// state is the VARPUSH/VARPOP stack.
#include <array>
#include <string>
#include <vector>

#include "player/command_table.h"
#include "player/machine.h"

namespace player {

namespace {

struct VarStackState : FamilyState {
  VariableStack stack;
};

// Reads variable names until the parameter text ends, a comment or ";" starts, or something
// that is not a name comes (a zero-length word included, so nothing can loop); then
// `stoppedAtOther` is set and the parameter text starts with that.
std::vector<std::string> ReadNames(Machine& m, bool* stoppedAtOther = nullptr) {
  std::vector<std::string> names;
  std::string name;
  if (stoppedAtOther != nullptr) *stoppedAtOther = false;
  for (;;) {
    std::string_view& params = m.Params();
    if (params.empty() || params[0] == '#' || params[0] == ';') break;
    std::string_view before = params;
    TokenType type = m.Token(name, false).type;
    if (type == TokenType::kEnd) break;  // only separators were left, and they are gone
    if (type != TokenType::kName || name.empty()) {
      m.Params() = before;
      if (stoppedAtOther != nullptr) *stoppedAtOther = true;
      break;
    }
    names.push_back(name);
  }
  return names;
}

void CmdVarSet(Machine& m) {
  VarName name;
  std::string value;
  m.NeedName(name);
  m.NeedValue(value);
  if (value == "=") m.NeedValue(value);
  m.VarSet(name, value);
}

void CmdVarFree(Machine& m) {
  bool stoppedAtOther = false;
  std::vector<std::string> names = ReadNames(m, &stoppedAtOther);
  // No name at all, or something else (a quoted text, a number) where a name belongs.
  if (names.empty() || stoppedAtOther) m.CommandError("  Needed a variable in command:\r\n    ");
  for (const std::string& name : names) m.VarSet(name, {});
}

void CmdVarPush(Machine& m) {
  std::vector<std::string> names = ReadNames(m);
  if (!m.State<VarStackState>().stack.Push(names, m.Variables())) {
    m.CommandError("  Variable stack full in command:\r\n    ");
  }
}

void CmdVarPop(Machine& m) {
  m.RemoveLeadingBlanks();
  m.State<VarStackState>().stack.Pop(
      [&m](const std::string& name, const std::string& value) { m.VarSet(name, value); });
}

void CmdVarList(Machine& m) {
  m.RemoveLeadingBlanks();
  EngineDisplay& display = m.Display();
  if (!display.WindowExists()) {
    m.ReportScriptError("  A window hasn't been created yet (use ScreenGraphics first).\r\n");
  }
  if (m.Debugging()) m.Trace("\r\n");
  std::string line;
  m.Variables().ForEach([&](std::string_view name, std::string_view value) {
    line.assign(name);
    line += '=';
    line.append(value);
    if (m.Debugging()) {
      line += "\r\n";
      m.Trace(line);
      m.FlushTrace(true);
    } else {
      line += '\n';
      display.TextOut(line);
    }
  });
}

constexpr std::array kRows = {
    CommandRow{"VARFREE", CmdVarFree}, CommandRow{"VARLIST", CmdVarList},
    CommandRow{"VARPOP", CmdVarPop},   CommandRow{"VARPUSH", CmdVarPush},
    CommandRow{"VARSET", CmdVarSet},
};

}  // namespace

CommandRows VariableCommands() { return kRows; }

}  // namespace player
