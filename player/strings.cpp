// String functions; each writes its result into the variable named by its first parameter.
// Results are cut at kMaxTextLength characters, which is more than the variable store can hold.
#include <algorithm>
#include <cstdint>
#include <string>

#include "player/command_families.h"
#include "player/interpreter.h"
#include "player/script_text.h"

namespace player {

namespace {

// The result variable and one text parameter.
std::string& ReadNameAndText(Interpreter& in, std::string& name) {
  in.NeedName(name);
  std::string& text = in.Scratch(1);
  in.NeedValue(text);
  return text;
}

size_t Width(int32_t n) { return std::min<size_t>(n < 0 ? 0 : static_cast<size_t>(n), kMaxTextLength); }

void Pad(Interpreter& in, char fill, bool front) {
  std::string& name = in.Scratch(0);
  in.NeedName(name);
  size_t width = Width(in.NeedNumber());
  std::string& text = in.Scratch(1);
  in.NeedValue(text);
  if (text.size() < width) text.insert(front ? 0 : text.size(), width - text.size(), fill);
  in.VarSet(name, text);
}

}  // namespace

void CmdStrAddBackslash(Interpreter& in) {
  std::string& name = in.Scratch(0);
  std::string result(TrimBlanks(ReadNameAndText(in, name)));
  if (!result.empty() && result.back() != ':' && result.back() != '\\') result += '\\';
  in.VarSet(name, result);
}

void CmdStrFind(Interpreter& in) {
  std::string& name = in.Scratch(0);
  in.NeedName(name);
  bool foldCase = (in.NeedNumber() & 0xFF) != 0;
  std::string& needle = in.Scratch(1);
  std::string& haystack = in.Scratch(2);
  in.NeedValue(needle);
  in.NeedValue(haystack);
  if (foldCase) {
    UpperCaseInPlace(needle);
    UpperCaseInPlace(haystack);
  }
  size_t at = haystack.find(needle);
  in.VarSet(name, FormatInt(at == std::string::npos ? 0 : static_cast<int32_t>(at + 1)));
}

void CmdStrFirst(Interpreter& in) {
  std::string& first = in.Scratch(0);
  std::string& rest = in.Scratch(1);
  std::string& delimiters = in.Scratch(2);
  in.NeedName(first);
  in.NeedName(rest);
  in.NeedValue(delimiters);
  std::string value(in.VarGet(rest));
  size_t at = value.find_first_of(delimiters);
  if (at == std::string::npos) {
    in.VarSet(rest, {});
    in.VarSet(first, value);
  } else {
    in.VarSet(rest, std::string_view(value).substr(at + 1));
    in.VarSet(first, std::string_view(value).substr(0, at));
  }
}

void CmdStrIsLabel(Interpreter& in) {
  std::string& name = in.Scratch(0);
  std::string& label = ReadNameAndText(in, name);
  UpperCaseInPlace(label);
  in.VarSet(name, in.HasLabel(label) ? "1" : "0");
}

void CmdStrIsNumeric(Interpreter& in) {
  std::string& name = in.Scratch(0);
  bool numeric = IsScriptNumber(ReadNameAndText(in, name));
  in.VarSet(name, numeric ? "1" : "0");
}

void CmdStrLCase(Interpreter& in) {
  std::string& name = in.Scratch(0);
  std::string& text = ReadNameAndText(in, name);
  for (char& c : text) c = ToLowerAscii(c);
  in.VarSet(name, text);
}

void CmdStrUCase(Interpreter& in) {
  std::string& name = in.Scratch(0);
  std::string& text = ReadNameAndText(in, name);
  UpperCaseInPlace(text);
  in.VarSet(name, text);
}

void CmdStrLength(Interpreter& in) {
  std::string& name = in.Scratch(0);
  size_t length = ReadNameAndText(in, name).size();
  in.VarSet(name, FormatInt(static_cast<int32_t>(length)));
}

void CmdStrLPad(Interpreter& in) { Pad(in, ' ', true); }
void CmdStrLPadZero(Interpreter& in) { Pad(in, '0', true); }
void CmdStrRPad(Interpreter& in) { Pad(in, ' ', false); }

void CmdStrPiece(Interpreter& in) {
  std::string& name = in.Scratch(0);
  in.NeedName(name);
  int32_t start = in.NeedNumber();
  int32_t length = in.NeedNumber();
  std::string& text = in.Scratch(1);
  in.NeedValue(text);
  // Start 0 counts as 1; a negative length reaches to the end of the text.
  size_t from = start <= 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= text.size()) {
    in.VarSet(name, {});
    return;
  }
  size_t count = length < 0 ? std::string::npos : static_cast<size_t>(length);
  in.VarSet(name, std::string_view(text).substr(from, count));
}

void CmdStrRepeat(Interpreter& in) {
  std::string& name = in.Scratch(0);
  std::string& character = in.Scratch(1);
  in.NeedName(name);
  TokenType type = in.Token(character, true).type;
  if (type == TokenType::kEnd || character.empty()) {
    in.CommandError("  Needed a non-empty parameter in command:\r\n    ");
  }
  char c = type == TokenType::kNumber ? static_cast<char>(ScriptAtoi(character) & 0xFF) : character[0];
  size_t count = Width(in.NeedNumber());
  // A zero character code makes an empty text, as it ends the text at once.
  in.VarSet(name, c == '\0' ? std::string() : std::string(count, c));
}

void CmdStrTrim(Interpreter& in) {
  std::string& name = in.Scratch(0);
  std::string result(TrimBlanks(ReadNameAndText(in, name)));
  in.VarSet(name, result);
}

}  // namespace player
