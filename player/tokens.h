#pragma once
// Reading command parameters: GetToken takes one token from the front of the parameter text,
// and ExpandPercentVariables replaces %NAME% references in quoted strings.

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

// Longest text a token, a substitution or a string result may grow to. No single value can be
// longer anyway, since the whole variable store holds 32768 bytes.
constexpr size_t kMaxTextLength = 32767;

// Substitutions one text may undergo. A value that refers to itself (X holding "%X%") would
// otherwise be replaced for ever.
constexpr int kMaxSubstitutions = 1000;

// Replaces %NAME% references in place. Returns false, leaving a partly expanded text, when the
// substitution limit or kMaxTextLength is exceeded.
bool ExpandPercentVariables(std::string& text, const VariableStore& variables);

struct TokenResult {
  TokenType type;
  bool expansionFailed;  // a quoted string hit the ExpandPercentVariables limits
};

// Takes the next token and the separators after it from the front of `params`. `destination`
// receives the token's text, or for an evaluated variable word the variable's value.
TokenResult GetToken(std::string& destination, std::string_view& params, bool evaluate,
                     const VariableStore& variables);

}  // namespace player
