#include "player/loader.h"

#include <algorithm>

#include "player/commands.h"
#include "player/script_text.h"

namespace player {

namespace {

// Reads one physical line: up to and including a line feed, at most kMaxLineLength bytes.
// Like a C string, the line ends at a zero byte; trailing CRs and LFs are removed.
std::string_view ReadLine(std::string_view contents, size_t& pos) {
  size_t limit = std::min(contents.size() - pos, kMaxLineLength);
  std::string_view chunk = contents.substr(pos, limit);
  size_t feed = chunk.find('\n');
  if (feed != std::string_view::npos) chunk = chunk.substr(0, feed + 1);
  pos += chunk.size();
  size_t zero = chunk.find('\0');
  if (zero != std::string_view::npos) chunk = chunk.substr(0, zero);
  while (!chunk.empty() && (chunk.back() == '\r' || chunk.back() == '\n')) chunk.remove_suffix(1);
  return chunk;
}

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

void Append(CompiledImage& image, uint32_t line, uint8_t index, std::string_view text) {
  image.entries.push_back(CommandEntry{static_cast<uint16_t>(line & 0xFFFF), index,
                                       static_cast<uint32_t>(image.arena.size()),
                                       static_cast<uint32_t>(text.size())});
  image.arena.append(text);
}

}  // namespace

void SplitCommandLine(std::string_view line, std::string_view& word, std::string_view& params) {
  size_t i = 0;
  while (i < line.size() && !IsScriptBlank(line[i])) ++i;
  while (i < line.size() && IsScriptBlank(line[i])) ++i;
  if (i < line.size() && line[i] == ',') ++i;
  word = TrimBlanks(line.substr(0, i));
  params = TrimLeftBlanks(line.substr(i));
}

std::optional<LoadError> LoadScript(std::string_view contents, CompiledImage& image,
                                    std::vector<Label>& labels,
                                    const std::function<void()>& beforeLine) {
  static const int textBegin = FindCommand("TEXTBEGIN");
  image.arena.reserve(contents.size());
  size_t pos = 0;
  uint32_t lineNumber = 1;
  bool inTextBlock = false;
  std::string upperWord;
  for (; pos < contents.size(); ++lineNumber) {
    if (beforeLine) beforeLine();
    std::string_view raw = ReadLine(contents, pos);
    if (inTextBlock) {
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
      name = TrimRightBlanks(name.substr(0, name.find('#')));
      if (labels.size() >= kMaxLabels) return LoadError{"  Too many labels.", {}, {}, lineNumber};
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
      return LoadError{"  Bad script command:\r\n    ", std::move(detail), "\r\n", lineNumber};
    }
    Append(image, lineNumber, static_cast<uint8_t>(index), params);
    if (index == textBegin) inTextBlock = true;
  }
  return std::nullopt;
}

}  // namespace player
