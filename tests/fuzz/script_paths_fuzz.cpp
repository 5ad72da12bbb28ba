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

#include "platform/clock.h"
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

// Everything a run leaves that a user or a later command could see.
std::string Run(const std::string& script, bool compiled) {
  KeptErrors errors;
  std::string outcome;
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
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  std::string script = "DEBUGFILE \"trace.txt\"\n";
  script.append(reinterpret_cast<const char*>(data), size);
  const std::string plain = Run(script, false);
  const std::string compiled = Run(script, true);
  if (plain != compiled) {
    std::fprintf(stderr, "plain and compiled runs differ\n--- plain\n%s\n--- compiled\n%s\n",
                 plain.c_str(), compiled.c_str());
    std::abort();
  }
  return 0;
}
