/*
 * Starts the program under test as a child process and waits on it. StartProgram writes a leak
 * suppression file into the scratch folder. It then builds the child's environment: the caller's
 * settings first, then this process's entries whose names the caller did not set. Finally it
 * spawns the program in the given folder. WithinSeconds polls a condition at a fixed 20 ms step,
 * and EndedWithin uses it to reap the child, killing it when the bound passes. A returned pid of 0
 * means no child was started, so callers check it before waiting.
 */
#include "program_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <fstream>
#include <string_view>

extern char** environ;

namespace window_test {

bool WithinSeconds(int seconds, const std::function<bool()>& done) {
  // The bound is seconds * 50 rounds of 20 ms; with 0 seconds the loop is skipped and done is
  // checked just once, after it.
  for (int i = 0; i < seconds * 50; ++i) {
    if (done()) return true;
    timespec pause{0, 20000000};
    nanosleep(&pause, nullptr);
  }
  return done();
}

bool AllBlack(const platform::RgbImage& image) {
  for (uint8_t value : image.pixels) {
    if (value != 0) return false;
  }
  return true;
}

pid_t StartProgram(std::vector<std::string> arguments, const std::filesystem::path& folder,
                   const std::filesystem::path& scratch, std::vector<std::string> settings) {
  // The program's leak check is told what the test programs' is (see sdl_leak_suppressions.h):
  // the session bus keeps a buffer for the whole process.
  const std::filesystem::path suppressions = scratch / "leaks.supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";
  settings.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
  // Only the caller's settings, LSAN_OPTIONS included, are matched; the inherited entries appended
  // below are not compared with one another.
  const size_t own = settings.size();
  auto overridden = [&](std::string_view entry) {
    for (size_t i = 0; i < own; ++i) {
      // The name keeps its '=' so that a setting of FOO does not also replace an inherited FOOBAR.
      const std::string_view name = std::string_view(settings[i]).substr(0, settings[i].find('=') + 1);
      if (entry.starts_with(name)) return true;
    }
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!overridden(*entry)) settings.emplace_back(*entry);
  }
  std::vector<char*> environment;
  // These pointers point into settings and arguments, so neither vector may change size before
  // posix_spawn.
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : 0;
}

bool EndedWithin(pid_t program, int seconds, int& status) {
  if (WithinSeconds(seconds, [&] { return waitpid(program, &status, WNOHANG) == program; })) return true;
  // The blocking waitpid after SIGKILL reaps the child so none is left behind; status then reports
  // the kill.
  kill(program, SIGKILL);
  waitpid(program, &status, 0);
  return false;
}

}  // namespace window_test
