#pragma once
// The script machine: the interpreter core (loading, dispatch, labels, the return stack,
// parameters, variables, errors and the debug trace) plus one state object per command family.
// Handlers take the machine, read their parameters through it into values they own, store
// results through it, and reach their family's state with State<T>(); the core knows no
// family and no command.
//
// Every script error is fatal. ReportScriptError shows the box and then throws ScriptAbort,
// which only the program's recovery point catches; everything a running script holds (its
// image, the label and return-stack entries) is owned by objects that unwind with it.
//
// Lines run compiled (see player/image.h): parameters are read from the tokens recorded at
// load, variables through their interned ids, and tails and literal jumps through the entry's
// caches. UseCompiledLines(false) runs the same scripts by reading the text every time; both
// ways give the same traces, variables and error boxes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player/engine_display.h"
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

constexpr size_t kReturnStackSize = 64;
constexpr size_t kDebugBufferSize = 3072;
constexpr size_t kMaxBoxText = 2047;       // characters of an error box
constexpr size_t kMaxLocationText = 259;   // characters of its location part

// The state a command family keeps in the machine (open files, bitmaps, the random generator
// ...). Made on first use, destroyed with the machine.
class FamilyState {
 public:
  virtual ~FamilyState() = default;
};

namespace detail {
size_t NewFamilyStateId();
template <typename T>
size_t FamilyStateId() {
  static const size_t id = NewFamilyStateId();
  return id;
}
}  // namespace detail

// A variable name a handler read, with its interned id when it came from a compiled line.
struct VarName {
  std::string text;
  VarId id = kNoVar;
};

class Machine {
 public:
  // `display` must outlive the machine; none means a run without a window.
  explicit Machine(EngineDisplay* display = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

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

  // Off: every parameter is lexed from the text as it is read (the reference the compiled
  // lines are checked against).
  void UseCompiledLines(bool on) { compiled_ = on; }

  // ---- for handlers ---------------------------------------------------------------------
  std::string_view& Params() { return current_.params; }
  // The text of the command being run: its table name, a blank and its parameters, or the
  // line buffer for commands run after IF, ";" or INTERPRET.
  std::string_view LineText();
  // Runs `text` (cut to kMaxLineLength characters) as a command when this one returns.
  void RunLineNext(std::string_view text);
  // Runs what is left of this command's parameters as a command when this one returns.
  void RunRestOfLineNext();
  ScriptControl& Control() { return control_; }
  void RemoveLeadingBlanks();

  TokenResult Token(std::string& destination, bool evaluate);
  // Required parameters; each stops the script with the documented message when missing.
  void NeedName(VarName& name);                            // a TOKEN_NAME, not empty
  TokenType NeedValue(std::string& destination);           // any evaluated token
  TokenResult NeedNonEmpty(std::string& destination);      // an evaluated token, not empty
  int32_t NeedNumber();                                    // a TOKEN_NUMBER

  VariableStore& Variables() { return variables_; }
  std::string_view VarGet(std::string_view name) const { return variables_.Get(name); }
  void VarSet(std::string_view name, std::string_view value);
  void VarSet(const VarName& name, std::string_view value);
  void VarSetNumber(const VarName& name, int32_t value);

  // Jumps within the current script; `label` is upper-cased in place. `recorded` is the token
  // the label was read from, which lets a literal label be found once.
  void JumpToLabel(std::string& label, const LexedToken* recorded = nullptr);
  bool HasLabel(std::string_view upperName) const;
  bool PushReturn();  // false when the return stack is full
  // Pops into the execution position; false when the stack is empty.
  bool PopReturn();

  // Lines of a TEXTBEGIN block at the execution position: true with the next line; false at
  // its TEXTEND (which is passed) or at the end of the image (which ends the script).
  bool NextTextBlockLine(std::string_view& line);

  // The state of one command family.
  template <typename T>
  T& State() {
    const size_t id = detail::FamilyStateId<T>();
    if (id >= states_.size()) states_.resize(id + 1);
    if (!states_[id]) states_[id] = std::make_unique<T>();
    return static_cast<T&>(*states_[id]);
  }

  EngineDisplay& Display() { return *display_; }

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
  uint32_t CurrentLine() const { return current_.line; }
  const std::string& ScriptArguments() const { return scriptArguments_; }
  void SetScriptArguments(std::string arguments) { scriptArguments_ = std::move(arguments); }
  // Stops every script after `steps` more commands (fuzzing); 0 means no limit.
  void SetStepLimit(uint64_t steps) { stepLimit_ = steps; }

 private:
  // The command being run and what its parameters are read from; a nested script run saves
  // its caller's and puts it back.
  struct CommandState {
    uint32_t line = 0;
    uint8_t command = 0;
    const CommandEntry* entry = nullptr;
    std::string_view entryParams;
    std::span<const LexedToken> entryTokens;
    size_t tokenHint = 0;
    std::string_view params;
    std::string_view lineBuffer;
    bool lineBuilt = false;  // lineBuffer holds the command's line text
  };
  struct SavedCommand {
    CommandState state;
    std::string ownedLine;
    std::optional<size_t> paramsInOwned;
    std::optional<size_t> lineInOwned;
  };
  SavedCommand SaveCommand() const;
  void RestoreCommand(SavedCommand& saved);

  void RunContents(std::string_view contents, std::optional<std::string_view> startLabel);
  bool FinishCommand();
  bool RunLineBuffer();
  void TraceLineStart(bool fromLineBuffer);
  std::optional<uint32_t> FindLabel(std::string_view upperName) const;
  // Where `text` starts in the running entry's parameter text, when it lies inside it.
  std::optional<size_t> OffsetInEntry(std::string_view text) const;
  const LexedToken* RecordedTokenAt(size_t offset);
  TokenResult ReadRecorded(const LexedToken& token, size_t offset, std::string& destination,
                           bool evaluate);
  void TraceVariable(std::string_view normalisedName, std::string_view value);

  EngineDisplay* display_;
  VariableStore variables_;
  FileSlots files_;
  int debugSlot_ = -1;
  std::string debugIndent_;
  std::string scriptName_;
  std::string scriptArguments_;
  std::vector<std::unique_ptr<FamilyState>> states_;
  bool compiled_ = true;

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

  CommandState current_;
  std::string ownedLine_;  // line buffer texts that are not part of the entry
};

// Appends ".ss" when the name has no extension: scanning back from the end, a "." must come
// before any ":", backslash (or "/") or the start.
void AppendDefaultExtension(std::string& name);

}  // namespace player
