#pragma once
// Running a program on a pseudo-terminal with a scripted dialogue (tests/pty_run.py): progress
// lines drawn in place, questions typed, Ctrl-C.
//
//   const auto run = quarn_test::RunInPty({"--expect", "Frame 20", "--send", "\\x03",
//                                          "--expect", "[yes/No] ", "--send", "y\\n"},
//                                         {MOX_BINARY, "convert", "in.flc", "out.avi"});
//   EXPECT_EQ(run.ending, "exit: 3");
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quarn_test {

struct PtyRun {
  std::string output;  // what the program wrote to the terminal (line ends \r\n)
  std::string ending;  // "exit: N", or "timeout: ..." when an expected text did not come
};

inline bool PtyRunAvailable() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// `steps` are pty_run.py's options (--expect, --send, --timeout), `command` the program and its
// arguments.
inline PtyRun RunInPty(const std::vector<std::string>& steps, const std::vector<std::string>& command) {
  std::string line = "python3 " + ShellQuoted(QUARN_TEST_DATA_DIR "/../pty_run.py");
  for (const auto& step : steps) line += " " + ShellQuoted(step);
  line += " --";
  for (const auto& argument : command) line += " " + ShellQuoted(argument);
  PtyRun run;
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return {"", "cannot start python3"};
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
  ::pclose(pipe);
  // The last line is the ending.
  while (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
  const size_t last = run.output.rfind('\n');
  run.ending = run.output.substr(last == std::string::npos ? 0 : last + 1);
  run.output.resize(last == std::string::npos ? 0 : last);
  return run;
}

}  // namespace quarn_test
