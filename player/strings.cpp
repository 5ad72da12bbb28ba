// String functions; each writes its result into the variable named by its first parameter.
// Results are cut at kMaxTextLength characters, which is more than the variable store can hold.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "player/command_table.h"
#include "player/machine.h"
#include "player/script_text.h"

namespace player {

namespace {

// The result variable and one text parameter.
std::string ReadNameAndText(Machine& m, VarName& name) {
  // Parameters are consumed in script order, so the result name must be read before the text.
  m.NeedName(name);
  std::string text;
  m.NeedValue(text);
  return text;
}

// Negative widths become 0, which makes padding a no-op, and large ones are held at
// kMaxTextLength.
size_t Width(int32_t n) { return std::min<size_t>(n < 0 ? 0 : static_cast<size_t>(n), kMaxTextLength); }

void Pad(Machine& m, char fill, bool front) {
  VarName name;
  m.NeedName(name);
  size_t width = Width(m.NeedNumber());
  std::string text;
  m.NeedValue(text);
  // Text already as wide as the width or wider is kept whole, not cut: STRLPADZERO with width 5
  // and "42" gives "00042", and with "123456" gives it unchanged.
  if (text.size() < width) text.insert(front ? 0 : text.size(), width - text.size(), fill);
  m.VarSet(name, text);
}

void CmdStrAddBackslash(Machine& m) {
  VarName name;
  std::string text = ReadNameAndText(m, name);
  std::string result(TrimBlanks(text));
  // After trimming, "dir " becomes "dir\", while "C:", "dir\" and an empty text stay as they are.
  if (!result.empty() && result.back() != ':' && result.back() != '\\') result += '\\';
  m.VarSet(name, result);
}

void CmdStrFind(Machine& m) {
  VarName name;
  m.NeedName(name);
  // Only the low byte of the flag counts, so 256 means no case folding.
  bool foldCase = (m.NeedNumber() & 0xFF) != 0;
  std::string needle;
  std::string haystack;
  m.NeedValue(needle);
  m.NeedValue(haystack);
  if (foldCase) {
    UpperCaseInPlace(needle);
    UpperCaseInPlace(haystack);
  }
  size_t at = haystack.find(needle);
  // The position is 1-based and 0 means not found; an empty needle is found at 1.
  m.VarSetNumber(name, at == std::string::npos ? 0 : static_cast<int32_t>(at + 1));
}

void CmdStrFirst(Machine& m) {
  VarName first;
  VarName rest;
  std::string delimiters;
  m.NeedName(first);
  m.NeedName(rest);
  m.NeedValue(delimiters);
  // The value is copied because rest is overwritten before first is set. With rest "a,b,c" and
  // delimiters ",", first gets "a" and rest gets "b,c".
  std::string value(m.VarGet(rest.text));
  size_t at = value.find_first_of(delimiters);
  if (at == std::string::npos) {
    m.VarSet(rest, {});
    m.VarSet(first, value);
  } else {
    m.VarSet(rest, std::string_view(value).substr(at + 1));
    m.VarSet(first, std::string_view(value).substr(0, at));
  }
}

void CmdStrIsLabel(Machine& m) {
  VarName name;
  std::string label = ReadNameAndText(m, name);
  UpperCaseInPlace(label);
  // Labels are looked up upper-cased, so the test ignores the case of the script text.
  m.VarSet(name, m.HasLabel(label) ? "1" : "0");
}

void CmdStrIsNumeric(Machine& m) {
  VarName name;
  // " -12" gives "1"; "1.5" and "" give "0".
  bool numeric = IsScriptNumber(ReadNameAndText(m, name));
  m.VarSet(name, numeric ? "1" : "0");
}

void CmdStrLCase(Machine& m) {
  VarName name;
  std::string text = ReadNameAndText(m, name);
  for (char& c : text) c = ToLowerAscii(c);
  m.VarSet(name, text);
}

void CmdStrUCase(Machine& m) {
  VarName name;
  std::string text = ReadNameAndText(m, name);
  UpperCaseInPlace(text);
  m.VarSet(name, text);
}

void CmdStrLength(Machine& m) {
  VarName name;
  size_t length = ReadNameAndText(m, name).size();
  // The length counts bytes of the expanded text.
  m.VarSetNumber(name, static_cast<int32_t>(length));
}

void CmdStrLPad(Machine& m) { Pad(m, ' ', true); }
void CmdStrLPadZero(Machine& m) { Pad(m, '0', true); }
void CmdStrRPad(Machine& m) { Pad(m, ' ', false); }

void CmdStrPiece(Machine& m) {
  VarName name;
  m.NeedName(name);
  int32_t start = m.NeedNumber();
  int32_t length = m.NeedNumber();
  std::string text;
  m.NeedValue(text);
  // Start 0 counts as 1; a negative length reaches to the end of the text.
  size_t from = start <= 1 ? 0 : static_cast<size_t>(start) - 1;
  // A start past the end gives an empty text. For example, "abcdef" with start 3 and length 2
  // gives "cd", and substr cuts any longer count at the end.
  if (from >= text.size()) {
    m.VarSet(name, {});
    return;
  }
  size_t count = length < 0 ? std::string::npos : static_cast<size_t>(length);
  m.VarSet(name, std::string_view(text).substr(from, count));
}

void CmdStrRepeat(Machine& m) {
  VarName name;
  std::string character;
  m.NeedName(name);
  const TokenResult token = m.Token(character, true);
  if (token.type == TokenType::kEnd || character.empty()) {
    m.CommandError("  Needed a non-empty parameter in command:\r\n    ");
  }
  // A number token gives the character with that code's low byte, so 65 gives "A". Any other token
  // gives its first character.
  char c = token.type == TokenType::kNumber ? static_cast<char>(token.number & 0xFF) : character[0];
  size_t count = Width(m.NeedNumber());
  // A zero character code makes an empty text, as it ends the text at once.
  m.VarSet(name, c == '\0' ? std::string() : std::string(count, c));
}

void CmdStrTrim(Machine& m) {
  VarName name;
  std::string text = ReadNameAndText(m, name);
  // Blanks are trimmed on both sides, by the same blank rule as the loader.
  m.VarSet(name, TrimBlanks(text));
}

// Pairs each script command name with its handler for the command table.
constexpr std::array kRows = {
    CommandRow{"STRADDBACKSLASH", CmdStrAddBackslash},
    CommandRow{"STRFIND", CmdStrFind},
    CommandRow{"STRFIRST", CmdStrFirst},
    CommandRow{"STRISLABEL", CmdStrIsLabel},
    CommandRow{"STRISNUMERIC", CmdStrIsNumeric},
    CommandRow{"STRLCASE", CmdStrLCase},
    CommandRow{"STRLENGTH", CmdStrLength},
    CommandRow{"STRLPAD", CmdStrLPad},
    CommandRow{"STRLPADZERO", CmdStrLPadZero},
    CommandRow{"STRPIECE", CmdStrPiece},
    CommandRow{"STRREPEAT", CmdStrRepeat},
    CommandRow{"STRRPAD", CmdStrRPad},
    CommandRow{"STRTRIM", CmdStrTrim},
    CommandRow{"STRUCASE", CmdStrUCase},
};

}  // namespace

CommandRows StringCommands() { return kRows; }

}  // namespace player
