// The print file: PRINTBEGIN opens it in a file slot, the TEXT commands write into it while it
// is open, PRINTPAGEADV ends a page and PRINTEND closes it.
//
// The devices "lpt1" and "prn" (any letter case, a trailing ':' allowed) go to the system's
// print spooler, which prints the job when PRINTEND closes it; without a spooler they are files
// of that name in the current directory, as any other name is.
#include <array>
#include <optional>
#include <string>

#include "base/moxfile_open.h"
#include "platform/process.h"
#include "player/command_table.h"
#include "player/machine.h"
#include "player/script_text.h"
#include "player/text.h"

namespace player {

namespace {

constexpr uint32_t kPrintBufferSize = 3072;

struct PrintState : FamilyState {
  int slot = -1;
  uint64_t serial = 0;
  std::optional<platform::PrintJob> job;
};

// The print file, while it is open and still in its slot (FILECLOSE may have closed it).
MoxFile* PrintFile(Machine& m) {
  const PrintState& print = m.State<PrintState>();
  if (print.slot < 0 || m.Files().Serial(print.slot) != print.serial) return nullptr;
  return m.Files().Get(print.slot);
}

bool IsPrinterDevice(std::string name) {
  UpperCaseInPlace(name);
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name == "LPT1" || name == "PRN";
}

void Forget(Machine& m) {
  PrintState& print = m.State<PrintState>();
  if (print.job) platform::FinishPrintJob(*print.job);
  print = PrintState{};
  TextState::Of(m).SetPrintOutput({});
}

void CmdPrintBegin(Machine& m) {
  if (PrintFile(m) != nullptr) return;
  Forget(m);  // a print file closed behind the print commands' back
  std::string device;
  m.Token(device, false);
  if (device.empty()) device = "lpt1";
  const int slot = m.Files().FirstFree();
  if (slot < 0) return;
  PrintState& print = m.State<PrintState>();
  MoxFilePtr file;
  if (IsPrinterDevice(device)) {
    print.job = platform::StartPrintJob();
    if (print.job) {
      file.reset(base::AdoptMoxFile(print.job->input, kPrintBufferSize, device.c_str()));
      if (!file) {  // the record closed the pipe; the spooler ends with nothing to print
        Forget(m);
        return;
      }
    }
  }
  if (!file) file.reset(MoxFileCreate(kPrintBufferSize, device.c_str()));
  if (!file) return;
  m.Files().Put(slot, std::move(file));
  print.slot = slot;
  print.serial = m.Files().Serial(slot);
  TextState::Of(m).SetPrintOutput([&m](std::string_view text) {
    if (MoxFile* out = PrintFile(m)) MoxFilePut(out, text.data(), static_cast<uint32_t>(text.size()));
  });
}

void CmdPrintEnd(Machine& m) {
  if (PrintFile(m) != nullptr) m.CloseFileSlot(m.State<PrintState>().slot);
  Forget(m);
}

void CmdPrintPageAdv(Machine& m) {
  const char formFeed = '\f';
  if (MoxFile* out = PrintFile(m)) MoxFilePut(out, &formFeed, 1);
}

constexpr std::array kRows = {
    CommandRow{"PRINTBEGIN", CmdPrintBegin},
    CommandRow{"PRINTEND", CmdPrintEnd},
    CommandRow{"PRINTPAGEADV", CmdPrintPageAdv},
};

}  // namespace

CommandRows PrintCommands() { return kRows; }

}  // namespace player
