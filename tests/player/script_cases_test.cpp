// Runs real scripts through the real program, headless, and compares what a user gets: the
// message boxes on standard error, the debug trace and the files the script leaves.
//
// Each directory under scripts/ is one case: its .ss files are copied to an empty directory
// where the program runs; "args" holds the command line (default: main); "expect.stderr" the
// boxes; "expect.trace" the file trace.txt (line ends written as LF here); a missing
// expect.trace means the run must not leave a trace.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <algorithm>
#include <vector>
#include <sstream>
#include <string>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string CrLfToLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A fresh working directory for one run; other builds may run the same case at the same time.
quarn_test::TempFolder WorkDir(const std::string& name) {
  return quarn_test::TempFolder("quarnscr-case-" + name);
}

struct RunOutput {
  std::string stderrText;
  fs::path dir;
};

RunOutput RunProgram(const fs::path& dir, const std::string& args) {
  std::string command = "cd '" + dir.string() + "' && '" QUARNSCR_PATH
                        "' --headless --virtual-clock " + args + " >stdout.out 2>stderr.out";
  int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  return RunOutput{ReadFile(dir / "stderr.out"), dir};
}

const char kClosingBox[] =
    "QuarnScript - V4.2c:\nQuarnScript runs scripts that play Quarn animations with sound, draw "
    "pictures and text, and react to the keyboard and the mouse.\n";

class ScriptCase : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptCase, MatchesExpectedOutput) {
  fs::path source = fs::path(QUARN_SCRIPT_CASES) / GetParam();
  const quarn_test::TempFolder work = WorkDir(GetParam());
  const fs::path& dir = work.Path();
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file() || entry.path().filename().string().rfind("expect.", 0) == 0) continue;
    fs::path target = dir / fs::relative(entry.path(), source);
    fs::create_directories(target.parent_path());
    fs::copy_file(entry.path(), target);
  }
  std::string args = fs::exists(source / "args") ? Trimmed(ReadFile(source / "args")) : "main";
  RunOutput run = RunProgram(dir, args);
  std::string expected = ReadFile(source / "expect.stderr");
  size_t closing = expected.find("@closing@\n");
  if (closing != std::string::npos) expected.replace(closing, 10, kClosingBox);
  EXPECT_EQ(run.stderrText, expected);
  if (fs::exists(source / "expect.trace")) {
    std::string trace = ReadFile(dir / "trace.txt");
    EXPECT_EQ(trace.find('\n'), trace.find("\r\n") + 1) << "trace lines end with CR LF";
    EXPECT_EQ(CrLfToLf(trace), ReadFile(source / "expect.trace"));
  } else {
    EXPECT_FALSE(fs::exists(dir / "trace.txt"));
  }
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(QUARN_SCRIPT_CASES)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCase, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

// Scripts too large or too odd to keep as files: made here, run the same way. Each must end
// with its documented error box and never crash.
struct BadScript {
  const char* name;
  std::map<std::string, std::string> files;
  std::string expected;
};

std::string ErrorBox(const std::string& text) { return "Error:\n" + text + "\n" + kClosingBox; }

std::vector<BadScript> BadScripts() {
  std::vector<BadScript> cases;
  std::string garbage;
  uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    garbage += static_cast<char>(state >> 23);
  }
  cases.push_back({"garbage", {{"main.ss", "VARSET A 1\n" + garbage}}, ""});
  std::string longLine = "VARSET A \"" + std::string(100 * 1024, 'x') + "\"\n";
  cases.push_back({"long_line", {{"main.ss", longLine}},
                   ErrorBox(" Bad script command:\n    " + std::string(767, 'x') +
                            " \n  In script file: main.ss  At line number: 2.")});
  std::string labels;
  for (int i = 0; i < 100000; ++i) labels += ":L" + std::to_string(i) + "\n";
  cases.push_back({"many_labels", {{"main.ss", labels}},
                   ErrorBox(" Too many labels.  In script file: main.ss  At line number: 513.")});
  cases.push_back({"deep_call", {{"main.ss", "CALL \"main\"\n"}},
                   ErrorBox(" Too many nested scripts in command:\n    CALL \"main\"\n"
                            "  In script file: main.ss  At line number: 1.")});
  std::string gosubs = "VARSET N 0\n:DOWN\nIF N < 70 COMPUTE N = N + 1 ; GOSUB \"DOWN\"\n";
  cases.push_back({"nested_gosubs", {{"main.ss", gosubs}},
                   ErrorBox(" Too many GOSUBs.  In script file: main.ss  At line number: 3.")});
  return cases;
}

TEST(BadScripts, EndWithTheirErrorAndNeverCrash) {
  for (const BadScript& c : BadScripts()) {
    const quarn_test::TempFolder work = WorkDir(c.name);
    const fs::path& dir = work.Path();
    for (const auto& [name, text] : c.files) WriteFile(dir / name, text);
    RunOutput run = RunProgram(dir, "main");
    if (c.expected.empty()) {
      // Whatever the garbage holds, the run ends with one error box and the closing box.
      EXPECT_EQ(run.stderrText.rfind("Error:\n", 0), 0u) << c.name;
      EXPECT_NE(run.stderrText.find(kClosingBox), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(run.stderrText, c.expected) << c.name;
    }
  }
}

}  // namespace
