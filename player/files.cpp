// Text files of scripts: opening, creating and appending into the shared file slots, reading
// and writing lines, the end test, closing, sizes, the existence test and the list of open
// files.
#include <array>
#include <cstdint>
#include <string>

#include "player/command_table.h"
#include "player/file_handles.h"
#include "player/machine.h"
#include "player/screen.h"
#include "player/script_text.h"
#include "player/tokens.h"

namespace player {

namespace {

constexpr uint32_t kFileBufferSize = 3072;
// FILEREAD hands out at most this many bytes per call; longer lines come in pieces.
constexpr uint32_t kMaxReadLine = 254;

// Puts `file` in the first free slot; the handle, or 0 when there is no file or no free slot
// (the file is then closed).
int32_t Adopt(Machine& m, MoxFilePtr file) {
  if (!file) return 0;
  const int slot = m.Files().FirstFree();
  if (slot < 0) return 0;
  m.Files().Put(slot, std::move(file));
  return HandleOfSlot(slot);
}

MoxFilePtr CreateForWriting(const std::string& name) {
  return MoxFilePtr(MoxFileCreate(kFileBufferSize, name.c_str()));
}

// The result variable and a non-empty name.
std::string ReadNameAndPath(Machine& m, VarName& result) {
  m.NeedName(result);
  std::string path;
  m.NeedNonEmpty(path);
  return path;
}

void CmdFileOpen(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  // No free slot: nothing is opened, so no file is held open behind the script's back.
  int32_t handle = 0;
  if (m.Files().FirstFree() >= 0) {
    handle = Adopt(m, MoxFilePtr(MoxFileOpen(static_cast<int32_t>(kFileBufferSize), path.c_str(),
                                             MOXFILE_READ)));
  }
  m.VarSetNumber(result, handle);
}

void CmdFileCreate(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  // Without a free slot the file is not touched: creating would empty it for nothing.
  m.VarSetNumber(result, m.Files().FirstFree() >= 0 ? Adopt(m, CreateForWriting(path)) : 0);
}

void CmdFileAppend(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  if (m.Files().FirstFree() < 0) {
    m.VarSetNumber(result, 0);
    return;
  }
  MoxFilePtr file(MoxFileOpen(static_cast<int32_t>(kFileBufferSize), path.c_str(), MOXFILE_READWRITE));
  if (file) {
    MoxFileSetPos(file.get(), MoxFileSize(file.get()));
  }
  if (!file) file = CreateForWriting(path);
  m.VarSetNumber(result, Adopt(m, std::move(file)));
}

void CmdFileRead(Machine& m) {
  VarName result;
  m.NeedName(result);
  const int slot = NeedFileSlot(m, m.NeedNumber());
  std::array<char, kMaxReadLine + 1> line{};
  MoxFileGetLine(m.Files().Get(slot), line.data(), static_cast<uint32_t>(line.size()));
  m.VarSet(result, std::string_view(line.data()));
}

void CmdFileWrite(Machine& m) {
  const int slot = NeedFileSlot(m, m.NeedNumber());
  std::string text;
  m.NeedValue(text);
  text += "\r\n";
  MoxFilePut(m.Files().Get(slot), text.data(), static_cast<uint32_t>(text.size()));
}

void CmdFileEof(Machine& m) {
  VarName result;
  m.NeedName(result);
  const int slot = NeedFileSlot(m, m.NeedNumber());
  m.VarSetNumber(result, MoxFileAtEnd(m.Files().Get(slot)) != 0 ? 1 : 0);
}

void CmdFileClose(Machine& m) {
  VarName holder;
  m.NeedName(holder);
  const std::string_view value = m.VarGet(holder.text);
  const int slot = NeedFileSlot(m, IsScriptNumber(value) ? ScriptAtoi(value) : 0);
  m.CloseFileSlot(slot);
  m.VarSet(holder, {});
}

void CmdFileSize(Machine& m) {
  VarName result;
  m.NeedName(result);
  std::string target;
  const TokenResult read = m.NeedNonEmpty(target);
  const int slot = read.type == TokenType::kNumber ? SlotOfHandle(m, read.number) : -1;
  uint64_t size = 0;
  if (slot >= 0) {
    size = MoxFileSize(m.Files().Get(slot));
  } else {
    MoxFilePtr file(MoxFileOpen(0, target.c_str(), MOXFILE_READ));
    if (file) size = MoxFileSize(file.get());
  }
  m.VarSetNumber(result, static_cast<int32_t>(static_cast<uint32_t>(size)));
}

void CmdFileExists(Machine& m) {
  VarName result;
  const std::string path = ReadNameAndPath(m, result);
  bool exists = false;
  if (m.Files().FirstFree() >= 0) {
    exists = MoxFilePtr(MoxFileOpen(0, path.c_str(), MOXFILE_READ)) != nullptr;
  }
  m.VarSetNumber(result, exists ? 1 : 0);
}

void CmdFileList(Machine& m) {
  Screen& screen = Screen::Of(m);
  screen.NeedWindow(m);
  if (m.Debugging()) m.Trace("\r\n");
  for (int slot = 0; slot < FileSlots::kCount; ++slot) {
    MoxFile* file = m.Files().Get(slot);
    if (file == nullptr || file->handle == MOXFILE_CLOSED_HANDLE) continue;
    std::array<char, 260> name{};
    MoxFileGetName(file, name.data());
    std::string line = "Number: " + std::to_string(HandleOfSlot(slot)) + "  File: " + name.data();
    if (m.Debugging()) {
      m.Trace(line + "\r\n");
      m.FlushTrace(true);
    } else {
      m.Display().TextOut(line + "\n");
    }
  }
}

constexpr std::array kRows = {
    CommandRow{"FILEAPPEND", CmdFileAppend}, CommandRow{"FILECLOSE", CmdFileClose},
    CommandRow{"FILECREATE", CmdFileCreate}, CommandRow{"FILEEOF", CmdFileEof},
    CommandRow{"FILEEXISTS", CmdFileExists}, CommandRow{"FILELIST", CmdFileList},
    CommandRow{"FILEOPEN", CmdFileOpen},     CommandRow{"FILEREAD", CmdFileRead},
    CommandRow{"FILESIZE", CmdFileSize},     CommandRow{"FILEWRITE", CmdFileWrite},
};

}  // namespace

int NeedFileSlot(Machine& m, int32_t handle) {
  const int slot = SlotOfHandle(m, handle);
  if (slot < 0) m.CommandError("  Bad file parameter:\r\n    ");
  return slot;
}

CommandRows FileCommands() { return kRows; }

}  // namespace player
