#include "engine_helpers.h"

#include <memory>

namespace player::testing {

ScriptRunner::ScriptRunner() {
  EngineHooks hooks;
  hooks.showError = [this](std::string_view, std::string_view text) { error_.assign(text); };
  interpreter_ = std::make_unique<Interpreter>(std::move(hooks));
}

RunResult ScriptRunner::Run(std::string_view text) {
  error_.clear();
  try {
    interpreter_->RunScriptText("test.ss", text);
  } catch (const ScriptAbort&) {
    interpreter_->AbandonScripts();
  }
  return RunResult{error_, interpreter_.get()};
}

std::string CommandErrorText(std::string_view message, std::string_view lineText, int line) {
  std::string text(message.substr(1));
  text.append(lineText);
  text += "\r\n  In script file: test.ss  At line number: " + std::to_string(line) + ".\r\n";
  return text;
}

}  // namespace player::testing
