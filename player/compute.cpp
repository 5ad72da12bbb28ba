// Integer arithmetic and random numbers. All arithmetic is 32-bit and wraps.
#include "player/compute.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "player/command_table.h"
#include "player/script_text.h"

namespace player {

namespace {

int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Returns false for an operator character COMPUTE does not know.
bool Apply(char op, int32_t a, int32_t b, int32_t& result) {
  switch (op) {
    case '+': result = Wrap(int64_t{a} + b); return true;
    case '-': result = Wrap(int64_t{a} - b); return true;
    case '*': result = Wrap(int64_t{a} * b); return true;
    // Division by zero gives 0; the one overflowing quotient (most negative / -1) wraps back
    // to the most negative number, and its remainder is 0.
    case '/': result = b == 0 ? 0 : Wrap(int64_t{a} / b); return true;
    case '%': result = b == 0 ? 0 : static_cast<int32_t>(int64_t{a} % b); return true;
    case '&': result = a & b; return true;
    case '|': result = a | b; return true;
    case '^': result = a ^ b; return true;
    default: return false;
  }
}

uint32_t DrawRandom(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return (state >> 16) & 0x7FFFu;
}

void CmdCompute(Machine& m) {
  VarName name;
  std::string a;
  std::string op;
  std::string b;
  m.NeedName(name);
  TokenResult first = m.Token(a, true);
  if (a == "=") {
    first = m.Token(a, true);
    if (first.type != TokenType::kNumber) m.CommandError("  Needed a number in command:\r\n    ");
  } else if (first.type != TokenType::kNumber) {
    m.CommandError("  Error in compute command:\r\n    ");
  }
  if (m.Token(op, true).type == TokenType::kEnd) m.CommandError("  Needed a parameter in command:\r\n    ");
  int32_t second;
  if (op.size() > 1 && op[0] == '-') {
    // "7 -3": the negative literal right after the first value carries the operator.
    second = ScriptAtoi(std::string_view(op).substr(1));
    op.resize(1);
  } else {
    const TokenResult token = m.Token(b, true);
    if (token.type != TokenType::kNumber) m.CommandError("  Needed a number in command:\r\n    ");
    second = token.number;
  }
  int32_t result;
  if (op.empty() || !Apply(op[0], first.number, second, result)) {
    m.CommandError("  Unknown operator in command:\r\n    ");
  }
  m.VarSetNumber(name, result);
}

void CmdComputeAbs(Machine& m) {
  VarName name;
  m.NeedName(name);
  int32_t n = m.NeedNumber();
  m.VarSetNumber(name, n < 0 ? Wrap(-int64_t{n}) : n);
}

void CmdComputeSqrt(Machine& m) {
  VarName name;
  m.NeedName(name);
  int32_t n = m.NeedNumber();
  // The root is held as a 16-bit value: what does not fit (and negative input) reads 32768.
  int32_t root = 32768;
  if (n >= 0) {
    double r = std::nearbyint(std::sqrt(static_cast<double>(n)));
    if (r <= 32767.0) root = static_cast<int32_t>(r);
  }
  m.VarSetNumber(name, root);
}

void CmdRandom(Machine& m) {
  VarName name;
  m.NeedName(name);
  uint32_t n = static_cast<uint32_t>(m.NeedNumber());
  uint32_t r = DrawRandom(m.State<RandomState>().state);
  uint32_t value = (r * (n + 1u)) / 32767u;
  if (value > n) value = n;
  m.VarSetNumber(name, static_cast<int32_t>(value));
}

void CmdRandomize(Machine& m) { m.State<RandomState>().state = static_cast<uint32_t>(m.NeedNumber()); }

constexpr std::array kRows = {
    CommandRow{"COMPUTE", CmdCompute},         CommandRow{"COMPUTEABS", CmdComputeAbs},
    CommandRow{"COMPUTESQRT", CmdComputeSqrt}, CommandRow{"RANDOM", CmdRandom},
    CommandRow{"RANDOMIZE", CmdRandomize},
};

}  // namespace

CommandRows ArithmeticCommands() { return kRows; }

}  // namespace player
