/*
 * Loads script text into a compiled image and runs its entries by calling each command's handler
 * from the command table. After each command, FinishCommand calls the hooks and acts on the
 * control state, running ";" chains and line-buffer commands until nothing is left. A nested run
 * saves the caller's image, position, end, label base and return depth, and restores them when it
 * returns normally. Handlers read their parameters from params_ through Token and the Need
 * helpers. Any script error builds the error box, writes it to the debug trace when one is open,
 * and throws ScriptAbort.
 */
#include "player/interpreter.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "platform/message_box.h"
#include "player/commands.h"
#include "player/loader.h"
#include "player/script_text.h"

namespace player {

namespace {

// Used both for an unknown command word and for text left after a command that does not start with
// ";" or "#".
constexpr std::string_view kBadCommand = "  Bad script command:\r\n    ";

void DefaultShowError(std::string_view caption, std::string_view text) {
  platform::MessageBoxStyle style;
  style.icon = platform::MessageIcon::Error;
  platform::ShowMessageBox(caption, text, style);
}

}  // namespace

// Example: "dir.v\game" meets the backslash before any dot, so it becomes "dir.v\game.ss", while
// "intro.txt" stays as it is.
void AppendDefaultExtension(std::string& name) {
  for (size_t i = name.size(); i > 0; --i) {
    char c = name[i - 1];
    if (c == '.') return;
    if (c == ':' || c == '\\' || c == '/') break;
  }
  name += ".ss";
}

Interpreter::Interpreter() : Interpreter(EngineHooks{}) {}

Interpreter::Interpreter(EngineHooks hooks) : hooks_(std::move(hooks)) {
  // Filling in the default here lets ReportScriptError call showError without checking whether it
  // is set.
  if (!hooks_.showError) hooks_.showError = DefaultShowError;
  labels_.reserve(kMaxLabels);
}

Interpreter::~Interpreter() = default;

// ---- running --------------------------------------------------------------------------------

bool Interpreter::RunScript(std::string& name, std::optional<std::string_view> startLabel) {
  AppendDefaultExtension(name);
  std::string contents;
  // On failure nothing is changed: not the script name, not the control state, not the return
  // stack.
  if (!ReadScriptFile(files_, name, contents)) return false;
  // Each running script keeps its end on the return stack; a nested run that finds no room
  // stops here, naming the command that asked for it.
  if (returnDepth_ >= kReturnStackSize) {
    // This throws, so a nested run that finds no room never starts.
    CommandError("  Too many nested scripts in command:\r\n    ");
  }
  scriptName_ = name;
  RunContents(contents, startLabel);
  return true;
}

void Interpreter::RunScriptText(std::string_view name, std::string_view text) {
  scriptName_ = name;
  RunContents(text, std::nullopt);
}

void Interpreter::RunContents(std::string_view contents, std::optional<std::string_view> startLabel) {
  // Only the outermost run resets the control state; a nested run takes over its caller's state,
  // so a pending kEndAll stops it at once.
  if (returnDepth_ == 0) control_ = ScriptControl::kContinue;  // a new outermost run
  GrowIndent();
  // The caller's part of the shared state comes back when this run ends.
  const size_t savedDepth = returnDepth_;
  const size_t savedLabelBase = labelBase_;
  const CompiledImage* savedImage = image_;
  const uint32_t savedPosition = position_;
  const uint32_t savedEnd = imageEnd_;
  // LoadScript appends this script's labels after the caller's, and FindLabel looks only at
  // entries from labelBase_ on, so jumps stay inside this script. Example: the caller holds 3
  // labels and this script adds 2, so the base is 3 and indices 4 and 3 are searched.
  labelBase_ = labels_.size();

  CompiledImage image;
  // currentLine_ is set first so the report names the line where loading failed.
  if (auto error = LoadScript(contents, image, labels_, hooks_.betweenCommands)) {
    currentLine_ = error->line;
    ReportScriptError(error->message, error->detail, error->tail);
  }
  // The bottom entry of this run is the image's end, so popping it sets position_ past the last
  // entry and the loop ends this script.
  returnStack_[returnDepth_++] = image.End();
  // image_ points at this local image. It is restored at the end of a normal return; after an
  // abort, AbandonScripts clears it.
  image_ = &image;
  position_ = 0;
  imageEnd_ = image.End();

  const auto& table = CommandTable();
  // The jump happens on the first loop pass, before any entry runs; a missing label ends with an
  // error.
  bool labelPending = startLabel.has_value();
  while (position_ < imageEnd_ && control_ != ScriptControl::kEndAll) {
    if (labelPending) {
      labelPending = false;
      std::string label(*startLabel);
      JumpToLabel(label);
      continue;
    }
    const CommandEntry& entry = image.entries[position_++];
    // This skips the text-block markers 254 and 255.
    if (entry.index >= kCommandCount) continue;  // text-block lines are data
    currentLine_ = entry.line;
    command_ = entry.index;
    // Handlers consume params_ as they read tokens. entryParams_ keeps the whole text so LineText
    // can rebuild the line later.
    entryParams_ = params_ = image.Params(entry);
    // The line text is built only when an error or the trace asks for it.
    lineBuilt_ = false;
    if (debugSlot_ >= 0) TraceLineStart(false);
    table[entry.index].handler(*this);
    if (debugSlot_ >= 0) Trace("\r\n");
    if (FinishCommand()) break;
  }

  // This drops this script's labels and gives the caller back its image, position and return
  // depth.
  labels_.resize(labelBase_);
  labelBase_ = savedLabelBase;
  returnDepth_ = savedDepth;
  image_ = savedImage;
  position_ = savedPosition;
  imageEnd_ = savedEnd;
  Trace("\r\n");
  ShrinkIndent();
}

// Steps 6 and 7 after a command: service the system, then act on the control state, running
// further commands from the line buffer for as long as a chain goes on. True ends this script.
bool Interpreter::FinishCommand() {
  for (;;) {
    if (hooks_.betweenCommands) hooks_.betweenCommands();
    if (hooks_.waitWhileInactive) hooks_.waitWhileInactive();
    // steps_ is never reset and counts every pass, chained commands included. With a limit of 3,
    // the third pass sets kEndAll.
    if (stepLimit_ != 0 && ++steps_ >= stepLimit_) control_ = ScriptControl::kEndAll;
    switch (control_) {
      case ScriptControl::kRunLine:
        control_ = ScriptControl::kContinue;
        // An empty or "#" line buffer leaves nothing to run, and the entry is finished.
        if (!RunLineBuffer()) return false;
        continue;
      case ScriptControl::kEndScript:
        control_ = ScriptControl::kContinue;
        return true;
      case ScriptControl::kEndAll:
        return true;
      case ScriptControl::kContinue:
        break;
    }
    // A handler leaves params_ at whatever it did not read. "#" starts a comment; anything other
    // than ";" is an error.
    if (params_.empty() || params_[0] == '#') return false;
    if (params_[0] != ';') ReportScriptError(kBadCommand, LineText(), "\r\n");
    // The rest is copied because params_ may point into lineBuffer_, which SetLineBuffer replaces.
    // For "A ; B ; C", B's leftover params hold "; C", so the loop runs C next.
    std::string rest(TrimBlanks(params_.substr(1)));
    SetLineBuffer(rest);
    if (!RunLineBuffer()) return false;
  }
}

// Runs the line buffer as one command; false when it holds nothing to run.
bool Interpreter::RunLineBuffer() {
  if (lineBuffer_.empty() || lineBuffer_[0] == '#') {
    // Clearing params_ keeps FinishCommand from finding leftover text from an earlier command.
    params_ = {};
    return false;
  }
  std::string_view word;
  std::string_view params;
  SplitCommandLine(lineBuffer_, word, params);
  std::string upper(word);
  UpperCaseInPlace(upper);
  int index = FindCommand(upper);
  // This throws, so the cast never sees -1.
  if (index < 0) ReportScriptError(kBadCommand, lineBuffer_, "\r\n");
  command_ = static_cast<uint8_t>(index);
  params_ = params.empty() ? std::string_view(" ") : params;
  if (debugSlot_ >= 0) TraceLineStart(true);
  CommandTable()[command_].handler(*this);
  if (debugSlot_ >= 0) Trace("\r\n");
  return true;
}

std::string_view Interpreter::LineText() {
  // Example: entry SET with params "A 1" gives "SET A 1". Commands run from the line buffer
  // already have lineBuilt_ set, so the buffer is returned as it stands.
  if (!lineBuilt_) {
    lineBuffer_.assign(CommandTable()[command_].name);
    lineBuffer_ += ' ';
    lineBuffer_.append(entryParams_);
    lineBuilt_ = true;
  }
  return lineBuffer_;
}

void Interpreter::SetLineBuffer(std::string_view text) {
  // The copy comes first because text may point into lineBuffer_ itself.
  std::string copy(text.substr(0, std::min(text.size(), kMaxLineLength)));
  lineBuffer_ = std::move(copy);
  lineBuilt_ = true;
}

void Interpreter::RemoveLeadingBlanks() { params_ = TrimLeftBlanks(params_); }

Interpreter::CommandState Interpreter::SaveCommandState() const {
  // An unbuilt buffer is not saved, since LineText can rebuild it from entryParams_ and command_.
  CommandState state{lineBuilt_ ? lineBuffer_ : std::string(), lineBuilt_, false, 0, params_,
                     entryParams_, currentLine_, command_};
  const char* begin = lineBuffer_.data();
  // std::less_equal gives a total order even for pointers into unrelated storage, which plain <=
  // does not promise.
  std::less_equal<const char*> atOrBefore;
  if (lineBuilt_ && atOrBefore(begin, params_.data()) &&
      atOrBefore(params_.data(), begin + lineBuffer_.size())) {
    state.paramsInLine = true;
    // The offset lets RestoreCommandState point params_ into the restored copy instead of the old
    // buffer. Example: params at offset 5 become substr(5, length) of the copy.
    state.paramsOffset = static_cast<size_t>(params_.data() - begin);
  }
  return state;
}

void Interpreter::RestoreCommandState(const CommandState& state) {
  lineBuffer_ = state.lineBuffer;
  lineBuilt_ = state.lineBuilt;
  currentLine_ = state.line;
  command_ = state.command;
  entryParams_ = state.entryParams;
  if (state.paramsInLine) {
    params_ = std::string_view(lineBuffer_).substr(state.paramsOffset, state.params.size());
  } else {
    params_ = state.params;
  }
}

// Variables, file slots, the debug file, the script name and the step count are kept.
void Interpreter::AbandonScripts() {
  labels_.clear();
  labelBase_ = 0;
  returnDepth_ = 0;
  image_ = nullptr;
  position_ = imageEnd_ = 0;
  control_ = ScriptControl::kContinue;
  debugIndent_.clear();
  lineBuffer_.clear();
  lineBuilt_ = false;
  params_ = entryParams_ = {};
}

// ---- parameters ---------------------------------------------------------------------------

TokenResult Interpreter::Token(std::string& destination, bool evaluate) {
  // GetToken takes the token off the front of params_.
  TokenResult result = GetToken(destination, params_, evaluate, variables_);
  if (result.expansionFailed) {
    CommandError("  Too many %variable% substitutions in command:\r\n    ");
  }
  return result;
}

void Interpreter::NeedName(std::string& destination) {
  if (Token(destination, false).type != TokenType::kName || destination.empty()) {
    CommandError("  Needed a variable in command:\r\n    ");
  }
}

TokenType Interpreter::NeedValue(std::string& destination) {
  TokenType type = Token(destination, true).type;
  if (type == TokenType::kEnd) CommandError("  Needed a parameter in command:\r\n    ");
  return type;
}

void Interpreter::NeedNonEmpty(std::string& destination) {
  TokenType type = Token(destination, true).type;
  if (type == TokenType::kEnd || destination.empty()) {
    CommandError("  Needed a non-empty parameter in command:\r\n    ");
  }
}

int32_t Interpreter::NeedNumber() {
  // This uses the last scratch string, so a handler keeping a value in Scratch(5) loses it on
  // NeedNumber.
  std::string& text = scratch_.back();
  if (Token(text, true).type != TokenType::kNumber) CommandError("  Needed a number in command:\r\n    ");
  return ScriptAtoi(text);
}

void Interpreter::VarSet(std::string_view name, std::string_view value) {
  if (debugSlot_ >= 0) {
    std::string note = "  ***";
    note += VariableStore::NormaliseName(name);
    note += "=\"";
    note.append(value);
    note += '"';
    Trace(note);
  }
  variables_.Set(name, value);
}

// ---- labels and the return stack ----------------------------------------------------------

std::optional<uint32_t> Interpreter::FindLabel(std::string_view upperName) const {
  // The search runs from the newest label back to labelBase_, so labels of calling scripts are
  // never found.
  for (size_t i = labels_.size(); i > labelBase_; --i) {
    if (labels_[i - 1].name == upperName) return labels_[i - 1].position;
  }
  return std::nullopt;
}

bool Interpreter::HasLabel(std::string_view upperName) const { return FindLabel(upperName).has_value(); }

void Interpreter::JumpToLabel(std::string& label) {
  UpperCaseInPlace(label);
  std::optional<uint32_t> target = FindLabel(label);
  // ReportScriptError throws, so target is only read when it holds a value.
  if (!target) ReportScriptError("  Label not found:\r\n    ", label, "\r\n");
  position_ = *target;
  Trace("\r\n");
}

bool Interpreter::PushReturn() {
  if (returnDepth_ >= kReturnStackSize) return false;
  // position_ already points past the entry that asked for the push, so a pop resumes after it.
  returnStack_[returnDepth_++] = position_;
  return true;
}

bool Interpreter::PopReturn() {
  if (returnDepth_ == 0) return false;
  position_ = returnStack_[--returnDepth_];
  return true;
}

bool Interpreter::NextTextBlockLine(std::string_view& line) {
  // Running off the image ends the script once the current command finishes.
  if (image_ == nullptr || position_ >= imageEnd_) {
    control_ = ScriptControl::kEndScript;
    return false;
  }
  const CommandEntry& entry = image_->entries[position_];
  if (entry.index == kTextBlockLine) {
    ++position_;
    line = image_->Params(entry);
    return true;
  }
  // Any other entry is left at the position for execution. A block with no TEXTEND ends at the
  // next command.
  if (entry.index == kTextBlockEnd) ++position_;
  return false;
}

// ---- errors -------------------------------------------------------------------------------

void Interpreter::CommandError(std::string_view message) {
  std::string line(LineText());
  ReportScriptError(message, line, "\r\n");
}

void Interpreter::ReportScriptError(std::string_view message, std::string_view detail,
                                    std::string_view tail) {
  if (hooks_.closeDisplay) hooks_.closeDisplay();
  std::string location(tail);
  if (!scriptName_.empty()) {
    location += "  In script file: ";
    location += scriptName_;
    location += "  At line number: ";
    location += std::to_string(currentLine_);
    location += ".\r\n";
  }
  // The location part is cut to 259 characters.
  if (location.size() > kMaxLocationText) location.resize(kMaxLocationText);
  if (debugSlot_ >= 0) {
    std::string entry = "\r\n";
    entry.append(message);
    entry.append(detail);
    entry.append(tail);
    entry += "\r\n";
    Trace(entry);
  }
  // One leading blank of the message is dropped for the box; the trace keeps it. The box is then
  // cut so box plus location stays within 2047: message and detail of 2000 with a location of 100
  // are cut to 1947.
  std::string box(message.substr(!message.empty() && message[0] == ' ' ? 1 : 0));
  box.append(detail);
  if (box.size() + location.size() > kMaxBoxText) {
    box.resize(kMaxBoxText > location.size() ? kMaxBoxText - location.size() : 0);
  }
  box += location;
  hooks_.showError("Error", box);
  throw ScriptAbort{};
}

// ---- debug trace --------------------------------------------------------------------------

void Interpreter::Trace(std::string_view text) {
  // Nothing is written unless the debug slot yields an open file.
  if (MoxFile* file = files_.Get(debugSlot_)) {
    MoxFilePut(file, text.data(), static_cast<uint32_t>(text.size()));
  }
}

void Interpreter::FlushTrace(bool toDisk) {
  if (MoxFile* file = files_.Get(debugSlot_)) MoxFileFlush(file, toDisk ? 1 : 0);
}

void Interpreter::TraceLineStart(bool fromLineBuffer) {
  char field[32];
  std::snprintf(field, sizeof field, "%u:      ", static_cast<unsigned>(currentLine_));
  std::string text = debugIndent_;
  if (fromLineBuffer) text += " -> ";
  text.append(field, 7);
  std::string_view line = LineText();
  text.append(line.substr(0, std::min(line.size(), kMaxLineLength)));
  Trace(text);
}

void Interpreter::OpenDebugFile(std::string_view name) {
  CloseDebugFile();
  if (name.empty()) return;
  // With no free slot, or if creating the file fails, debugging stays off, and the old file has
  // already been closed.
  int slot = files_.FirstFree();
  if (slot < 0) return;
  std::string terminated(name);
  MoxFilePtr file(MoxFileCreate(kDebugBufferSize, terminated.c_str()));
  if (!file) return;
  files_.Put(slot, std::move(file));
  debugSlot_ = slot;
}

void Interpreter::CloseDebugFile() {
  if (debugSlot_ < 0) return;
  files_.Close(debugSlot_);
  debugSlot_ = -1;
}

void Interpreter::CloseFileSlot(int slot) {
  if (slot == debugSlot_) {
    CloseDebugFile();
  } else {
    files_.Close(slot);
  }
}

void Interpreter::GrowIndent() { debugIndent_ += "  "; }

void Interpreter::ShrinkIndent() {
  // Clamped at zero, so shrinking an indent that was already cleared does nothing.
  debugIndent_.resize(debugIndent_.size() >= 2 ? debugIndent_.size() - 2 : 0);
}

}  // namespace player
