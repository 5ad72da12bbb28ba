#pragma once
// The interpreter: runs compiled scripts entry by entry, keeps the shared state of all running
// scripts (labels, return stack, variables, debug trace) and reports script errors.
//
// Every script error is fatal. ReportScriptError shows the box and then throws ScriptAbort,
// which only the program's recovery point catches; everything a running script holds (its
// image, the label and return-stack entries) is owned by objects that unwind with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/file_slots.h"
#include "player/image.h"
#include "player/tokens.h"
#include "player/variables.h"

namespace player {

enum class ScriptControl : uint8_t {
  kContinue = 0,   // go on with the next entry
  kRunLine = 1,    // run the line buffer as a further command
  kEndScript = 2,  // end the current script file; its caller continues
  kEndAll = 3,     // end every running script
};

// Thrown by ReportScriptError after the box was shown; caught at the recovery point only.
struct ScriptAbort {};

// Services of other subsystems the dispatcher calls; each may be left empty.
struct EngineHooks {
  std::function<void()> betweenCommands;      // drain the message queue, service the sound
  std::function<void()> waitWhileInactive;    // auto-pause: wait while the window lacks focus
  std::function<void()> closeDisplay;         // close the display, reset the text state
  std::function<bool()> displayExists;
  std::function<void(std::string_view)> textOut;  // print on the screen
  // Shows the error box (caption "Error", hand icon); by default a platform message box.
  std::function<void(std::string_view caption, std::string_view text)> showError;
};

constexpr size_t kReturnStackSize = 64;
constexpr size_t kDebugBufferSize = 3072;
constexpr size_t kMaxBoxText = 2047;       // characters of an error box
constexpr size_t kMaxLocationText = 259;   // characters of its location part

class Interpreter {
 public:
  Interpreter();
  explicit Interpreter(EngineHooks hooks);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Loads and runs one script file. `name` gets ".ss" when it has no extension. False when the
  // file cannot be opened or no file slot is free; script errors throw ScriptAbort.
  bool RunScript(std::string& name, std::optional<std::string_view> startLabel = std::nullopt);

  // Runs script text already in memory under `name` (tests, fuzzing, benchmarks).
  void RunScriptText(std::string_view name, std::string_view text);

  // The recovery point's side of an abort: forgets the scripts that were running (their
  // labels, return stack entries, control state and trace indent).
  void AbandonScripts();

  [[noreturn]] void ReportScriptError(std::string_view message, std::string_view detail = {},
                                      std::string_view tail = {});
  // A parameter or command error: the message, the command's line text and "\r\n".
  [[noreturn]] void CommandError(std::string_view message);

  // ---- for handlers ---------------------------------------------------------------------
  std::string_view& Params() { return params_; }
  // The text of the command being run: its table name, a blank and its parameters, or the
  // line buffer for commands run after IF, ";" or INTERPRET.
  std::string_view LineText();
  // Makes `text` (cut to kMaxLineLength characters) the line buffer.
  void SetLineBuffer(std::string_view text);
  ScriptControl& Control() { return control_; }
  void RemoveLeadingBlanks();

  TokenResult Token(std::string& destination, bool evaluate);
  // Required parameters; each stops the script with the documented message when missing.
  void NeedName(std::string& destination);                 // a TOKEN_NAME, not empty
  TokenType NeedValue(std::string& destination);           // any evaluated token
  void NeedNonEmpty(std::string& destination);             // an evaluated token, not empty
  int32_t NeedNumber();                                    // a TOKEN_NUMBER
  std::string& Scratch(size_t i) { return scratch_[i]; }

  VariableStore& Variables() { return variables_; }
  VariableStack& VarStack() { return varStack_; }
  std::string_view VarGet(std::string_view name) const { return variables_.Get(name); }
  void VarSet(std::string_view name, std::string_view value);

  // Jumps within the current script; `label` is upper-cased in place.
  void JumpToLabel(std::string& label);
  bool HasLabel(std::string_view upperName) const;
  bool PushReturn();  // false when the return stack is full
  // Pops into the execution position; false when the stack is empty.
  bool PopReturn();

  // Lines of a TEXTBEGIN block at the execution position: true with the next line; false at
  // its TEXTEND (which is passed) or at the end of the image (which ends the script).
  bool NextTextBlockLine(std::string_view& line);

  // ---- debug trace ------------------------------------------------------------------------
  bool Debugging() const { return debugSlot_ >= 0; }
  void Trace(std::string_view text);
  void FlushTrace(bool toDisk);
  // Replaces the debug file; an empty name leaves debugging off. Failures are silent.
  void OpenDebugFile(std::string_view name);
  void CloseDebugFile();
  int DebugSlot() const { return debugSlot_; }
  void GrowIndent();
  void ShrinkIndent();
  const std::string& Indent() const { return debugIndent_; }

  // Closes a file slot; closing the debug file's slot also turns debugging off.
  void CloseFileSlot(int slot);
  FileSlots& Files() { return files_; }

  // ---- run-wide state -----------------------------------------------------------------------
  const std::string& ScriptName() const { return scriptName_; }
  void SetScriptName(std::string name) { scriptName_ = std::move(name); }
  uint32_t CurrentLine() const { return currentLine_; }
  const std::string& ScriptArguments() const { return scriptArguments_; }
  void SetScriptArguments(std::string arguments) { scriptArguments_ = std::move(arguments); }
  uint32_t& RandomState() { return randomState_; }
  const EngineHooks& Hooks() const { return hooks_; }
  // Stops every script after `steps` more commands (fuzzing); 0 means no limit.
  void SetStepLimit(uint64_t steps) { stepLimit_ = steps; }

  // What CALL saves around a nested run so a ";" chain after it still runs, and errors after
  // it name the right line.
  struct CommandState {
    std::string lineBuffer;
    bool lineBuilt;
    bool paramsInLine;
    size_t paramsOffset;
    std::string_view params;
    std::string_view entryParams;
    uint32_t line;
    uint8_t command;
  };
  CommandState SaveCommandState() const;
  void RestoreCommandState(const CommandState& state);

 private:
  void RunContents(std::string_view contents, std::optional<std::string_view> startLabel);
  bool FinishCommand();
  bool RunLineBuffer();
  void TraceLineStart(bool fromLineBuffer);
  std::optional<uint32_t> FindLabel(std::string_view upperName) const;

  EngineHooks hooks_;
  VariableStore variables_;
  VariableStack varStack_;
  FileSlots files_;
  int debugSlot_ = -1;
  std::string debugIndent_;
  std::string scriptName_;
  std::string scriptArguments_;
  uint32_t randomState_ = 0;

  std::vector<Label> labels_;
  size_t labelBase_ = 0;
  std::array<uint32_t, kReturnStackSize> returnStack_{};
  size_t returnDepth_ = 0;
  const CompiledImage* image_ = nullptr;
  uint32_t position_ = 0;
  uint32_t imageEnd_ = 0;
  ScriptControl control_ = ScriptControl::kContinue;
  uint64_t steps_ = 0;
  uint64_t stepLimit_ = 0;

  uint32_t currentLine_ = 0;
  uint8_t command_ = 0;
  std::string lineBuffer_;
  bool lineBuilt_ = false;  // lineBuffer_ holds the current command's line text
  std::string_view entryParams_;
  std::string_view params_;
  std::array<std::string, 6> scratch_;
};

// Appends ".ss" when the name has no extension: scanning back from the end, a "." must come
// before any ":", backslash (or "/") or the start.
void AppendDefaultExtension(std::string& name);

}  // namespace player
