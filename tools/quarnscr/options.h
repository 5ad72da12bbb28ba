#pragma once
// The options of the quarnscr program:
//
//   quarnscr [options] [--] [/#handle] [script[.ss]] [arguments]
//
// Options start with "--" and come before the script; "--" ends them:
//   --headless          no window: message boxes go to standard error, the default answered
//   --answer LIST       answers for message boxes ("yes,no,ok")
//   --keys LIST         keys and clicks put in the input queue (see platform/events.h)
//   --virtual-clock     waits advance a virtual clock at once
//   --drive X=DIR       drive letter X names directory DIR (may be repeated)

#include <string>
#include <string_view>

#include "platform/backend.h"

namespace quarnscr {

struct Options {
  platform::BackendOptions backend;
  std::string commandLine;  // what Windows would have passed: the words after the options
};

// Returns -1 when the options are fine, else the exit status (2, after a message and the usage
// line on standard error).
int ParseOptions(int argc, char** argv, Options& options);

// The program's own command line arrives in UTF-8, where bytes from 128 are parts of letters:
// there only ASCII control characters and the space separate words. Inside scripts the byte
// rule of player::IsScriptBlank stays.
constexpr bool IsCommandLineBlank(char c) { return (c > 0 && c <= 32) || c == 127; }

std::string_view TrimCommandLine(std::string_view text);

// Takes the first word (in quotes when it holds blanks; an unclosed quote takes the rest, quote
// and all) off the command line, which keeps the rest, trimmed.
std::string TakeFirstWord(std::string& line);

}  // namespace quarnscr
