/*
 * Reads command parameters one token at a time. LexToken finds where the next token lies: it skips
 * blanks and commas, then takes a quoted string, a comparison, a one-character operator or a word
 * of letters and digits. GetToken turns that position into a result: it looks variable words up
 * when asked to evaluate, and it expands %NAME% references in quoted text. ExpandPercentVariables
 * rewrites a text in place, one reference per pass, until none is left or a length or count limit
 * stops it.
 */
#include "player/tokens.h"

#include "player/script_text.h"

namespace player {

namespace {

// Commas separate tokens just as blanks do, so "1,2" and "1 2" give the same two tokens.
bool IsSeparator(char c) { return IsScriptBlank(c) || c == ','; }

size_t SkipSeparators(std::string_view text, size_t i) {
  while (i < text.size() && IsSeparator(text[i])) ++i;
  return i;
}

// The caller passes a non-empty text. A '-' followed by a digit is the sign of a number, so "-5"
// is a word, while "- 5", "-x" or a '-' at the end of the text is the operator.
bool IsArithmeticOperator(std::string_view params) {
  switch (params[0]) {
    case '*': case '/': case '+': case '|': case '^': case '%': case '&':
      return true;
    case '-':
      return params.size() < 2 || !IsAsciiDigit(params[1]);
    default:
      return false;
  }
}

bool IsCompareStart(char c) { return c == '=' || c == '<' || c == '>'; }

// Finds the first %NAME% reference the expansion rule looks at: tokens are separated by blanks
// only, must be longer than two characters, and the name starts after the first run of "%".
bool FindReference(std::string_view text, std::string_view& name) {
  // Each pass takes one blank-separated token; an empty token at the end of the text fails the
  // size test and the outer loop then stops.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsScriptBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsScriptBlank(text[i])) ++i;
    std::string_view token = text.substr(start, i - start);
    // Tokens of two characters or fewer never count, so a lone "%%" is left as it is.
    if (token.size() <= 2) continue;
    size_t percent = token.find('%');
    if (percent == std::string_view::npos) continue;
    // The name starts after the first run of '%'. In "%%AB%" the percent is at 0, the name starts
    // at 2 and ends at 4, giving "AB". A token of nothing but '%' has no name.
    size_t nameStart = token.find_first_not_of('%', percent);
    if (nameStart == std::string_view::npos) continue;
    size_t nameEnd = token.find('%', nameStart);
    if (nameEnd == std::string_view::npos) continue;
    name = token.substr(nameStart, nameEnd - nameStart);
    return true;
  }
  return false;
}

}  // namespace

bool ExpandPercentVariables(std::string& text, const VariableStore& variables) {
  // A text without '%' cannot hold a reference, so it is returned at once without scanning tokens.
  if (text.find('%') == std::string::npos) return true;
  std::string pattern;
  std::string value;
  for (int count = 0;; ++count) {
    std::string_view name;
    if (!FindReference(text, name)) return true;
    // The limit is checked only once another reference has been found. A text that needs exactly
    // kMaxSubstitutions replacements still succeeds; one more fails.
    if (count == kMaxSubstitutions) return false;
    // The rebuilt "%NAME%" is always present in the text, because FindReference took the name from
    // between two '%'. text.find replaces its first occurrence, which may lie before the token
    // that was found.
    pattern.assign(1, '%');
    pattern.append(name);
    pattern.push_back('%');
    // A variable that does not exist gives an empty value, so its reference is simply removed.
    value.assign(variables.Get(name));
    size_t at = text.find(pattern);
    // The length is checked before replacing, so a failing step leaves the text as it was after
    // the previous step. For example, a text of 32760 bytes with "%AB%" (4 bytes) and a 20-byte
    // value would grow to 32776, which exceeds 32767.
    if (text.size() - pattern.size() + value.size() > kMaxTextLength) return false;
    text.replace(at, pattern.size(), value);
  }
}

