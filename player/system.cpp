// Facts about the machine and the run: colours, the command line, the program's and the
// script's files, date and time, memory, the system's version, the platform name, the clock,
// and the sound and vector-code switches. (SYSTEMDISPLAYRESOLUTION is a screen command.)
//
// SYSTEMOSMAJOR and SYSTEMOSMINOR give the first two numbers of the kernel's release.
// SYSTEMMEMORY gives the free physical memory, held at the largest signed 32-bit number when
// there is more (a wrapped figure could be negative or tiny, and scripts compare it against
// what they need).
#include <moxutil.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "platform/path.h"
#include "platform/system_info.h"
#include "player/command_table.h"
#include "player/machine.h"
#include "player/screen.h"
#include "quarn/quarn.h"
#include "quarn/sound_output.h"

namespace player {

namespace {

constexpr size_t kDateTimeBufferSize = 768;

void StoreText(Machine& m, std::string_view text) {
  VarName result;
  m.NeedName(result);
  m.VarSet(result, text);
}

void StoreNumber(Machine& m, int32_t value) {
  VarName result;
  m.NeedName(result);
  m.VarSetNumber(result, value);
}

// A path in the spelling scripts see, or as it is when it has none that fits.
std::string UserPath(const std::string& path) { return platform::FullPath(path).value_or(path); }

void CmdSystemColors(Machine& m) {
  VarName result;
  m.NeedName(result);
  int bits = Screen::Of(m).Display().DesktopBitsPerPixel();
  if (bits > 24) bits = 24;
  if (bits < 1) bits = 1;
  m.VarSetNumber(result, int32_t{1} << bits);
}

void CmdSystemCommandLine(Machine& m) { StoreText(m, m.ScriptArguments()); }

void CmdSystemCurrentExe(Machine& m) {
  const auto path = platform::ExecutablePath();
  StoreText(m, path ? UserPath(*path) : std::string());
}

void CmdSystemCurrentScript(Machine& m) { StoreText(m, UserPath(m.ScriptName())); }

void CmdSystemDateTime(Machine& m) {
  VarName result;
  m.NeedName(result);
  std::string format;
  m.NeedValue(format);
  for (char& c : format) {
    if (c == '^') c = '%';
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::array<char, kDateTimeBufferSize> text{};
  size_t length = 0;
  if (localtime_r(&now, &local) != nullptr) {
    length = std::strftime(text.data(), text.size(), format.c_str(), &local);
  }
  m.VarSet(result, std::string_view(text.data(), length));
}

void CmdSystemMemory(Machine& m) {
  const uint64_t bytes = platform::AvailableMemory().value_or(0);
  constexpr uint64_t kLargest = std::numeric_limits<int32_t>::max();
  StoreNumber(m, static_cast<int32_t>(bytes > kLargest ? kLargest : bytes));
}

void CmdSystemOsMajor(Machine& m) {
  StoreNumber(m, static_cast<int32_t>(platform::GetSystemVersion().major & 0xFF));
}

void CmdSystemOsMinor(Machine& m) {
  StoreNumber(m, static_cast<int32_t>(platform::GetSystemVersion().minor & 0xFF));
}

void CmdSystemPlatform(Machine& m) { StoreText(m, "Win32"); }

void CmdSystemTimer(Machine& m) { StoreNumber(m, static_cast<int32_t>(Screen::Of(m).Now())); }

// Reads no parameters: the rest of the line is left as it is.
void CmdSystemUseDirectSound(Machine&) { QuarnUseDirectSound(); }

void CmdSystemUseMmx(Machine& m) {
  VarName result;
  m.NeedName(result);
  const int32_t mode = m.NeedNumber();
  m.VarSetNumber(result, QuarnUseMMX(static_cast<uint32_t>(mode)) != 0 ? 1 : 0);
}

constexpr std::array kRows = {
    CommandRow{"SYSTEMCOLORS", CmdSystemColors},
    CommandRow{"SYSTEMCOMMANDLINE", CmdSystemCommandLine},
    CommandRow{"SYSTEMCURRENTEXE", CmdSystemCurrentExe},
    CommandRow{"SYSTEMCURRENTSCRIPT", CmdSystemCurrentScript},
    CommandRow{"SYSTEMDATETIME", CmdSystemDateTime},
    CommandRow{"SYSTEMMEMORY", CmdSystemMemory},
    CommandRow{"SYSTEMOSMAJOR", CmdSystemOsMajor},
    CommandRow{"SYSTEMOSMINOR", CmdSystemOsMinor},
    CommandRow{"SYSTEMPLATFORM", CmdSystemPlatform},
    CommandRow{"SYSTEMTIMER", CmdSystemTimer},
    CommandRow{"SYSTEMUSEDIRECTSOUND", CmdSystemUseDirectSound},
    CommandRow{"SYSTEMUSEMMX", CmdSystemUseMmx},
};

}  // namespace

CommandRows SystemCommands() { return kRows; }

}  // namespace player
