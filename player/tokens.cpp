#include "player/tokens.h"

#include "player/script_text.h"

namespace player {

namespace {

bool IsSeparator(char c) { return IsScriptBlank(c) || c == ','; }

void SkipSeparators(std::string_view& params) {
  size_t i = 0;
  while (i < params.size() && IsSeparator(params[i])) ++i;
  params.remove_prefix(i);
}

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
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsScriptBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsScriptBlank(text[i])) ++i;
    std::string_view token = text.substr(start, i - start);
    if (token.size() <= 2) continue;
    size_t percent = token.find('%');
    if (percent == std::string_view::npos) continue;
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
  if (text.find('%') == std::string::npos) return true;
  std::string pattern;
  std::string value;
  for (int count = 0;; ++count) {
    std::string_view name;
    if (!FindReference(text, name)) return true;
    if (count == kMaxSubstitutions) return false;
    pattern.assign(1, '%');
    pattern.append(name);
    pattern.push_back('%');
    value.assign(variables.Get(name));
    size_t at = text.find(pattern);
    if (text.size() - pattern.size() + value.size() > kMaxTextLength) return false;
    text.replace(at, pattern.size(), value);
  }
}

TokenResult GetToken(std::string& destination, std::string_view& params, bool evaluate,
                     const VariableStore& variables) {
  SkipSeparators(params);
  if (params.empty()) {
    destination.clear();
    return {TokenType::kEnd, false};
  }
  char first = params[0];
  if (first == '"' || first == '\'') {
    size_t close = params.find(first, 1);
    size_t end = close == std::string_view::npos ? params.size() : close;
    destination.assign(params.substr(1, end - 1));
    params.remove_prefix(close == std::string_view::npos ? params.size() : close + 1);
    SkipSeparators(params);
    bool expanded = ExpandPercentVariables(destination, variables);
    return {TokenType::kString, !expanded};
  }
  if (IsCompareStart(first) || (first == '@' && params.size() > 1 && IsCompareStart(params[1]))) {
    size_t i = 0;
    if (params[i] == '@') ++i;
    if (i < params.size() && params[i] == '<') ++i;
    if (i < params.size() && params[i] == '>') ++i;
    if (i < params.size() && params[i] == '=') ++i;
    destination.assign(params.substr(0, i));
    params.remove_prefix(i);
    SkipSeparators(params);
    return {TokenType::kCompare, false};
  }
  if (IsArithmeticOperator(params)) {
    destination.assign(1, first);
    params.remove_prefix(1);
    SkipSeparators(params);
    return {TokenType::kOperator, false};
  }
  size_t i = first == '-' ? 1 : 0;
  while (i < params.size() && (IsAsciiLetter(params[i]) || IsAsciiDigit(params[i]))) ++i;
  std::string_view word = params.substr(0, i);
  params.remove_prefix(i);
  SkipSeparators(params);
  if (!evaluate) {
    destination.assign(word);
    return {TokenType::kName, false};
  }
  if (!word.empty() && IsAsciiLetter(word[0])) {
    destination.assign(variables.Get(word));
  } else {
    destination.assign(word);
  }
  return {IsScriptNumber(destination) ? TokenType::kNumber : TokenType::kString, false};
}

}  // namespace player
