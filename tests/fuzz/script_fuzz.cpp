// Random script text, loaded and run: any input must end normally or with an error box, with
// no crash, leak or undefined behaviour. Runs are bounded in commands and use the virtual clock;
// files the script names are made in a scratch directory, outside of which it reaches nothing,
// and programs are never started.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/clock.h"
#include "platform/path.h"
#include "platform/process.h"
#include "player/machine.h"

namespace {

bool Prepare() {
  platform::UseVirtualClock(true);
  std::error_code error;
  auto dir = std::filesystem::temp_directory_path(error) / "quarn-script-fuzz";
  std::filesystem::create_directories(dir, error);
  std::filesystem::current_path(dir, error);
  // Scripts may name any file and any command line: they reach only the scratch directory, and
  // no program is ever started.
  platform::ConfineFileAccess(dir.string());
  platform::AllowProgramStarts(false);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = Prepare();
  (void)prepared;
  player::Machine machine;  // no window: error boxes are not shown
  machine.SetStepLimit(20000);
  try {
    machine.RunScriptText("fuzz.ss", std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const player::ScriptAbort&) {
    machine.AbandonScripts();
  }
  return 0;
}
