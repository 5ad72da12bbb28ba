#include "tools/quarnscr/program.h"

#include <moxutil.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "player/compute.h"
#include "player/machine.h"
#include "player/screen.h"
#include "quarn/sound_output.h"
#include "tools/quarnscr/options.h"
#include "tools/quarnscr/program_display.h"

namespace quarnscr {

namespace {

constexpr std::string_view kVersion = "4.2c";
constexpr std::string_view kRightsNotice = "(c) the Quarn developers";

// Windows switches start with "/". Here "/" also separates directories, so only a word that
// starts with "/" and has no further separator ("/x", "/?") counts as a switch; "dir/intro"
// and "/home/me/intro" are names.
bool HasSwitch(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && platform::IsCommandLineBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !platform::IsCommandLineBlank(line[i])) ++i;
    std::string_view word = line.substr(start, i - start);
    if (!word.empty() && word[0] == '/' && word.find_first_of("/\\", 1) == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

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

// The picture the window shows (or showed when it was closed); nothing when no window was ever
// made.
bool WriteScreenshot(player::Screen& screen, const std::string& path) {
  platform::RgbImage image;
  if (!screen.Picture(image)) return true;
  if (platform::WritePng(image, path)) return true;
  std::fprintf(stderr, "quarnscr: cannot write the screenshot %s\n", path.c_str());
  return false;
}

}  // namespace

int Main(int argc, char** argv) {
  Options options;
  if (int status = ParseOptions(argc, argv, options); status >= 0) return status;
  // The one back end of the run, with the --keys input queued. Choosing it now says at once
  // when there is no display server and the run falls back to headless.
  const std::unique_ptr<platform::Backend> backend = platform::CreateBackend(options.backend);
  quarn::AttachSoundBackend(backend.get());
  if (!options.audioOut.empty()) {
    platform::AudioDeviceOptions capture;
    capture.backend = platform::AudioBackend::Null;
    capture.captureWav = options.audioOut;
    if (!QuarnInstallSoundDevice(capture)) {
      std::fprintf(stderr, "quarnscr: cannot write the sound file %s\n", options.audioOut.c_str());
      quarn::AttachSoundBackend(nullptr);
      return 1;
    }
  }

  // The Windows command line, edited in place by the switch parsers.
  std::vector<char> line(options.commandLine.begin(), options.commandLine.end());
  line.resize(std::max<size_t>(line.size() + 1, MOX_PATH_SIZE), '\0');
  // The host window protocol has no counterpart here: the switch is only removed.
  GetSwitchNum(line.data(), '#', 0);
  GetSwitch(line.data(), '#');
  const bool usage = HasSwitch(line.data());
  std::string rest(TrimCommandLine(line.data()));

  // Between commands the window's messages are drained and the sound output gets its service
  // call. Until a window exists there is nothing to drain: injected keys stay queued for the
  // window that takes them.
  ProgramDisplay display(*backend);
  player::Machine machine(&display);
  display.Attach(machine);
  machine.State<player::RandomState>().state = MoxTimerRead();
  if (usage) {
    ShowUsageBox(*backend);
  } else {
    std::string script = TakeFirstWord(rest);
    machine.SetScriptArguments(rest);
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
    } catch (const player::ScriptAbort&) {
      machine.AbandonScripts();
    }
  }
  // Shut-down: every file slot (the debug file too) is flushed and closed, then the display;
  // the desktop's resolution is put back.
  machine.Files().CloseAll();
  int status = 0;
  player::Screen& screen = player::Screen::Of(machine);
  if (!options.screenshot.empty() && !WriteScreenshot(screen, options.screenshot)) status = 1;
  screen.DestroyWindow();
  screen.SetDisplayResolution(0);
  QuarnShutdownSound();  // finishes a sound capture
  quarn::AttachSoundBackend(nullptr);
  ShowClosingBox(*backend);
  return status;
}

}  // namespace quarnscr
