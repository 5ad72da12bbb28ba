#pragma once
// Reading command parameters: GetToken takes one token from the front of the parameter text,
// and ExpandPercentVariables replaces %NAME% references in quoted strings.
//
// Reading a token has two halves: finding where it lies (LexToken, which depends only on the
// text, so the loader can do it once per line) and working out its value (which depends on the
// variables at the time it is read).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "player/variables.h"

namespace player {

enum class TokenType : uint8_t {
  kString = 0,    // a quoted string, or an evaluated word whose text is not a number
  kNumber = 1,    // an evaluated word whose text is a number
  kName = 2,      // a word, not evaluated
  kCompare = 3,   // a comparison operator
  kOperator = 4,  // a one-character arithmetic operator
  kEnd = 255,     // nothing left
};

// Longest text a token, a substitution or a string result may grow to. No single new value can
// be longer anyway, since the variable store takes 32768 bytes of new variables.
constexpr size_t kMaxTextLength = 32767;

// Substitutions one text may undergo. A value that refers to itself (X holding "%X%") would
// otherwise be replaced for ever.
constexpr int kMaxSubstitutions = 1000;

// Replaces %NAME% references in place. Returns false, leaving a partly expanded text, when the
// substitution limit or kMaxTextLength is exceeded.
bool ExpandPercentVariables(std::string& text, const VariableStore& variables);

enum class LexKind : uint8_t { kEnd, kQuoted, kCompare, kOperator, kWord };

// Where one token lies in a parameter text, as offsets from the position it was read at.
struct Lexeme {
  LexKind kind = LexKind::kEnd;
  size_t start = 0;      // the token's first character (separators before it skipped)
  size_t textBegin = 0;  // the text the token stands for: a quote's content, the operator,
  size_t textEnd = 0;    // the word
  size_t rawEnd = 0;     // the end of the token itself (an open quote runs to the end)
  size_t end = 0;        // after the token and the separators after it
};

// Finds the token at the front of `params`. A word may have zero length, and then nothing
// but the separators before it is consumed.
Lexeme LexToken(std::string_view params);

// Whether an unquoted word refers to a variable (it begins with a letter).
inline bool IsVariableWord(std::string_view word) {
  return !word.empty() && ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z'));
}

struct LexedToken;

struct TokenResult {
  TokenType type;
  bool expansionFailed;  // a quoted string hit the ExpandPercentVariables limits
  int32_t number = 0;    // the value of a kNumber token
  const LexedToken* recorded = nullptr;  // the compiled line's record the token was read from
};

// Takes the next token and the separators after it from the front of `params`. `destination`
// receives the token's text, or for an evaluated variable word the variable's value.
TokenResult GetToken(std::string& destination, std::string_view& params, bool evaluate,
                     const VariableStore& variables);

}  // namespace player
