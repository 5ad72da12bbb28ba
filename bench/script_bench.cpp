// Commands per second of the script interpreter: a COMPUTE/IF/GOTO loop, and string commands
// over a store of 500 variables. Each iteration's GOTO runs from the IF's line buffer and
// counts as a command.
#include <benchmark/benchmark.h>

#include <string>

#include "player/machine.h"

namespace {

void RunLoop(benchmark::State& state, const std::string& script, int commandsPerRound,
             bool fillStore) {
  // rounds becomes N, the loop bound, for example 200000 for ComputeIfGoto.
  const int rounds = static_cast<int>(state.range(0));
  std::string text = "VARSET N " + std::to_string(rounds) + "\n" + script;
  int64_t commands = 0;
  for (auto _ : state) {
    player::Machine machine;
    if (fillStore) {
      for (int i = 0; i < 500; ++i) {
        std::string name = "V";
        name += std::to_string(i);
        machine.Variables().Set(name, "value number " + std::to_string(i));
      }
    }
    machine.RunScriptText("bench.ss", text);
    benchmark::DoNotOptimize(machine.VarGet("I"));
    // Only commands in the loop are counted, not the VARSET lines or the label: 200000 rounds × 3
    // gives 600000 per iteration.
    commands += int64_t{rounds} * commandsPerRound;
  }
  state.SetItemsProcessed(commands);
  state.counters["commands/s"] = benchmark::Counter(static_cast<double>(commands), benchmark::Counter::kIsRate);
}

void ComputeIfGoto(benchmark::State& state) {
  // The 3 counts COMPUTE, IF and the GOTO.
  RunLoop(state,
          "VARSET I 0\n"
          ":LOOP\n"
          "COMPUTE I = I + 1\n"
          "IF I < N GOTO \"LOOP\"\n",
          3, false);
}

void StringsOver500Variables(benchmark::State& state) {
  // The 8 counts the five string commands plus COMPUTE, IF and GOTO.
  RunLoop(state,
          "VARSET I 0\n"
          ":LOOP\n"
          "STRLENGTH L V250\n"
          "STRPIECE P 1 5 V499\n"
          "STRUCASE U V7\n"
          "STRFIND F 1 \"NUMBER\" V321\n"
          "STRLPAD W 20 V42\n"
          "COMPUTE I = I + 1\n"
          "IF I < N GOTO \"LOOP\"\n",
          8, true);
}

BENCHMARK(ComputeIfGoto)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(StringsOver500Variables)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
