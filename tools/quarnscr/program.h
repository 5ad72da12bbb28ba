#pragma once
// The quarnscr program: it puts together its options, the one back end and the script machine,
// runs the one script with the recovery point around it, and shuts down. The options are
// described in tools/quarnscr/options.h.

namespace quarnscr {

// Returns the process exit status: 0 whenever a script ran or was refused (script errors are
// reported in their box), 2 for a malformed option.
int Main(int argc, char** argv);

}  // namespace quarnscr
