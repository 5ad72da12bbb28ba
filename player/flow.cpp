// Flow control: jumps, subroutines, conditions, nested scripts, computed command lines.
#include <algorithm>
#include <array>
#include <string>

#include "player/command_table.h"
#include "player/machine.h"
#include "player/script_text.h"

namespace player {

namespace {

// Unsigned bytes are compared, so bytes above 127 sort after ASCII. When one text is a prefix of
// the other, the shorter comes first: "AB" sorts before "ABC".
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

// Numbers (in the script sense) compare as 32-bit values, other texts byte by byte, folding
// a-z unless the operator starts with "@". A token read as a number brings its value along;
// any other text (quoted, an operator such as a lone "-") is checked here.
bool CompareValues(const std::string& first, const TokenResult& a, std::string_view op,
                   const std::string& second, const TokenResult& b) {
  // A token already read as a number is used as it stands, not parsed again.
  auto numberOf = [](const std::string& text, const TokenResult& token, int32_t& value) {
    if (token.type == TokenType::kNumber) {
      value = token.number;
      return true;
    }
    if (!IsScriptNumber(text)) return false;
    value = ScriptAtoi(text);
    return true;
  };
  int order;
  int32_t x;
  int32_t y;
  // Only two numbers compare by value: "10" > "9". "10" against "9x" compares as text and comes
  // first, since '1' < '9'.
  if (numberOf(first, a, x) && numberOf(second, b, y)) {
    order = x == y ? 0 : (x < y ? -1 : 1);
  } else {
    order = CompareTexts(first, second, !op.empty() && op[0] == '@');
  }
  // The '@' is dropped before the operator is matched. An unknown operator such as "==" makes the
  // condition false.
  if (!op.empty() && op[0] == '@') op.remove_prefix(1);
  if (op == "=") return order == 0;
  if (op == ">") return order > 0;
  if (op == "<") return order < 0;
  if (op == ">=") return order >= 0;
  if (op == "<=") return order <= 0;
  if (op == "<>") return order != 0;
  return false;
}

// Reads "value operator value" for IF and IFSET and compares.
bool ReadCondition(Machine& m) {
  std::string first;
  std::string op;
  std::string second;
  TokenResult a = m.Token(first, true);
  // Only the end of the line is refused; any other token stands as a value.
  if (a.type == TokenType::kEnd) m.CommandError("  Needed a parameter in command:\r\n    ");
  m.NeedNonEmpty(op);
  TokenResult b = m.Token(second, true);
  if (b.type == TokenType::kEnd) m.CommandError("  Needed a parameter in command:\r\n    ");
  return CompareValues(first, a, op, second, b);
}

void RunNamedScript(Machine& m, bool withLabel) {
  std::string name;
  std::string label;
  m.NeedNonEmpty(name);
  if (withLabel) m.NeedNonEmpty(label);
  // The caller's name is put back whether or not the script ran, before the error is raised.
  std::string callerName = m.ScriptName();
  bool ran = withLabel ? m.RunScript(name, std::string_view(label)) : m.RunScript(name);
  m.SetScriptName(callerName);
  if (!ran) m.CommandError("  Error opening script in command:\r\n    ");
}

void CmdGoto(Machine& m) {
  std::string label;
  const TokenResult token = m.NeedNonEmpty(label);
  m.JumpToLabel(label, token.recorded);
}

void CmdGosub(Machine& m) {
  if (!m.PushReturn()) m.ReportScriptError("  Too many GOSUBs.");
  m.GrowIndent();
  CmdGoto(m);
}

void CmdReturn(Machine& m) {
  m.RemoveLeadingBlanks();
  // A RETURN with nothing to return to ends the current script, as EXIT does.
  if (m.PopReturn()) {
    m.ShrinkIndent();
  } else {
    m.Control() = ScriptControl::kEndScript;
  }
  m.Trace("\r\n");
}

void CmdIf(Machine& m) {
  if (ReadCondition(m)) {
    m.Trace("  ***True ");
    m.RunRestOfLineNext();
  } else {
    m.Trace("  ***False");
    // Emptying the parameters drops the rest of the line, so the command after a false condition
    // never runs.
    m.Params() = {};
  }
}

void CmdIfSet(Machine& m) {
  bool holds = ReadCondition(m);
  m.Trace(holds ? "  ***True " : "  ***False");
  VarName name;
  std::string ifTrue;
  std::string ifFalse;
  m.NeedName(name);
  // Both values are read before the choice, so each is required even when it is not used.
  m.NeedValue(ifTrue);
  m.NeedValue(ifFalse);
  m.VarSet(name, holds ? ifTrue : ifFalse);
}

void CmdCall(Machine& m) { RunNamedScript(m, false); }

void CmdCallAndGosub(Machine& m) { RunNamedScript(m, true); }

void CmdInterpret(Machine& m) {
  std::string line;
  m.NeedNonEmpty(line);
  m.RunLineNext(line);
}

void CmdExit(Machine& m) {
  m.RemoveLeadingBlanks();
  // EXIT ends only the running script; END, below, ends every script.
  m.Control() = ScriptControl::kEndScript;
}

void CmdEnd(Machine& m) {
  m.RemoveLeadingBlanks();
  m.Control() = ScriptControl::kEndAll;
}

constexpr std::array kRows = {
    CommandRow{"CALL", CmdCall},       CommandRow{"CALLANDGOSUB", CmdCallAndGosub},
    CommandRow{"END", CmdEnd},         CommandRow{"EXIT", CmdExit},
    CommandRow{"GOSUB", CmdGosub},     CommandRow{"GOTO", CmdGoto},
    CommandRow{"IF", CmdIf},           CommandRow{"IFSET", CmdIfSet},
    CommandRow{"INTERPRET", CmdInterpret}, CommandRow{"RETURN", CmdReturn},
};

}  // namespace

CommandRows FlowCommands() { return kRows; }

}  // namespace player
