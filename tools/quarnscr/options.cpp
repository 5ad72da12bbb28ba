/*
 * Reads the leading "--" options into Options, applying some (drive mappings) at once. Parsing
 * stops at the first word not starting with "--", or just after a lone "--". The remaining words
 * are joined into one command-line string, which TrimCommandLine and TakeFirstWord later split
 * into the script name and its arguments. A bad option ends parsing with status 2.
 */
#include "tools/quarnscr/options.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/message_box.h"
#include "platform/path.h"

namespace quarnscr {

namespace {

// Returns 2, which ParseOptions passes back as the exit status.
int OptionError(const std::string& text) {
  std::fprintf(stderr, "quarnscr: %s\n", text.c_str());
  std::fprintf(stderr, "usage: quarnscr [options] [--] [/#handle] [script[.ss]] [arguments]\n");
  return 2;
}

// Joins the words after the options back into one command line; a word with blanks is put in
// quotes so the script name keeps them.
std::string JoinWords(int first, int argc, char** argv) {
  std::string line;
  for (int i = first; i < argc; ++i) {
    std::string_view word = argv[i];
    if (!line.empty()) line += ' ';
    // An empty word counts as holding blanks, so it becomes "" and keeps its place.
    bool blanks = word.empty();
    for (char c : word) blanks = blanks || platform::IsCommandLineBlank(c);
    // A word that already holds a quote is appended as it is, unquoted.
    if (blanks && word.find('"') == std::string_view::npos) {
      line += '"';
      line.append(word);
      line += '"';
    } else {
      line.append(word);
    }
  }
  return line;
}

// The number must fill the whole text and lie from 1 to 16. "4x", "0" and "17" are all rejected.
bool ParseScale(std::string_view text, int& scale) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
  return ec == std::errc() && end == text.data() + text.size() && scale >= 1 && scale <= 16;
}

}  // namespace

int ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A single "-" or any word not starting with "--" ends the options and begins the command
    // line.
    if (arg.size() < 2 || arg.substr(0, 2) != "--") break;
    if (arg == "--") {
      ++i;
      break;
    }
    // Advances `i` past the value, so the loop does not read it again as an option.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view text;
    std::string error;
    if (arg == "--headless") {
      options.backend.headless = true;
    } else if (arg == "--virtual-clock") {
      options.backend.virtualClock = true;
    } else if (arg == "--answer") {
      if (!value(text)) return OptionError("--answer needs a list");
      if (!platform::ParseAnswerList(text, options.backend.answers, error)) return OptionError(error);
    } else if (arg == "--keys") {
      std::vector<platform::InputEvent> events;
      if (!value(text)) return OptionError("--keys needs a list");
      // The key list is parsed only to check it; the text itself is what gets stored.
      if (!platform::ParseKeyList(text, events, error)) return OptionError(error);
      options.backend.keys = text;
    } else if (arg == "--screenshot") {
      if (!value(text) || text.empty()) return OptionError("--screenshot needs a file name");
      options.screenshot = text;
    } else if (arg == "--audio-out") {
      if (!value(text) || text.empty()) return OptionError("--audio-out needs a file name");
      options.audioOut = text;
    } else if (arg == "--scale") {
      int scale = 0;
      if (!value(text) || !ParseScale(text, scale)) return OptionError("--scale needs a whole number from 1 to 16");
      options.backend.window.scale = scale;
    } else if (arg == "--smooth") {
      options.backend.window.smooth = true;
    } else if (arg == "--drive") {
      // The drive mapping is applied at once rather than kept in Options.
      if (!value(text) || !platform::ParseDriveOption(text)) {
        return OptionError("--drive needs X=DIR");
      }
    } else {
      return OptionError("unknown option " + std::string(arg));
    }
  }
  options.commandLine = JoinWords(i, argc, argv);
  // -1 tells Main to go on with the run.
  return -1;
}

std::string_view TrimCommandLine(std::string_view text) {
  while (!text.empty() && platform::IsCommandLineBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && platform::IsCommandLineBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string TakeFirstWord(std::string& line) {
  std::string_view text = TrimCommandLine(line);
  std::string word;
  // Searches for the closing quote from the second character.
  const size_t closing = text.empty() || text.front() != '"' ? std::string_view::npos : text.find('"', 1);
  if (!text.empty() && text.front() == '"' && closing == std::string_view::npos) {
    word = text;
    text = {};
  } else if (closing != std::string_view::npos) {
    // The quoted part is trimmed inside. For `" a b " c`, the word is "a b" and the line keeps
    // "c".
    word = TrimCommandLine(text.substr(1, closing - 1));
    text.remove_prefix(closing + 1);
  } else {
    size_t end = 0;
    while (end < text.size() && !platform::IsCommandLineBlank(text[end])) ++end;
    word = text.substr(0, end);
    text.remove_prefix(end);
  }
  line = TrimCommandLine(text);
  return word;
}

}  // namespace quarnscr
