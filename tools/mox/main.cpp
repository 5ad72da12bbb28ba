// mox: command-line tools over the Quarn library. The first argument names the subcommand.
#include <cstdio>
#include <string_view>

#include "platform/stop_signal.h"
#include "tools/mox/commands.h"

namespace {

struct Command {
  std::string_view name;
  std::string_view usage;
  int (*run)(const mox::Arguments&);
};

constexpr Command kCommands[] = {
    {"info", "info INPUT                 header fields of a Quarn file; kind, size, frames, rate of others",
     mox::InfoCommand},
    {"frames", "frames INPUT OUTDIR [--png] [--rgb] [-- SWITCHES]  every frame as indices and palette (or 32-bit pixels)", mox::FramesCommand},
    {"encode", "encode INPUT OUT.qrn [...]   a Quarn file from FLICs, raw frames or pictures (--help)", mox::EncodeCommand},
    {"convert", "convert INPUT OUTPUT [...]  any input to a Quarn file, FLC, AVI or pictures (--help)",
     mox::ConvertCommand},
    {"play", "play FILE [--headless] [...]  shows any input in a window, with its sound (--help)",
     mox::PlayCommand},
    {"audio", "audio FILE TRACK OUT.raw    the decoded PCM of track 0-6 over all frames (any sound: its PCM)",
     mox::AudioCommand},
};

int Usage(FILE* out) {
  std::fputs("usage: mox COMMAND [ARGUMENTS]\ncommands:\n", out);
  for (const Command& c : kCommands) std::fprintf(out, "  %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  const std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return Usage(stdout);
  mox::Arguments args(argv + 2, argv + argc);
  // Ctrl-C or a termination request: the command stops at its next check, its temporary files
  // are removed on the way out and earlier outputs stay as they were.
  platform::CatchStopSignals();
  for (const Command& c : kCommands) {
    if (c.name != name) continue;
    const int status = c.run(args);
    if (!platform::StopRequested()) return status;
    std::fprintf(stderr, "mox %s: interrupted; nothing was written over\n", argv[1]);
    return platform::StopExitStatus();
  }
  std::fprintf(stderr, "mox: unknown command '%s'\n", argv[1]);
  return Usage(stderr);
}
