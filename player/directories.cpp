// Directories, drives, the environment and starting other programs.
//
// EXECUTE runs its command line through the system shell without waiting for it, as WinExec
// did. Its result keeps WinExec's meaning: greater than 31 means the program was started (33
// here); 2 means it could not be (an empty command line, or the shell could not be started).
// Whether the command named exists is known only to the shell, which reports it on standard
// error.
#include <array>
#include <cstdint>
#include <string>

#include "platform/environment.h"
#include "platform/path.h"
#include "platform/process.h"
#include "player/command_table.h"
#include "player/machine.h"
#include "player/screen.h"
#include "player/script_text.h"
#include "player/text.h"

namespace player {

namespace {

constexpr size_t kMaxDirectoryText = 767;
constexpr int32_t kStarted = 33;
constexpr int32_t kNotStarted = 2;

std::string ReadNameAndPath(Machine& m, VarName& result) {
  m.NeedName(result);
  std::string path;
  m.NeedNonEmpty(path);
  return path;
}

void CmdDirCurrent(Machine& m) {
  VarName result;
  m.NeedName(result);
  std::string directory = platform::CurrentDirectory().value_or(std::string());
  if (directory.size() > kMaxDirectoryText) directory.clear();  // a cut name would be another
  m.VarSet(result, directory);
}

void CmdDirChange(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  const bool changed = platform::CanEnterDirectory(path) && platform::ChangeDirectory(path);
  m.VarSetNumber(result, changed ? 1 : 0);
}

void CmdDirExists(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  m.VarSetNumber(result, platform::IsDirectoryPath(path) ? 1 : 0);
}

void CmdDirMake(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  m.VarSetNumber(result, platform::MakeDirectory(path) ? 1 : 0);
}

void CmdDirRemove(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  m.VarSetNumber(result, platform::RemoveDirectory(path) ? 1 : 0);
}

// Bytes as the 32-bit product the scripts were written against: wrapped, then signed.
void DriveBytes(Machine& m, bool total) {
  VarName result;
  const std::string root = ReadNameAndPath(m, result);
  const auto space = platform::GetDiskSpace(root);
  uint64_t bytes = 0;
  if (space) bytes = total ? space->TotalBytes() : space->AvailableBytes();
  m.VarSetNumber(result, static_cast<int32_t>(static_cast<uint32_t>(bytes)));
}

void CmdDriveAvail(Machine& m) { DriveBytes(m, false); }
void CmdDriveSize(Machine& m) { DriveBytes(m, true); }

void CmdEnvGet(Machine& m) {
  VarName result;
  std::string name = ReadNameAndPath(m, result);
  UpperCaseInPlace(name);
  m.VarSet(result, platform::GetEnvironment(name).value_or(std::string()));
}

// A name the system refuses (an empty one, say) changes nothing. The name ends at its first
// '=', as in the "NAME=value" text the C library is given; what follows belongs to the value.
void CmdEnvSet(Machine& m) {
  std::string name;
  std::string value;
  m.NeedValue(name);
  m.NeedValue(value);
  UpperCaseInPlace(name);
  if (const size_t equals = name.find('='); equals != std::string::npos) {
    value = name.substr(equals + 1) + "=" + value;
    name.resize(equals);
  }
  platform::SetEnvironment(name, value);
}

void CmdExecute(Machine& m) {
  VarName result;
  m.NeedName(result);
  std::string commandLine;
  m.NeedValue(commandLine);
  Screen& screen = Screen::Of(m);
  screen.HidePointer();
  const bool started = !TrimBlanks(commandLine).empty() && platform::StartShellCommand(commandLine);
  TextState& text = TextState::Of(m);
  text.SetColour(TextState::kDefaultColour);
  text.SetBackColour(TextState::kDefaultBackColour);
  text.SetTransparentColour(TextState::kDefaultTransparentColour);
  m.VarSetNumber(result, started ? kStarted : kNotStarted);
}

constexpr std::array kRows = {
    CommandRow{"DIRCHANGE", CmdDirChange},   CommandRow{"DIRCURRENT", CmdDirCurrent},
    CommandRow{"DIREXISTS", CmdDirExists},   CommandRow{"DIRMAKE", CmdDirMake},
    CommandRow{"DIRREMOVE", CmdDirRemove},   CommandRow{"DRIVEAVAIL", CmdDriveAvail},
    CommandRow{"DRIVESIZE", CmdDriveSize},   CommandRow{"ENVGET", CmdEnvGet},
    CommandRow{"ENVSET", CmdEnvSet},         CommandRow{"EXECUTE", CmdExecute},
};

}  // namespace

CommandRows DirectoryCommands() { return kRows; }

}  // namespace player
