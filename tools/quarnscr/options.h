#pragma once
// The options of the quarnscr program:
//
//   quarnscr [options] [--] [/#handle] [script[.ss]] [arguments]
//
// Options start with "--" and come before the script; "--" ends them:
//   --headless          no window: message boxes go to standard error, the default answered
//   --scale N           show each pixel of the window as N x N (1 to 16); by default small
//                       pictures are enlarged as far as the desktop allows
//   --smooth            enlarge with the smoothing filter instead of repeating pixels
//   --answer LIST       answers for message boxes ("yes,no,ok")
//   --keys LIST         keys and clicks put in the input queue (see platform/events.h)
//   --virtual-clock     waits advance a virtual clock at once
//   --drive X=DIR       drive letter X names directory DIR (may be repeated)
//   --screenshot FILE   at exit (also after a script error) writes what the window shows as
//                       an 8-bit RGB PNG picture; no window ever made, no file
//   --audio-out FILE    writes the mixed sound of the whole run (silence included) to the WAV
//                       file; the run then plays on the null sound device, heard nowhere

#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/blanks.h"

namespace quarnscr {

struct Options {
  platform::BackendOptions backend;
  std::string screenshot;   // PNG file written at exit, empty for none
  std::string audioOut;     // WAV file the run's sound is captured to, empty for none
  std::string commandLine;  // what Windows would have passed: the words after the options
};

// Returns -1 when the options are fine, else the exit status (2, after a message and the usage
// line on standard error).
int ParseOptions(int argc, char** argv, Options& options);

std::string_view TrimCommandLine(std::string_view text);

// Takes the first word (in quotes when it holds blanks; an unclosed quote takes the rest, quote
// and all) off the command line, which keeps the rest, trimmed.
std::string TakeFirstWord(std::string& line);

}  // namespace quarnscr
