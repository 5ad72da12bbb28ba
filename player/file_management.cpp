// File management: the wildcard copy, rename and delete, the directory search, full paths and
// path pieces, temporary names, attributes and the kind of drive a path lies on.
//
// Attributes: the DOS bits a search reports are what POSIX can say: read-only (0x01) when the
// owner may not write, hidden (0x02) for names starting with '.', directory (0x10), and archive
// (0x20) on every file that is not a directory. FILESETATTRIB changes only the read-only state
// (setting it takes every write permission away, clearing it gives the owner write permission
// back); the other bits have no POSIX counterpart and are ignored.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/path.h"
#include "player/command_table.h"
#include "player/file_names.h"
#include "player/machine.h"

namespace player {

namespace {

// The one directory search of a run. A new FILEFIND replaces it; FILEFINDNEXT without one (or
// after its last match) deletes its variable.
struct SearchState : FamilyState {
  std::vector<platform::DirectoryEntry> matches;
  size_t next = 0;
  std::string prefix;  // the search's directory, absolute, ending in a separator
  bool open = false;
};

std::string ReadNameAndPath(Machine& m, VarName& result) {
  m.NeedName(result);
  std::string path;
  m.NeedNonEmpty(path);
  return path;
}

void Wildcard(Machine& m, WildcardOperation operation) {
  VarName result;
  std::string source = ReadNameAndPath(m, result);
  std::string destination;
  if (operation != WildcardOperation::kDelete) m.NeedNonEmpty(destination);
  m.VarSetNumber(result, RunWildcardOperation(operation, source, destination) ? 1 : 0);
}

void CmdFileCopy(Machine& m) { Wildcard(m, WildcardOperation::kCopy); }
void CmdFileRename(Machine& m) { Wildcard(m, WildcardOperation::kRename); }
void CmdFileDelete(Machine& m) { Wildcard(m, WildcardOperation::kDelete); }

void StoreNextMatch(Machine& m, const VarName& result) {
  SearchState& search = m.State<SearchState>();
  if (!search.open || search.next >= search.matches.size()) {
    search = SearchState{};
    m.VarSet(result, {});
    return;
  }
  m.VarSet(result, search.prefix + search.matches[search.next++].name);
}

bool EndsInSeparatorOrColon(std::string_view path) {
  return !path.empty() && (platform::IsSeparator(path.back()) || path.back() == ':');
}

void CmdFileFind(Machine& m) {
  VarName result;
  m.NeedName(result);
  std::string pattern;
  m.NeedValue(pattern);
  if (pattern.empty()) pattern = "*.*";
  if (EndsInSeparatorOrColon(pattern)) {
    pattern += "*.*";
  } else if (platform::IsDirectoryPath(pattern)) {
    pattern += "/*.*";
  }
  SearchState& search = m.State<SearchState>();
  search = SearchState{};
  std::string directory = FilePieces(pattern, true, true, false, false);
  if (!directory.empty() && !EndsInSeparatorOrColon(directory)) directory += '/';
  if (auto matches = platform::FindFiles(pattern); matches && !directory.empty()) {
    search.matches = std::move(*matches);
    search.prefix = std::move(directory);
    search.open = true;
  }
  StoreNextMatch(m, result);
}

void CmdFileFindNext(Machine& m) {
  VarName result;
  m.NeedName(result);
  StoreNextMatch(m, result);
}

void CmdFileFullPath(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  m.VarSet(result, platform::FullPath(path).value_or(std::string()));
}

void CmdFilePieces(Machine& m) {
  VarName result;
  m.NeedName(result);
  std::array<bool, 4> keep{};
  for (bool& flag : keep) flag = (m.NeedNumber() & 0xFF) != 0;
  std::string path;
  m.NeedNonEmpty(path);
  m.VarSet(result, FilePieces(path, keep[0], keep[1], keep[2], keep[3]));
}

std::string Base32(uint32_t value) {
  std::string digits;
  do {
    const uint32_t digit = value % 32;
    digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    value /= 32;
  } while (value != 0);
  return digits;
}

// The directory of the path, the first three characters of its name, then "s", the process
// number and a counter (both in base 32): the first such name that is not taken.
void CmdFileTemp(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  const std::string directory = FilePieces(path, true, true, false, false);
  const std::string prefix =
      directory + FilePieces(path, false, false, true, true).substr(0, 3) + "s" +
      Base32(static_cast<uint32_t>(::getpid())) + ".";
  constexpr uint32_t kMaxTries = 1u << 16;
  for (uint32_t counter = 1; counter <= kMaxTries; ++counter) {
    std::string candidate = prefix + Base32(counter);
    if (!platform::FileExists(candidate)) {
      m.VarSet(result, candidate);
      return;
    }
  }
  m.VarSet(result, {});
}

void CmdFileGetAttrib(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  const auto matches = platform::FindFiles(path);
  const uint32_t bits = matches && !matches->empty() ? matches->front().attributes : 0;
  m.VarSetNumber(result, static_cast<int32_t>(bits));
}

void CmdFileSetAttrib(Machine& m) {
  std::string path;
  m.NeedNonEmpty(path);
  const int32_t bits = m.NeedNumber();
  platform::SetReadOnly(path, (bits & static_cast<int32_t>(platform::kAttributeReadOnly)) != 0);
}

void DriveTest(Machine& m, platform::DriveType wanted) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  const auto full = platform::FullPath(path);
  m.VarSetNumber(result, full && platform::GetDriveType(*full) == wanted ? 1 : 0);
}

void CmdFileCdRom(Machine& m) { DriveTest(m, platform::DriveType::CdRom); }
void CmdFileRemote(Machine& m) { DriveTest(m, platform::DriveType::Remote); }
void CmdFileRemovable(Machine& m) { DriveTest(m, platform::DriveType::Removable); }

constexpr std::array kRows = {
    CommandRow{"FILECDROM", CmdFileCdRom},
    CommandRow{"FILECOPY", CmdFileCopy},
    CommandRow{"FILEDELETE", CmdFileDelete},
    CommandRow{"FILEFIND", CmdFileFind},
    CommandRow{"FILEFINDNEXT", CmdFileFindNext},
    CommandRow{"FILEFULLPATH", CmdFileFullPath},
    CommandRow{"FILEGETATTRIB", CmdFileGetAttrib},
    CommandRow{"FILEPIECES", CmdFilePieces},
    CommandRow{"FILEREMOTE", CmdFileRemote},
    CommandRow{"FILEREMOVABLE", CmdFileRemovable},
    CommandRow{"FILERENAME", CmdFileRename},
    CommandRow{"FILESETATTRIB", CmdFileSetAttrib},
    CommandRow{"FILETEMP", CmdFileTemp},
};

}  // namespace

CommandRows FileManagementCommands() { return kRows; }

}  // namespace player
