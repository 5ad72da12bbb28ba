// Flow control: jumps, subroutines, conditions, nested scripts, computed command lines.
#include <string>

#include "player/command_families.h"
#include "player/interpreter.h"
#include "player/script_text.h"

namespace player {

namespace {

int CompareTexts(std::string_view a, std::string_view b, bool caseSensitive) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(caseSensitive ? a[i] : ToUpperAscii(a[i]));
    unsigned char y = static_cast<unsigned char>(caseSensitive ? b[i] : ToUpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Reads "value operator value" for IF and IFSET and compares.
bool ReadCondition(Interpreter& in) {
  std::string& first = in.Scratch(0);
  std::string& op = in.Scratch(1);
  std::string& second = in.Scratch(2);
  in.NeedValue(first);
  in.NeedNonEmpty(op);
  in.NeedValue(second);
  return CompareValues(first, op, second);
}

void RunNamedScript(Interpreter& in, bool withLabel) {
  std::string name;
  std::string label;
  in.NeedNonEmpty(in.Scratch(0));
  name = in.Scratch(0);
  if (withLabel) {
    in.NeedNonEmpty(in.Scratch(0));
    label = in.Scratch(0);
  }
  std::string callerName = in.ScriptName();
  Interpreter::CommandState state = in.SaveCommandState();
  bool ran = withLabel ? in.RunScript(name, std::string_view(label)) : in.RunScript(name);
  in.SetScriptName(callerName);
  in.RestoreCommandState(state);
  if (!ran) in.CommandError("  Error opening script in command:\r\n    ");
}

}  // namespace

bool CompareValues(std::string_view first, std::string_view op, std::string_view second) {
  int order;
  if (IsScriptNumber(first) && IsScriptNumber(second)) {
    int32_t a = ScriptAtoi(first);
    int32_t b = ScriptAtoi(second);
    order = a == b ? 0 : (a < b ? -1 : 1);
  } else {
    order = CompareTexts(first, second, !op.empty() && op[0] == '@');
  }
  if (!op.empty() && op[0] == '@') op.remove_prefix(1);
  if (op == "=") return order == 0;
  if (op == ">") return order > 0;
  if (op == "<") return order < 0;
  if (op == ">=") return order >= 0;
  if (op == "<=") return order <= 0;
  if (op == "<>") return order != 0;
  return false;
}

void CmdGoto(Interpreter& in) {
  std::string& label = in.Scratch(0);
  in.NeedNonEmpty(label);
  in.JumpToLabel(label);
}

void CmdGosub(Interpreter& in) {
  if (!in.PushReturn()) in.ReportScriptError("  Too many GOSUBs.");
  in.GrowIndent();
  CmdGoto(in);
}

void CmdReturn(Interpreter& in) {
  in.RemoveLeadingBlanks();
  if (in.PopReturn()) {
    in.ShrinkIndent();
  } else {
    in.Control() = ScriptControl::kEndScript;
  }
  in.Trace("\r\n");
}

void CmdIf(Interpreter& in) {
  if (ReadCondition(in)) {
    in.Trace("  ***True ");
    in.SetLineBuffer(in.Params());
    in.Params() = {};
    in.Control() = ScriptControl::kRunLine;
  } else {
    in.Trace("  ***False");
    in.Params() = {};
  }
}

void CmdIfSet(Interpreter& in) {
  bool holds = ReadCondition(in);
  in.Trace(holds ? "  ***True " : "  ***False");
  std::string& name = in.Scratch(0);
  std::string& ifTrue = in.Scratch(1);
  std::string& ifFalse = in.Scratch(2);
  in.NeedName(name);
  in.NeedValue(ifTrue);
  in.NeedValue(ifFalse);
  in.VarSet(name, holds ? ifTrue : ifFalse);
}

void CmdCall(Interpreter& in) { RunNamedScript(in, false); }

void CmdCallAndGosub(Interpreter& in) { RunNamedScript(in, true); }

void CmdInterpret(Interpreter& in) {
  std::string& line = in.Scratch(0);
  in.NeedNonEmpty(line);
  in.SetLineBuffer(line);
  in.Params() = {};
  in.Control() = ScriptControl::kRunLine;
}

void CmdExit(Interpreter& in) {
  in.RemoveLeadingBlanks();
  in.Control() = ScriptControl::kEndScript;
}

void CmdEnd(Interpreter& in) {
  in.RemoveLeadingBlanks();
  in.Control() = ScriptControl::kEndAll;
}

}  // namespace player
