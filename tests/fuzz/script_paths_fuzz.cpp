// Random script text run twice: once reading every line's text as it goes, once through the
// compiled lines (recorded tokens, interned variables, cached numbers, tails and labels). Both
// runs must leave the same trace, the same variables, the same random state and the same error
// box; any difference stops the fuzzer with both results. Each run traces into trace.txt in a
// scratch directory of its own, bounded in commands, with the virtual clock.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/clock.h"
#include "platform/path.h"
#include "platform/process.h"
#include "player/compute.h"
#include "player/machine.h"

namespace {

std::filesystem::path& ScratchDir() {
  static std::filesystem::path dir;
  return dir;
}

void RemoveScratchDir() {
  std::error_code error;
  std::filesystem::current_path(std::filesystem::temp_directory_path(error), error);
  std::filesystem::remove_all(ScratchDir(), error);
}

// A directory of this process alone: the two runs of one input read back the same trace.txt,
// and another fuzzer or replay running at the same time must not write into it.
bool Prepare() {
  platform::UseVirtualClock(true);
  std::error_code error;
  ScratchDir() = std::filesystem::temp_directory_path(error) /
                 ("quarn-script-paths-fuzz-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(ScratchDir(), error);
  std::filesystem::current_path(ScratchDir(), error);
  std::atexit(RemoveScratchDir);
  // Scripts may name any file and any command line: they reach only the scratch directory, and
  // no program is ever started.
  platform::ConfineFileAccess(ScratchDir().string());
  platform::AllowProgramStarts(false);
  return true;
}

class KeptErrors : public player::EngineDisplay {
 public:
  void ShowErrorBox(std::string_view, std::string_view text) override { text_.assign(text); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

std::string ReadAndRemove(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::remove(name);
  return text.str();
}

std::vector<std::string> SaveEnvironment() {
  std::vector<std::string> saved;
  for (char** entry = environ; *entry != nullptr; ++entry) saved.emplace_back(*entry);
  return saved;
}

void RestoreEnvironment(const std::vector<std::string>& saved) {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    names.emplace_back(text.substr(0, text.find('=')));
  }
  for (const std::string& name : names) ::unsetenv(name.c_str());
  for (const std::string& entry : saved) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
  }
}

// Commands whose answers change between two runs of the same text: the clock (waits of the
// first run move it on), the date, free memory and disk space. They are renamed into commands
// that do not exist, which both runs report alike.
std::string WithoutChangingAnswers(std::string script) {
  static constexpr std::string_view kWords[] = {"SYSTEMTIMER", "SYSTEMDATETIME", "SYSTEMMEMORY",
                                                "DRIVEAVAIL", "DRIVESIZE"};
  std::string upper = script;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  for (std::string_view word : kWords) {
    for (size_t at = upper.find(word); at != std::string::npos; at = upper.find(word, at + 1)) {
      script[at] = 'X';
    }
  }
  return script;
}

// Everything a run leaves that a user or a later command could see.
std::string Run(const std::string& script, bool compiled) {
  KeptErrors errors;
  std::string outcome;
  // Each run starts in the same empty directory with the same environment, so the files and
  // variables the other run made cannot tell the two apart.
  std::error_code error;
  std::filesystem::current_path(ScratchDir(), error);
  const std::filesystem::path work = ScratchDir() / "run";
  std::filesystem::remove_all(work, error);
  std::filesystem::create_directories(work, error);
  std::filesystem::current_path(work, error);
  const std::vector<std::string> environment = SaveEnvironment();
  {
    player::Machine machine(&errors);
    machine.UseCompiledLines(compiled);
    machine.SetStepLimit(5000);
    try {
      machine.RunScriptText("fuzz.ss", script);
    } catch (const player::ScriptAbort&) {
      machine.AbandonScripts();
    }
    outcome = "error: " + errors.Text() + "\nvariables:\n";
    machine.Variables().ForEach([&](std::string_view name, std::string_view value) {
      outcome.append(name);
      outcome += '=';
      outcome.append(value);
      outcome += '\n';
    });
    outcome += "used: " + std::to_string(machine.Variables().UsedBytes());
    outcome += "\nrandom: " + std::to_string(machine.State<player::RandomState>().state);
    machine.Files().CloseAll();
  }
  outcome += "\ntrace:\n" + ReadAndRemove("trace.txt");
  RestoreEnvironment(environment);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  std::string script = "DEBUGFILE \"trace.txt\"\n";
  script += WithoutChangingAnswers(std::string(reinterpret_cast<const char*>(data), size));
  const std::string plain = Run(script, false);
  const std::string compiled = Run(script, true);
  if (plain != compiled) {
    std::fprintf(stderr, "plain and compiled runs differ\n--- plain\n%s\n--- compiled\n%s\n",
                 plain.c_str(), compiled.c_str());
    std::abort();
  }
  return 0;
}
