/*
 * Runs compiled scripts and gives command handlers their parameters. RunContents saves the
 * caller's command state, loads the text with LoadScript, pushes the image end on the return stack
 * and calls each entry's handler from CommandTable; FinishCommand then applies the control state
 * the handler left and runs any ";"-chained commands through RunLineBuffer. Handlers read
 * parameters through Token, which uses the tokens recorded at load time while the parameter view
 * still lies inside the entry's text, and otherwise lexes with GetToken. Every error goes through
 * ReportScriptError, which shows an error box and throws ScriptAbort. An open debug trace file
 * receives each command line, variable assignment and error.
 */
#include "player/machine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

#include "base/invariant.h"
#include "player/command_table.h"
#include "player/loader.h"
#include "player/script_text.h"

namespace player {

namespace {

// Same text the loader uses for an unknown word, so a bad chained command is reported like a bad
// line.
constexpr std::string_view kBadCommand = "  Bad script command:\r\n    ";

// Used when the constructor gets a null display, so display_ is never null and calls on it need no
// check.
EngineDisplay& NoDisplay() {
  static EngineDisplay none;
  return none;
}

// Where `inner` starts inside `outer`, when it lies wholly inside it. Compared as addresses
// so that views of unrelated texts are told apart without undefined behaviour.
std::optional<size_t> OffsetIn(std::string_view outer, std::string_view inner) {
  const auto base = reinterpret_cast<uintptr_t>(outer.data());
  const auto at = reinterpret_cast<uintptr_t>(inner.data());
  if (outer.data() == nullptr || inner.data() == nullptr || at < base) return std::nullopt;
  const size_t offset = at - base;
  // With outer of 10 bytes at address 1000 and inner at 1004, the result is 4 when inner has up to
  // 6 bytes and nothing when it has 7; an empty view at 1010 gives 10.
  if (offset > outer.size() || inner.size() > outer.size() - offset) return std::nullopt;
  return offset;
}

}  // namespace

// Each call returns a distinct number counting up from 0, across threads too, because the
// increment is atomic.
size_t detail::NewFamilyStateId() {
  static std::atomic<size_t> next{0};
  return next++;
}

// Appends ".ss" unless the last path component already has a dot: "a/b.c" stays, while
// "dir.x/file" becomes "dir.x/file.ss" because a separator is met before any dot.
void AppendDefaultExtension(std::string& name) {
  for (size_t i = name.size(); i > 0; --i) {
    char c = name[i - 1];
    if (c == '.') return;
    if (c == ':' || c == '\\' || c == '/') break;
  }
  name += ".ss";
}

Machine::Machine(EngineDisplay* display) : display_(display != nullptr ? display : &NoDisplay()) {
  // Reserving the loader's label limit up front keeps labels_ from reallocating as nested scripts
  // add labels.
  labels_.reserve(kMaxLabels);
}

Machine::~Machine() = default;

// ---- running --------------------------------------------------------------------------------

bool Machine::RunScript(std::string& name, std::optional<std::string_view> startLabel) {
  // name is changed in place, so the caller also sees the name with its extension.
  AppendDefaultExtension(name);
  std::string contents;
  if (!ReadScriptFile(files_, name, contents)) return false;
  // Each running script keeps its end on the return stack; a nested run that finds no room
  // stops here, naming the command that asked for it.
  if (returnDepth_ >= kReturnStackSize) {
    // CommandError ends in ReportScriptError, which throws, so nothing past here runs when the
    // stack is full.
    CommandError("  Too many nested scripts in command:\r\n    ");
  }
  scriptName_ = name;
  RunContents(contents, startLabel);
  return true;
}

void Machine::RunScriptText(std::string_view name, std::string_view text) {
  scriptName_ = name;
  RunContents(text, std::nullopt);
}

void Machine::RunContents(std::string_view contents, std::optional<std::string_view> startLabel) {
  // Only the outermost run clears a control state left from an earlier run; a nested run starts
  // from whatever the calling handler left.
  if (returnDepth_ == 0) control_ = ScriptControl::kContinue;  // a new outermost run
  // Each nesting level adds two blanks to the trace indent, taken off again when the run ends.
  GrowIndent();
  // The caller's part of the shared state comes back when this run ends.
  const size_t savedDepth = returnDepth_;
  const size_t savedLabelBase = labelBase_;
  const CompiledImage* savedImage = image_;
  const uint32_t savedPosition = position_;
  const uint32_t savedEnd = imageEnd_;
  SavedCommand caller = SaveCommand();
  // Labels from here up belong to this script; FindLabel looks no lower, and the vector is cut
  // back to this size on exit.
  labelBase_ = labels_.size();

  CompiledImage image;
  // The display is serviced before every line read. A load error throws from ReportScriptError, so
  // nothing below runs for a script that fails to load.
  if (auto error = LoadScript(contents, image, labels_, variables_, [this] { display_->Service(); })) {
    current_.line = error->line;
    ReportScriptError(error->message, error->detail, error->tail);
  }
  QUARN_ASSERT(returnDepth_ < kReturnStackSize);
  // The bottom of this run's return stack holds the image end, so a return that pops it lands on
  // the end and stops the loop.
  returnStack_[returnDepth_++] = image.End();
  // image lives in this frame; image_ points at it only until the caller's pointer is restored
  // below.
  image_ = &image;
  position_ = 0;
  imageEnd_ = image.End();

  const std::span<const CommandRow> table = CommandTable();
  bool labelPending = startLabel.has_value();
  while (position_ < imageEnd_ && control_ != ScriptControl::kEndAll) {
    // The start label is sought before any entry runs; continue re-checks the loop condition at
    // the new position.
    if (labelPending) {
      labelPending = false;
      std::string label(*startLabel);
      JumpToLabel(label);
      continue;
    }
    const CommandEntry& entry = image.entries[position_++];
    if (entry.index >= kCommandCount) continue;  // text-block lines are data
    current_.line = entry.line;
    current_.command = entry.index;
    current_.entry = &entry;
    current_.entryParams = current_.params = image.Params(entry);
    current_.entryTokens = image.Tokens(entry);
    // Each command starts its token hint at its first recorded token and builds its line text only
    // when asked for it.
    current_.tokenHint = 0;
    current_.lineBuilt = false;
    if (debugSlot_ >= 0) TraceLineStart(false);
    table[entry.index].handler(*this);
    if (debugSlot_ >= 0) Trace("\r\n");
    // FinishCommand also runs any chained commands of this line before the next entry.
    if (FinishCommand()) break;
  }

  // Restoring the saved values drops this script's labels and any return addresses it left pushed.
  labels_.resize(labelBase_);
  labelBase_ = savedLabelBase;
  QUARN_ASSERT(returnDepth_ >= savedDepth);
  returnDepth_ = savedDepth;
  image_ = savedImage;
  position_ = savedPosition;
  imageEnd_ = savedEnd;
  // The caller's command state, including views into its owned line, is put back so its handler
  // can go on reading its parameters.
  RestoreCommand(caller);
  Trace("\r\n");
  ShrinkIndent();
}

// Steps 6 and 7 after a command: service the system, then act on the control state, running
// further commands from the line buffer for as long as a chain goes on. True ends this script.
bool Machine::FinishCommand() {
  for (;;) {
    display_->Service();
    display_->WaitWhileInactive();
    // With stepLimit_ 3 and steps_ at 0, the third pass here sets kEndAll; steps_ is not reset in
    // this loop, so it counts across commands.
    if (stepLimit_ != 0 && ++steps_ >= stepLimit_) control_ = ScriptControl::kEndAll;
    switch (control_) {
      case ScriptControl::kRunLine:
        control_ = ScriptControl::kContinue;
        // RunLineNext and RunRestOfLineNext set kRunLine; an empty or comment line buffer ends the
        // command.
        if (!RunLineBuffer()) return false;
        continue;
      case ScriptControl::kEndScript:
        // kEndScript is consumed so only this script ends; kEndAll stays set, so each enclosing
        // RunContents loop stops too.
        control_ = ScriptControl::kContinue;
        return true;
      case ScriptControl::kEndAll:
        return true;
      case ScriptControl::kContinue:
        break;
    }
    // The text the handler left unread decides what follows: nothing or a comment ends the
    // command, a ";" chains the next command, and anything else is reported as a bad command,
    // which throws.
    if (current_.params.empty() || current_.params[0] == '#') return false;
    if (current_.params[0] != ';') ReportScriptError(kBadCommand, LineText(), "\r\n");
    // The rest after ";" is run where it stands: a view of the same text.
    current_.lineBuffer = TrimBlanks(current_.params.substr(1));
    current_.lineBuilt = true;
    if (!RunLineBuffer()) return false;
  }
}

// Runs the line buffer as one command; false when it holds nothing to run.
bool Machine::RunLineBuffer() {
  const std::string_view line = current_.lineBuffer;
  if (line.empty() || line[0] == '#') {
    current_.params = {};
    return false;
  }
  std::string_view params;
  const std::optional<size_t> offset = compiled_ ? OffsetInEntry(line) : std::nullopt;
  // The entry caches the command found for its last tail: when the buffer is the same view of the
  // entry's text as before, at the same offset and length, the stored command and parameter offset
  // are reused without splitting or lookup.
  if (offset && current_.entry->tailOffset == *offset && current_.entry->tailParams <= line.size() &&
      current_.entry->tailLength == line.size()) {
    current_.command = current_.entry->tailCommand;
    params = line.substr(current_.entry->tailParams);
  } else {
    std::string_view word;
    SplitCommandLine(line, word, params);
    std::string upper(word);
    UpperCaseInPlace(upper);
    const int index = FindCommand(upper);
    // ReportScriptError throws, so the cast below only ever sees a found index.
    if (index < 0) ReportScriptError(kBadCommand, line, "\r\n");
    current_.command = static_cast<uint8_t>(index);
    // Only a buffer lying inside the entry's text is cached; an owned line from RunLineNext is
    // looked up each time.
    if (offset) {
      // A tail of the entry: the same text finds the same command next time.
      current_.entry->tailOffset = static_cast<uint32_t>(*offset);
      current_.entry->tailLength = static_cast<uint32_t>(line.size());
      current_.entry->tailParams = static_cast<uint32_t>(params.data() - line.data());
      current_.entry->tailCommand = current_.command;
    }
  }
  // Empty parameters become a single blank that does not lie in the entry's text, so Token lexes
  // it with GetToken rather than with recorded tokens.
  current_.params = params.empty() ? std::string_view(" ") : params;
  if (debugSlot_ >= 0) TraceLineStart(true);
  CommandTable()[current_.command].handler(*this);
  if (debugSlot_ >= 0) Trace("\r\n");
  return true;
}

// Builds the command name, a blank and the entry's parameters into ownedLine_ once per command; a
// chained or requested line is already in lineBuffer and is returned as it is.
std::string_view Machine::LineText() {
  if (!current_.lineBuilt) {
    ownedLine_.assign(CommandTable()[current_.command].name);
    ownedLine_ += ' ';
    ownedLine_.append(current_.entryParams);
    current_.lineBuffer = ownedLine_;
    current_.lineBuilt = true;
  }
  return current_.lineBuffer;
}

void Machine::RunLineNext(std::string_view text) {
  // The text is copied, cut to kMaxLineLength bytes, so the buffer outlives text.
  ownedLine_.assign(text.substr(0, std::min(text.size(), kMaxLineLength)));
  current_.lineBuffer = ownedLine_;
  current_.lineBuilt = true;
  current_.params = {};
  control_ = ScriptControl::kRunLine;
}

void Machine::RunRestOfLineNext() {
  // The parameters lie in the entry or in the line buffer, both shorter than a line.
  QUARN_ASSERT(current_.params.size() <= kMaxLineLength);
  // No copy: the buffer is a view of the unread parameters, still in the entry's text or in
  // ownedLine_.
  current_.lineBuffer = current_.params;
  current_.lineBuilt = true;
  current_.params = {};
  control_ = ScriptControl::kRunLine;
}

void Machine::RemoveLeadingBlanks() { current_.params = TrimLeftBlanks(current_.params); }

// ownedLine_ is copied into the saved state, so views into it would point at the wrong string;
// their offsets are kept instead and RestoreCommand re-aims them. Views into an entry's text need
// no change, since the caller's image outlives the nested run.
Machine::SavedCommand Machine::SaveCommand() const {
  SavedCommand saved;
  saved.state = current_;
  saved.ownedLine = ownedLine_;
  saved.paramsInOwned = OffsetIn(ownedLine_, current_.params);
  saved.lineInOwned = OffsetIn(ownedLine_, current_.lineBuffer);
  return saved;
}

// Consumes saved: its owned line is moved into ownedLine_.
void Machine::RestoreCommand(SavedCommand& saved) {
  const CommandState& s = saved.state;
  current_ = s;
  ownedLine_ = std::move(saved.ownedLine);
  const std::string_view owned = ownedLine_;
  if (saved.paramsInOwned) current_.params = owned.substr(*saved.paramsInOwned, s.params.size());
  if (saved.lineInOwned) current_.lineBuffer = owned.substr(*saved.lineInOwned, s.lineBuffer.size());
}

// Returns the machine to having no script running: labels, return stack, image, control state,
// trace indent and every command view are cleared. Variables and open files are left as they are.
void Machine::AbandonScripts() {
  labels_.clear();
  labelBase_ = 0;
  returnDepth_ = 0;
  image_ = nullptr;
  position_ = imageEnd_ = 0;
  control_ = ScriptControl::kContinue;
  debugIndent_.clear();
  ownedLine_.clear();
  current_.lineBuffer = {};
  current_.lineBuilt = false;
  current_.entry = nullptr;
  current_.entryTokens = {};
  current_.params = current_.entryParams = {};
}

// ---- parameters ---------------------------------------------------------------------------

std::optional<size_t> Machine::OffsetInEntry(std::string_view text) const {
  // Null before the first command and after AbandonScripts.
  if (current_.entry == nullptr) return std::nullopt;
  return OffsetIn(current_.entryParams, text);
}

// Finds the recorded token that begins, before or after its leading separators, at offset in the
// entry's text. Handlers usually read tokens in order, so the hinted next token is tried first;
// otherwise the tokens are scanned in order, stopping once one begins past offset. With tokens
// beginning at 0, 4 and 9 and hint 0, offset 4 is found by the scan and sets the hint to 2.
const LexedToken* Machine::RecordedTokenAt(size_t offset) {
  const size_t count = current_.entryTokens.size();
  if (current_.tokenHint < count) {
    const LexedToken& hinted = current_.entryTokens[current_.tokenHint];
    if (hinted.begin == offset || hinted.start == offset) return &current_.entryTokens[current_.tokenHint++];
  }
  for (size_t i = 0; i < count; ++i) {
    const LexedToken& token = current_.entryTokens[i];
    if (token.begin == offset || token.start == offset) {
      current_.tokenHint = i + 1;
      return &token;
    }
    if (token.begin > offset) break;
  }
  return nullptr;
}

TokenResult Machine::ReadRecorded(const LexedToken& token, size_t offset, std::string& destination,
                                  bool evaluate) {
  const std::string_view text = current_.entryParams.substr(token.textBegin, token.textEnd - token.textBegin);
  // The separators after the token end where the text being read ends.
  const size_t viewEnd = offset + current_.params.size();
  // Reading from offset 4 a view of 6 bytes gives viewEnd 10; a token ending at 12 leaves params
  // empty, one ending at 8 leaves bytes 8 to 10.
  const size_t consumed = std::min<size_t>(token.end, viewEnd);
  current_.params = current_.entryParams.substr(consumed, viewEnd - consumed);
  TokenType type = TokenType::kString;
  int32_t number = 0;
  switch (token.kind) {
    case LexKind::kQuoted:
      destination.assign(text);
      // Percent expansion happens now rather than at load, because variable values change between
      // reads.
      if (token.expands && !ExpandPercentVariables(destination, variables_)) {
        CommandError("  Too many %variable% substitutions in command:\r\n    ");
      }
      break;
    case LexKind::kCompare:
      destination.assign(text);
      type = TokenType::kCompare;
      break;
    case LexKind::kOperator:
      destination.assign(text);
      type = TokenType::kOperator;
      break;
    case LexKind::kWord:
      // Unevaluated, a word is a name; evaluated, a pinned variable yields its current value,
      // typed as a number only when that value reads as one, and any other word yields its text
      // and the number parsed at load.
      if (!evaluate) {
        destination.assign(text);
        type = TokenType::kName;
      } else if (token.variable != kNoVar) {
        destination.assign(variables_.Get(token.variable));
        if (variables_.NumberOf(token.variable, number)) type = TokenType::kNumber;
      } else {
        destination.assign(text);
        if (token.wordNumber) {
          type = TokenType::kNumber;
          number = token.number;
        }
      }
      break;
    case LexKind::kEnd:
      QUARN_ASSERT(false);  // the end is never recorded
      break;
  }
  // The recorded token is returned so callers can use its pinned variable or its label cache.
  return TokenResult{type, false, number, &token};
}

TokenResult Machine::Token(std::string& destination, bool evaluate) {
  if (compiled_) {
    if (std::optional<size_t> offset = OffsetInEntry(current_.params)) {
      const LexedToken* token = RecordedTokenAt(*offset);
      // A token is taken as recorded only when it ends inside the text being read; an open
      // quote reaches the end of whatever text it is read from.
      if (token != nullptr && token->rawEnd <= *offset + current_.params.size()) {
        return ReadRecorded(*token, *offset, destination, evaluate);
      }
    }
  }
  // Otherwise the text is lexed afresh; this covers owned lines and text where no recorded token
  // starts.
  TokenResult result = GetToken(destination, current_.params, evaluate, variables_);
  if (result.expansionFailed) {
    CommandError("  Too many %variable% substitutions in command:\r\n    ");
  }
  return result;
}

void Machine::NeedName(VarName& name) {
  const TokenResult result = Token(name.text, false);
  if (result.type != TokenType::kName || name.text.empty()) {
    CommandError("  Needed a variable in command:\r\n    ");
  }
  // A word lexed afresh has no pinned id, so VarSet falls back to looking the variable up by its
  // text.
  name.id = result.recorded != nullptr ? result.recorded->variable : kNoVar;
}

TokenType Machine::NeedValue(std::string& destination) {
  TokenType type = Token(destination, true).type;
  if (type == TokenType::kEnd) CommandError("  Needed a parameter in command:\r\n    ");
  return type;
}

TokenResult Machine::NeedNonEmpty(std::string& destination) {
  const TokenResult result = Token(destination, true);
  // An empty quoted string counts as missing here.
  if (result.type == TokenType::kEnd || destination.empty()) {
    CommandError("  Needed a non-empty parameter in command:\r\n    ");
  }
  return result;
}

int32_t Machine::NeedNumber() {
  std::string text;
  const TokenResult result = Token(text, true);
  if (result.type != TokenType::kNumber) CommandError("  Needed a number in command:\r\n    ");
  return result.number;
}

void Machine::TraceVariable(std::string_view normalisedName, std::string_view value) {
  std::string note = "  ***";
  note += normalisedName;
  note += "=\"";
  note.append(value);
  note += '"';
  Trace(note);
}

void Machine::VarSet(std::string_view name, std::string_view value) {
  // The trace shows the name as the store normalises it.
  if (debugSlot_ >= 0) TraceVariable(VariableStore::NormaliseName(name), value);
  variables_.Set(name, value);
}

void Machine::VarSet(const VarName& name, std::string_view value) {
  if (name.id == kNoVar) {
    VarSet(name.text, value);
    return;
  }
  if (debugSlot_ >= 0) TraceVariable(variables_.Name(name.id), value);
  variables_.Set(name.id, value);
}

void Machine::VarSetNumber(const VarName& name, int32_t value) {
  if (name.id == kNoVar) {
    VarSet(name.text, FormatInt(value));
    return;
  }
  if (debugSlot_ >= 0) TraceVariable(variables_.Name(name.id), FormatInt(value));
  // The value goes to the store as a number; it is formatted only for the trace.
  variables_.SetNumber(name.id, value);
}

// ---- labels and the return stack ----------------------------------------------------------

std::optional<uint32_t> Machine::FindLabel(std::string_view upperName) const {
  // Searches only this script's labels, newest first, so of two labels with one name the later one
  // wins.
  for (size_t i = labels_.size(); i > labelBase_; --i) {
    if (labels_[i - 1].name == upperName) return labels_[i - 1].position;
  }
  return std::nullopt;
}

bool Machine::HasLabel(std::string_view upperName) const { return FindLabel(upperName).has_value(); }

void Machine::JumpToLabel(std::string& label, const LexedToken* recorded) {
  UpperCaseInPlace(label);
  std::optional<uint32_t> target;
  // Caching is limited to a quoted label with no "%", whose text cannot change between runs of the
  // line; the first lookup stores the position, or kLabelMissing, in the recorded token.
  if (compiled_ && recorded != nullptr && recorded->kind == LexKind::kQuoted && !recorded->expands) {
    // A literal label names the same place for as long as its script runs.
    if (recorded->label == kLabelUnknown) {
      const std::optional<uint32_t> found = FindLabel(label);
      recorded->label = found ? static_cast<int32_t>(*found) : kLabelMissing;
    }
    if (recorded->label != kLabelMissing) target = static_cast<uint32_t>(recorded->label);
  } else {
    target = FindLabel(label);
  }
  // ReportScriptError throws, so target holds a value from here on.
  if (!target) ReportScriptError("  Label not found:\r\n    ", label, "\r\n");
  QUARN_ASSERT(*target <= imageEnd_);
  position_ = *target;
  Trace("\r\n");
}

bool Machine::PushReturn() {
  // Returns false without changing anything when the stack is full; the caller decides what to
  // report.
  if (returnDepth_ >= kReturnStackSize) return false;
  QUARN_ASSERT(position_ <= imageEnd_);
  returnStack_[returnDepth_++] = position_;
  return true;
}

bool Machine::PopReturn() {
  // An empty stack gives false. A pop may take the image end that RunContents pushed, which ends
  // the script.
  if (returnDepth_ == 0) return false;
  QUARN_ASSERT(returnDepth_ <= kReturnStackSize);
  position_ = returnStack_[--returnDepth_];
  QUARN_ASSERT(position_ <= imageEnd_);
  return true;
}

// Gives the next text-block line and advances past it. At a text-block end marker the marker is
// consumed and false returned; at any other entry false is returned without moving; at the image
// end, or with no image, the script is set to end.
bool Machine::NextTextBlockLine(std::string_view& line) {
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
  if (entry.index == kTextBlockEnd) ++position_;
  return false;
}

// ---- errors -------------------------------------------------------------------------------

void Machine::CommandError(std::string_view message) {
  std::string line(LineText());
  ReportScriptError(message, line, "\r\n");
}

void Machine::ReportScriptError(std::string_view message, std::string_view detail,
                                std::string_view tail) {
  // Every path ends by throwing ScriptAbort once the error box is shown; the display is closed
  // first.
  display_->CloseForError();
  std::string location(tail);
  if (!scriptName_.empty()) {
    location += "  In script file: ";
    location += scriptName_;
    location += "  At line number: ";
    location += std::to_string(current_.line);
    location += ".\r\n";
  }
  // The location is capped at kMaxLocationText, then message and detail are cut so that box and
  // location together fit kMaxBoxText, keeping the location whole.
  if (location.size() > kMaxLocationText) location.resize(kMaxLocationText);
  if (debugSlot_ >= 0) {
    std::string entry = "\r\n";
    entry.append(message);
    entry.append(detail);
    entry.append(tail);
    entry += "\r\n";
    Trace(entry);
  }
  // Only the first of the message's leading blanks is dropped for the box; the trace keeps the
  // message as given.
  std::string box(message.substr(!message.empty() && message[0] == ' ' ? 1 : 0));
  box.append(detail);
  if (box.size() + location.size() > kMaxBoxText) {
    box.resize(kMaxBoxText > location.size() ? kMaxBoxText - location.size() : 0);
  }
  box += location;
  display_->ShowErrorBox("Error", box);
  throw ScriptAbort{};
}

// ---- debug trace --------------------------------------------------------------------------

void Machine::Trace(std::string_view text) {
  if (debugSlot_ < 0) return;
  if (MoxFile* file = files_.Get(debugSlot_)) {
    MoxFilePut(file, text.data(), static_cast<uint32_t>(text.size()));
  }
}

void Machine::FlushTrace(bool toDisk) {
  if (MoxFile* file = files_.Get(debugSlot_)) MoxFileFlush(file, toDisk ? 1 : 0);
}

void Machine::TraceLineStart(bool fromLineBuffer) {
  char field[32];
  std::snprintf(field, sizeof field, "%u:      ", static_cast<unsigned>(current_.line));
  std::string text = debugIndent_;
  // Chained commands get an arrow after the indent.
  if (fromLineBuffer) text += " -> ";
  text.append(field, 7);
  std::string_view line = LineText();
  text.append(line.substr(0, std::min(line.size(), kMaxLineLength)));
  Trace(text);
}

void Machine::OpenDebugFile(std::string_view name) {
  // Any open trace is closed first; an empty name only closes it, and with no free slot or a
  // failed create the trace stays off.
  CloseDebugFile();
  if (name.empty()) return;
  int slot = files_.FirstFree();
  if (slot < 0) return;
  // Copied so the name passed on is zero-terminated.
  std::string terminated(name);
  MoxFilePtr file(MoxFileCreate(kDebugBufferSize, terminated.c_str()));
  if (!file) return;
  files_.Put(slot, std::move(file));
  debugSlot_ = slot;
}

void Machine::CloseDebugFile() {
  if (debugSlot_ < 0) return;
  files_.Close(debugSlot_);
  debugSlot_ = -1;
}

void Machine::CloseFileSlot(int slot) {
  // Closing the debug slot through CloseDebugFile also clears debugSlot_, so Trace stops writing
  // to it.
  if (slot == debugSlot_) {
    CloseDebugFile();
  } else {
    files_.Close(slot);
  }
}

void Machine::GrowIndent() { debugIndent_ += "  "; }

void Machine::ShrinkIndent() {
  // Never shrinks below empty, so an extra call leaves the indent empty.
  debugIndent_.resize(debugIndent_.size() >= 2 ? debugIndent_.size() - 2 : 0);
}

}  // namespace player
