#pragma once
// Interrupting long runs cleanly. SIGINT and SIGTERM only record that a stop was asked for; the
// work loops check StopRequested(), unwind (removing their temporary files on the way) and the
// program exits with StopExitStatus(): 130 after SIGINT, 143 after SIGTERM, as a shell reports
// a process ended by the signal. Once a stop is asked for, system calls interrupted by it are not
// made again (a read waiting on a pipe returns), so the stop never waits for more input.

namespace platform {

// Installs the handlers (once per process).
void CatchStopSignals();

bool StopRequested();

// 128 + the signal that asked for the stop; 0 when none did.
int StopExitStatus();

}  // namespace platform
