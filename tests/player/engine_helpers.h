#pragma once
// Runs script text in memory and reports what a user would see: the error box, if any, and
// the variables left behind.

#include <memory>
#include <string>
#include <string_view>

#include "player/interpreter.h"

namespace player::testing {

struct RunResult {
  std::string error;  // text of the error box; empty when the script ended normally
  Interpreter* interpreter = nullptr;
  std::string Var(std::string_view name) const { return std::string(interpreter->VarGet(name)); }
};

class ScriptRunner {
 public:
  ScriptRunner();
  // Runs `text` as script "test.ss"; a further Run continues with the same variables.
  RunResult Run(std::string_view text);
  Interpreter& In() { return *interpreter_; }

 private:
  std::string error_;
  std::unique_ptr<Interpreter> interpreter_;
};

// The box text of a command error at `line` of test.ss.
std::string CommandErrorText(std::string_view message, std::string_view lineText, int line);

}  // namespace player::testing
