#include "player/program.h"

#include <moxutil.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/events.h"
#include "platform/message_box.h"
#include "platform/path.h"
#include "player/compute.h"
#include "player/machine.h"
#include "quarn/sound_output.h"
#include "player/script_text.h"

namespace player {

namespace {

constexpr std::string_view kVersion = "4.2c";
constexpr std::string_view kRightsNotice = "(c) the Quarn developers";

struct Options {
  platform::BackendOptions backend;
  std::string commandLine;  // what Windows would have passed: the words after the options
};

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
    bool blanks = word.empty();
    for (char c : word) blanks = blanks || IsScriptBlank(c);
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

// Returns -1 when the options are fine, else the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.size() < 2 || arg.substr(0, 2) != "--") break;
    if (arg == "--") {
      ++i;
      break;
    }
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
      if (!platform::ParseKeyList(text, events, error)) return OptionError(error);
      options.backend.keys = text;
    } else if (arg == "--drive") {
      if (!value(text) || !platform::ParseDriveOption(text)) {
        return OptionError("--drive needs X=DIR");
      }
    } else {
      return OptionError("unknown option " + std::string(arg));
    }
  }
  options.commandLine = JoinWords(i, argc, argv);
  return -1;
}

// Windows switches start with "/". Here "/" also separates directories, so only a word that
// starts with "/" and has no further separator ("/x", "/?") counts as a switch; "dir/intro"
// and "/home/me/intro" are names.
bool HasSwitch(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsScriptBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsScriptBlank(line[i])) ++i;
    std::string_view word = line.substr(start, i - start);
    if (!word.empty() && word[0] == '/' && word.find_first_of("/\\", 1) == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The engine's display until the display family exists: no window yet, so between commands
// only the sound output gets its service call; errors show a message box of the back end.
class ProgramDisplay : public EngineDisplay {
 public:
  explicit ProgramDisplay(platform::Backend& backend) : backend_(backend) {}
  void Service() override { quarn::ServiceSound(); }
  void ShowErrorBox(std::string_view caption, std::string_view text) override {
    platform::MessageBoxStyle style;
    style.icon = platform::MessageIcon::Error;
    backend_.ShowMessageBox(caption, text, style);
  }
  platform::Backend* Backend() override { return &backend_; }

 private:
  platform::Backend& backend_;
};

void ShowBox(platform::Backend& backend, std::string_view caption, std::string_view text) {
  backend.ShowMessageBox(caption, text, platform::MessageBoxStyle{});
}

void ShowUsageBox(platform::Backend& backend) {
  std::string caption = "QuarnScript V ";
  caption += kVersion;
  caption += " - ";
  caption += kRightsNotice;
  ShowBox(backend, caption, " Syntax:  QuarnScr  <Quarn Script[.ss]>");
}

void ShowClosingBox(platform::Backend& backend) {
  std::string caption = "QuarnScript - V";
  caption += kVersion;
  ShowBox(backend, caption,
          "QuarnScript runs scripts that play Quarn animations with sound, draw pictures and "
          "text, and react to the keyboard and the mouse.");
}

}  // namespace

int QuarnScrMain(int argc, char** argv) {
  Options options;
  if (int status = ParseOptions(argc, argv, options); status >= 0) return status;
  // The one back end of the run, with the --keys input queued. Choosing it now says at once
  // when there is no display server and the run falls back to headless.
  const std::unique_ptr<platform::Backend> backend = platform::CreateBackend(options.backend);
  quarn::AttachSoundBackend(backend.get());

  // The Windows command line, edited in place by the switch parsers.
  std::vector<char> line(options.commandLine.begin(), options.commandLine.end());
  line.resize(std::max<size_t>(line.size() + 1, MOX_PATH_SIZE), '\0');
  // The host window protocol has no counterpart here: the switch is only removed.
  GetSwitchNum(line.data(), '#', 0);
  GetSwitch(line.data(), '#');
  const bool usage = HasSwitch(line.data());
  Trim(line.data());

  // Between commands the sound output gets its service call. Draining the window's messages
  // joins it once a display window exists; until then there is nothing to drain, and injected
  // keys stay queued for the input commands.
  ProgramDisplay display(*backend);
  Machine machine(&display);
  machine.State<RandomState>().state = MoxTimerRead();
  if (usage) {
    ShowUsageBox(*backend);
  } else {
    char name[MOX_PATH_SIZE];
    GetAndRemoveFirstQuoted(name, line.data());
    Trim(line.data());
    machine.SetScriptArguments(line.data());
    std::string script = name;
    const bool named = !script.empty();
    if (!named) script = "autoexec.ss";
    // The recovery point: a script error anywhere, however deeply nested, lands here after
    // its box was shown.
    try {
      if (!machine.RunScript(script)) {
        if (named) {
          machine.ReportScriptError("  Error opening:\r\n    ", script, "\r\n");
        } else {
          ShowUsageBox(*backend);
        }
      }
    } catch (const ScriptAbort&) {
      machine.AbandonScripts();
    }
  }
  // Shut-down: every file slot (the debug file too) is flushed and closed.
  machine.Files().CloseAll();
  QuarnShutdownSound();  // finishes a sound capture
  quarn::AttachSoundBackend(nullptr);
  ShowClosingBox(*backend);
  return 0;
}

}  // namespace player
