#pragma once
// Runs script text in memory and reports what a user would see: the error box, if any, and
// the variables left behind.

#include <memory>
#include <string>
#include <string_view>

#include "player/machine.h"

namespace player::testing {

struct RunResult {
  std::string error;  // text of the error box; empty when the script ended normally
  Machine* machine = nullptr;
  std::string Var(std::string_view name) const { return std::string(machine->VarGet(name)); }
};

// Keeps the text of the error box instead of showing it.
class CapturedErrors : public EngineDisplay {
 public:
  void ShowErrorBox(std::string_view, std::string_view text) override { text_.assign(text); }
  std::string& Text() { return text_; }

 private:
  std::string text_;
};

class ScriptRunner {
 public:
  // `compiled` off runs every line by reading its text each time.
  explicit ScriptRunner(bool compiled = true);
  // Runs `text` as script "test.ss"; a further Run continues with the same variables.
  RunResult Run(std::string_view text);
  Machine& In() { return *machine_; }

 private:
  CapturedErrors errors_;
  std::unique_ptr<Machine> machine_;
};

// The box text of a command error at `line` of test.ss.
std::string CommandErrorText(std::string_view message, std::string_view lineText, int line);

}  // namespace player::testing
