/*
 * Builds a Machine whose error boxes land in a CapturedErrors buffer, runs script text as test.ss,
 * and formats the box text a command error produces.
 */
#include "engine_helpers.h"

#include <memory>

namespace player::testing {

ScriptRunner::ScriptRunner(bool compiled) : machine_(std::make_unique<Machine>(&errors_)) {
  machine_->UseCompiledLines(compiled);
}

RunResult ScriptRunner::Run(std::string_view text) {
  // Cleared first, so a Run that ends normally reports no error left over from an earlier Run.
  errors_.Text().clear();
  try {
    machine_->RunScriptText("test.ss", text);
  } catch (const ScriptAbort&) {
    machine_->AbandonScripts();
  }
  return RunResult{errors_.Text(), machine_.get()};
}

std::string CommandErrorText(std::string_view message, std::string_view lineText, int line) {
  // Drops the first of the message's two leading spaces, so the box starts " Bad script command:".
  std::string text(message.substr(1));
  text.append(lineText);
  text += "\r\n  In script file: test.ss  At line number: " + std::to_string(line) + ".\r\n";
  return text;
}

}  // namespace player::testing
