#pragma once
// The quarnscr program: its options, start-up, the one script run with its recovery point, and
// shut-down.
//
//   quarnscr [options] [--] [/#handle] [script[.ss]] [arguments]
//
// Options start with "--" and come before the script; "--" ends them:
//   --headless          no window: message boxes go to standard error, the default answered
//   --answer LIST       answers for message boxes ("yes,no,ok")
//   --keys LIST         keys and clicks put in the input queue (see platform/events.h)
//   --virtual-clock     waits advance a virtual clock at once
//   --drive X=DIR       drive letter X names directory DIR (may be repeated)

namespace player {

// Returns the process exit status: 0 whenever a script ran or was refused (script errors are
// reported in their box), 2 for a malformed option.
int QuarnScrMain(int argc, char** argv);

}  // namespace player
