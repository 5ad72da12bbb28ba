#pragma once
// Starting other programs: a command line run by the system shell, and the print spooler that
// takes a print job on its standard input.

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "platform/file.h"

namespace platform {

// Off: StartShellCommand and StartPrintJob start nothing (fuzzing runs random scripts, whose
// command lines must never reach a shell). On by default.
void AllowProgramStarts(bool allowed);

// Starts `commandLine` through "/bin/sh -c" and returns without waiting for it. True when the
// shell was started; what the command then does (or whether it exists) is its own affair.
// Programs started earlier that have ended are reaped here, so none is left as a zombie for
// long.
bool StartShellCommand(std::string_view commandLine);

// A print job: the system's spooler ("lpr", else "lp", searched on PATH) started with a pipe
// as its standard input. Whatever is written to `input` is printed once it is closed.
struct PrintJob {
  pid_t spooler = -1;
  FileHandle input = kNoFile;
};

// Nothing when the system has no spooler or it cannot be started. Writing to a job whose
// spooler has gone fails instead of ending the program (broken pipes are ignored from then on).
std::optional<PrintJob> StartPrintJob();

// Waits for the spooler of a job whose input has been closed; true when it took the job.
bool FinishPrintJob(const PrintJob& job);

}  // namespace platform
