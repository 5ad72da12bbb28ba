#pragma once
// What the tests that run the quarnscr program in a window share: starting it with the test's
// environment plus settings of their own, waiting on a condition with a bound, and reading the
// pictures back.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace window_test {

// Polls `done` every 20 ms for up to `seconds`; true as soon as it holds.
bool WithinSeconds(int seconds, const std::function<bool()>& done);

bool AllBlack(const platform::RgbImage& image);

// Starts `arguments` (the program first) in `folder` with this process's environment, the
// `settings` ("NAME=value") replacing any of the same name. The program's leak check (in the
// sanitizer builds) is given a suppression file written into `scratch`. Returns the process id,
// 0 when it did not start.
pid_t StartProgram(std::vector<std::string> arguments, const std::filesystem::path& folder,
                   const std::filesystem::path& scratch, std::vector<std::string> settings = {});

// Waits up to `seconds` for the program to end; kills it when it does not. True when it ended
// by itself, with `status` as waitpid gives it.
bool EndedWithin(pid_t program, int seconds, int& status);

}  // namespace window_test