Lexeme LexToken(std::string_view params) {
  Lexeme lex;
  const size_t start = SkipSeparators(params, 0);
  lex.start = start;
  // An empty text, or one of separators only, gives kEnd with every offset at its end.
  if (start == params.size()) {
    lex.textBegin = lex.textEnd = lex.rawEnd = lex.end = start;
    return lex;
  }
  const std::string_view rest = params.substr(start);
  const char first = rest[0];
  // Either quote character opens a string, and only the same character closes it. For "'ab' x",
  // textBegin is 1, textEnd 3, rawEnd 4 and end 5.
  if (first == '"' || first == '\'') {
    const size_t close = rest.find(first, 1);
    lex.kind = LexKind::kQuoted;
    lex.textBegin = start + 1;
    lex.textEnd = close == std::string_view::npos ? params.size() : start + close;
    lex.rawEnd = close == std::string_view::npos ? params.size() : start + close + 1;
  } else if (IsCompareStart(first) || (first == '@' && rest.size() > 1 && IsCompareStart(rest[1]))) {
    size_t i = 0;
    if (rest[i] == '@') ++i;
    if (i < rest.size() && rest[i] == '<') ++i;
    if (i < rest.size() && rest[i] == '>') ++i;
    if (i < rest.size() && rest[i] == '=') ++i;
    lex.kind = LexKind::kCompare;
    lex.textBegin = start;
    lex.textEnd = lex.rawEnd = start + i;
  } else if (IsArithmeticOperator(rest)) {
    lex.kind = LexKind::kOperator;
    lex.textBegin = start;
    lex.textEnd = lex.rawEnd = start + 1;
  } else {
    // A word is an optional '-' followed by letters and digits. When the first character is none
    // of these, as with '.' or a lone '@', the word has zero length.
    size_t i = first == '-' ? 1 : 0;
    while (i < rest.size() && (IsAsciiLetter(rest[i]) || IsAsciiDigit(rest[i]))) ++i;
    lex.kind = LexKind::kWord;
    lex.textBegin = start;
    lex.textEnd = lex.rawEnd = start + i;
  }
  // The end offset includes the separators after the token, so the next read starts at the next
  // token.
  lex.end = SkipSeparators(params, lex.rawEnd);
  return lex;
}

TokenResult GetToken(std::string& destination, std::string_view& params, bool evaluate,
                     const VariableStore& variables) {
  const Lexeme lex = LexToken(params);
  const std::string_view text = params.substr(lex.textBegin, lex.textEnd - lex.textBegin);
  TokenResult result{TokenType::kEnd, false, 0};
  switch (lex.kind) {
    // At the end, destination is cleared and params is emptied, so repeated calls keep returning
    // kEnd.
    case LexKind::kEnd:
      destination.clear();
      params = {};
      return result;
    // Quoted strings are expanded whatever `evaluate` says. On failure the partly expanded text
    // stays in destination, and the caller sees only the flag.
    case LexKind::kQuoted:
      destination.assign(text);
      params.remove_prefix(lex.end);
      result.type = TokenType::kString;
      result.expansionFailed = !ExpandPercentVariables(destination, variables);
      return result;
    case LexKind::kCompare:
      result.type = TokenType::kCompare;
      break;
    case LexKind::kOperator:
      result.type = TokenType::kOperator;
      break;
    case LexKind::kWord:
      if (!evaluate) {
        result.type = TokenType::kName;
      } else {
        // Only a word beginning with a letter is looked up; "-5" or "12ab" is taken as written.
        // The result is classed by the resulting text, so a variable that holds "12" gives kNumber
        // with number 12.
        if (IsVariableWord(text)) {
          destination.assign(variables.Get(text));
        } else {
          destination.assign(text);
        }
        params.remove_prefix(lex.end);
        const bool number = IsScriptNumber(destination);
        result.type = number ? TokenType::kNumber : TokenType::kString;
        if (number) result.number = ScriptAtoi(destination);
        return result;
      }
      break;
  }
  // Comparisons, operators and unevaluated names share this tail: their raw text is copied and the
  // token is consumed.
  destination.assign(text);
  params.remove_prefix(lex.end);
  return result;
}

}  // namespace player
