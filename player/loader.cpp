/*
 * Compiles script text line by line into a CompiledImage. LoadScript reads each physical line with
 * ReadLine, skips blank and "#" lines, records ":" labels, and looks up each command word once
 * with FindCommand. Each command becomes an entry whose parameter text is copied into the image
 * arena and whose tokens RecordTokens lexes once into the image's token list, pinning the
 * variables they name. After a TEXTBEGIN entry, raw lines become text-block entries until a line
 * whose first word is TEXTEND. The first unknown command or a label overflow stops the load with a
 * LoadError.
 */
#include "player/loader.h"

#include <algorithm>

#include "player/command_table.h"
#include "player/script_text.h"

namespace player {

namespace {

// Reads one physical line: up to and including a line feed, at most kMaxLineLength bytes.
// Like a C string, the line ends at a zero byte; trailing CRs and LFs are removed.
std::string_view ReadLine(std::string_view contents, size_t& pos) {
  // The caller keeps pos below contents.size(), so the subtraction cannot wrap; a line with no
  // line feed within kMaxLineLength bytes is cut there and the rest is read as the next line.
  size_t limit = std::min(contents.size() - pos, kMaxLineLength);
  std::string_view chunk = contents.substr(pos, limit);
  size_t feed = chunk.find('\n');
  if (feed != std::string_view::npos) chunk = chunk.substr(0, feed + 1);
  // pos moves past the whole chunk, zero byte and line feed included, before the chunk is cut, so
  // text after a zero byte on the same line is skipped. For "ab\r\ncd" at pos 0 the chunk is
  // "ab\r\n", pos becomes 4 and "ab" is returned.
  pos += chunk.size();
  size_t zero = chunk.find('\0');
  if (zero != std::string_view::npos) chunk = chunk.substr(0, zero);
  while (!chunk.empty() && (chunk.back() == '\r' || chunk.back() == '\n')) chunk.remove_suffix(1);
  return chunk;
}

// True when the first blank-delimited word of line matches upperWord ignoring ASCII case; only the
// line side is converted, so upperWord must already be upper case. "TextEnd  x" matches "TEXTEND";
// "TEXTENDS" does not.
bool FirstWordIs(std::string_view line, std::string_view upperWord) {
  line = TrimLeftBlanks(line);
  size_t end = 0;
  while (end < line.size() && !IsScriptBlank(line[end])) ++end;
  if (end != upperWord.size()) return false;
  for (size_t i = 0; i < end; ++i) {
    if (ToUpperAscii(line[i]) != upperWord[i]) return false;
  }
  return true;
}

CommandEntry& Append(CompiledImage& image, uint32_t line, uint8_t index, std::string_view text) {
  CommandEntry entry{};
  entry.line = static_cast<uint16_t>(line & 0xFFFF);
  entry.index = index;
  entry.paramOffset = static_cast<uint32_t>(image.arena.size());
  entry.paramLength = static_cast<uint32_t>(text.size());
  entry.firstToken = static_cast<uint32_t>(image.tokens.size());
  image.entries.push_back(entry);
  image.arena.append(text);
  return image.entries.back();
}

// Records every token of a parameter text, as GetToken would find them one after another.
void RecordTokens(std::string_view params, CompiledImage& image, CommandEntry& entry,
                  VariableStore& variables) {
  // pos and every recorded offset are relative to the start of params, the entry's text; the
  // lexer's offsets are relative to the substring and are shifted by pos.
  size_t pos = 0;
  for (;;) {
    const Lexeme lex = LexToken(params.substr(pos));
    if (lex.kind == LexKind::kEnd) break;
    LexedToken token{};
    token.begin = static_cast<uint32_t>(pos);
    token.start = static_cast<uint32_t>(pos + lex.start);
    token.textBegin = static_cast<uint32_t>(pos + lex.textBegin);
    token.textEnd = static_cast<uint32_t>(pos + lex.textEnd);
    token.rawEnd = static_cast<uint32_t>(pos + lex.rawEnd);
    token.end = static_cast<uint32_t>(pos + lex.end);
    token.kind = lex.kind;
    const std::string_view text = params.substr(token.textBegin, token.textEnd - token.textBegin);
    if (lex.kind == LexKind::kQuoted) {
      // Quoted text holding a "%" is only marked here; expansion waits for read time, because the
      // variables it names can change between runs of the line.
      token.expands = text.find('%') != std::string_view::npos;
    } else if (lex.kind == LexKind::kWord) {
      if (IsVariableWord(text)) {
        // Pinning gives the token a fixed variable id, so later reads and writes need no lookup by
        // name.
        token.variable = variables.Pin(text);
      } else if (IsScriptNumber(text)) {
        token.wordNumber = true;
        token.number = ScriptAtoi(text);
      }
    }
    image.tokens.push_back(token);
    ++entry.tokenCount;
    pos += lex.end;
    // A word of no characters stops every reader at the same place. At a ";" the rest runs as
    // a command of its own: its parameters are recorded from where that command reads them.
    if (lex.kind == LexKind::kWord && text.empty()) {
      if (pos >= params.size() || params[pos] != ';') break;
      const std::string_view tail = TrimBlanks(params.substr(pos + 1));
      std::string_view word;
      std::string_view tailParams;
      SplitCommandLine(tail, word, tailParams);
      // The tail's command word is skipped so recording resumes at its parameters; tailParams is a
      // view into params, so the pointer difference is its offset in params.
      pos = static_cast<size_t>(tailParams.data() - params.data());
    }
  }
}

}  // namespace

// With "GOTO  start" the scan stops after "GOTO", skips the two blanks, and gives word "GOTO" and
// params "start".
void SplitCommandLine(std::string_view line, std::string_view& word, std::string_view& params) {
  size_t i = 0;
  while (i < line.size() && !IsScriptBlank(line[i])) ++i;
  while (i < line.size() && IsScriptBlank(line[i])) ++i;
  if (i < line.size() && line[i] == ',') ++i;
  word = TrimBlanks(line.substr(0, i));
  params = TrimLeftBlanks(line.substr(i));
}

std::optional<LoadError> LoadScript(std::string_view contents, CompiledImage& image,
                                    std::vector<Label>& labels, VariableStore& variables,
                                    const std::function<void()>& beforeLine) {
  // Looked up once, on the first load, and kept for all later loads.
  static const int textBegin = FindCommand("TEXTBEGIN");
  // Every text appended to the arena is part of contents, so this reserve keeps the arena from
  // reallocating during the load.
  image.arena.reserve(contents.size());
  size_t pos = 0;
  uint32_t lineNumber = 1;
  bool inTextBlock = false;
  std::string upperWord;
  // lineNumber counts physical reads, so an overlong line split by ReadLine counts as two.
  for (; pos < contents.size(); ++lineNumber) {
    // beforeLine runs once per read, including text-block, blank and comment lines.
    if (beforeLine) beforeLine();
    std::string_view raw = ReadLine(contents, pos);
    if (inTextBlock) {
      // Text-block lines are stored untrimmed and unlexed; the TEXTEND line itself becomes an
      // end-marker entry.
      if (FirstWordIs(raw, "TEXTEND")) {
        Append(image, lineNumber, kTextBlockEnd, raw);
        inTextBlock = false;
      } else {
        Append(image, lineNumber, kTextBlockLine, raw);
      }
      continue;
    }
    std::string_view line = TrimLeftBlanks(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == ':') {
      std::string_view name = line.substr(1);
      // A label name ends at a "#" and at trailing blanks, and is stored upper-cased so lookups
      // ignore case.
      name = TrimRightBlanks(name.substr(0, name.find('#')));
      // The limit counts the labels of all calling scripts too, since labels already holds theirs.
      if (labels.size() >= kMaxLabels) return LoadError{"  Too many labels.", {}, {}, lineNumber};
      // The label records the image's end as it stands before the next entry is appended.
      labels.push_back(Label{UpperCased(name), image.End()});
      continue;
    }
    std::string_view word;
    std::string_view params;
    SplitCommandLine(line, word, params);
    upperWord.assign(word);
    UpperCaseInPlace(upperWord);
    int index = FindCommand(upperWord);
    if (index < 0) {
      std::string detail(word);
      detail += ' ';
      detail.append(params);
      // The message shows the word and the trimmed parameter text joined by one blank.
      return LoadError{"  Bad script command:\r\n    ", std::move(detail), "\r\n", lineNumber};
    }
    CommandEntry& entry = Append(image, lineNumber, static_cast<uint8_t>(index), params);
    RecordTokens(params, image, entry, variables);
    // The following lines become raw text only after the TEXTBEGIN entry itself has been recorded.
    if (index == textBegin) inTextBlock = true;
  }
  return std::nullopt;
}

}  // namespace player
