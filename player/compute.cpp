// Integer arithmetic and random numbers. All arithmetic is 32-bit and wraps.
#include <cmath>
#include <cstdint>
#include <string>

#include "player/command_families.h"
#include "player/interpreter.h"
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

}  // namespace

void CmdCompute(Interpreter& in) {
  std::string& name = in.Scratch(0);
  std::string& a = in.Scratch(1);
  std::string& op = in.Scratch(2);
  std::string& b = in.Scratch(3);
  in.NeedName(name);
  TokenType type = in.Token(a, true).type;
  if (a == "=") {
    if (in.Token(a, true).type != TokenType::kNumber) in.CommandError("  Needed a number in command:\r\n    ");
  } else if (type != TokenType::kNumber) {
    in.CommandError("  Error in compute command:\r\n    ");
  }
  if (in.Token(op, true).type == TokenType::kEnd) in.CommandError("  Needed a parameter in command:\r\n    ");
  if (op.size() > 1 && op[0] == '-') {
    // "7 -3": the negative literal right after the first value carries the operator.
    b.assign(op, 1);
    op.resize(1);
  } else if (in.Token(b, true).type != TokenType::kNumber) {
    in.CommandError("  Needed a number in command:\r\n    ");
  }
  int32_t result;
  if (op.empty() || !Apply(op[0], ScriptAtoi(a), ScriptAtoi(b), result)) {
    in.CommandError("  Unknown operator in command:\r\n    ");
  }
  in.VarSet(name, FormatInt(result));
}

void CmdComputeAbs(Interpreter& in) {
  std::string& name = in.Scratch(0);
  in.NeedName(name);
  int32_t n = in.NeedNumber();
  in.VarSet(name, FormatInt(n < 0 ? Wrap(-int64_t{n}) : n));
}

void CmdComputeSqrt(Interpreter& in) {
  std::string& name = in.Scratch(0);
  in.NeedName(name);
  int32_t n = in.NeedNumber();
  // The root is held as a 16-bit value: what does not fit (and negative input) reads 32768.
  int32_t root = 32768;
  if (n >= 0) {
    double r = std::nearbyint(std::sqrt(static_cast<double>(n)));
    if (r <= 32767.0) root = static_cast<int32_t>(r);
  }
  in.VarSet(name, FormatInt(root));
}

void CmdRandom(Interpreter& in) {
  std::string& name = in.Scratch(0);
  in.NeedName(name);
  uint32_t n = static_cast<uint32_t>(in.NeedNumber());
  uint32_t r = DrawRandom(in.RandomState());
  uint32_t value = (r * (n + 1u)) / 32767u;
  if (value > n) value = n;
  in.VarSet(name, FormatInt(static_cast<int32_t>(value)));
}

void CmdRandomize(Interpreter& in) { in.RandomState() = static_cast<uint32_t>(in.NeedNumber()); }

}  // namespace player
