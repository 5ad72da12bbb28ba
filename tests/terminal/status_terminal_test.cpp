// The status on a real (pseudo-)terminal: the progress line redrawn in place with a moving bar,
// rate and time left, Ctrl-C asking to cancel and the answers typed, the Done wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_run.h"

namespace {

// The percentages of the progress lines in the order they were drawn: "\r[###...]  42%".
std::vector<int> DrawnPercentages(const std::string& output) {
  // Each "\r[" starts a candidate line; the figure is the text between the "] " that closes the
  // bar and the next '%', so "\r[####    ]  42%" gives " 42", which std::stoi reads as 42.
  std::vector<int> percentages;
  for (size_t at = output.find("\r["); at != std::string::npos; at = output.find("\r[", at + 1)) {
    const size_t close = output.find("] ", at);
    const size_t sign = output.find('%', at);
    // A '%' before the closing bracket, or a missing bracket or sign, means this "\r[" is not a
    // whole progress line, so it is skipped rather than misread.
    if (close == std::string::npos || sign == std::string::npos || sign < close) continue;
    const std::string figure = output.substr(close + 2, sign - close - 2);
    // Figures holding anything but spaces and digits are dropped.
    if (figure.find_first_not_of(" 0123456789") == std::string::npos) percentages.push_back(std::stoi(figure));
  }
  return percentages;
}

class StatusTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the pseudo-terminal runner the test is skipped, not failed.
    if (!quarn_test::PtyRunAvailable()) GTEST_SKIP() << "python3 is needed to run a pseudo-terminal";
  }
};

TEST_F(StatusTerminalTest, TheProgressBarMovesInPlace) {
  // The runner waits for "finished"; 40 frames 30 ms apart give the bar time to be drawn at
  // several percentages.
  const auto run = quarn_test::RunInPty({"--expect", "finished"},
                                        {STATUS_DRIVER, "--frames", "40", "--delay", "30"});
  ASSERT_EQ(run.ending, "exit: 0") << run.output;
  // rfind at position 0 can only match at the very start, so the title line must be the first
  // output.
  EXPECT_EQ(run.output.rfind("Status driver - frames.in\r\n", 0), 0u) << run.output;
  const auto percentages = DrawnPercentages(run.output);
  ASSERT_GE(percentages.size(), 4u) << run.output;
  for (size_t i = 1; i < percentages.size(); ++i) EXPECT_GE(percentages[i], percentages[i - 1]);
  // A first figure under half shows the bar was drawn while running, not only at the end.
  EXPECT_LT(percentages.front(), 50);
  EXPECT_EQ(percentages.back(), 100);
  EXPECT_NE(run.output.find("frames/s"), std::string::npos) << "the rate";
  EXPECT_NE(run.output.find(" left  Frame "), std::string::npos) << "the time left, then the line";
  // The clear-to-end escape ends the last progress line, and the CRLF after it puts the driver's
  // own "finished" on a line of its own.
  EXPECT_NE(run.output.find("Frame 40 of 40\x1b[K\r\nfinished"), std::string::npos) << "the line ends before what follows";
  // Redrawn in place: each line is cleared to its end and never wider than the terminal.
  size_t start = 0;
  // From each carriage return to the next \r, \n or escape is one drawn line, and at most 79
  // characters of it may be visible.
  while ((start = run.output.find('\r', start)) != std::string::npos) {
    const size_t end = run.output.find_first_of("\r\n\x1b", start + 1);
    EXPECT_LE(end - start - 1, 79u) << run.output.substr(start + 1, end - start - 1);
    ++start;
  }
}

// Steps pair --expect, which waits for text, with --send, which types bytes written as escapes,
// \x03 being Ctrl-C.
TEST_F(StatusTerminalTest, CtrlCAsksAndTheAnswerDecides) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> arguments;
    const char* ending;
    std::vector<const char*> shown;
  };
  const std::vector<std::string> longRun = {"--frames", "400", "--delay", "10"};
  const char* prompt = "Status driver: Do you want to cancel? [yes/No] ";
  // Ctrl-C is sent only after "of 400" or "of 60" has appeared, so a progress line is on screen
  // when the prompt replaces it.
  const Case cases[] = {
      {"yes cancels",
       {"--expect", "of 400", "--send", "\\x03", "--expect", prompt, "--send", "y\\n"},
       longRun, "exit: 3", {"Do you want to cancel? Yes.", "cancelled at frame"}},
      {"no goes on",
       {"--expect", "of 60", "--send", "\\x03", "--expect", prompt, "--send", "no\\n"},
       {"--frames", "60", "--delay", "10"}, "exit: 0", {"Do you want to cancel? No.", "Frame 60 of 60", "finished"}},
      {"a second Ctrl-C is yes",
       {"--expect", "of 400", "--send", "\\x03", "--expect", prompt, "--send", "\\x03"},
       longRun, "exit: 3", {"Do you want to cancel? Yes.", "cancelled at frame"}},
      {"a question answered, then Done waits for Enter",
       {"--expect", "Replace it? [Yes/no] ", "--send", "n\\n", "--expect", "Press Enter to close.", "--send", "\\n"},
       {"--frames", "5", "--delay", "1", "--ask", "Replace it?", "--keep-open"}, "exit: 0",
       {"answer: no", "finished"}},
  };
  // Each case starts a fresh driver, and failures carry the case name, so one failing case does
  // not hide the others.
  for (const Case& c : cases) {
    std::vector<std::string> command = {STATUS_DRIVER};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const auto run = quarn_test::RunInPty(c.steps, command);
    EXPECT_EQ(run.ending, c.ending) << c.name << "\n" << run.output;
    for (const char* text : c.shown) EXPECT_NE(run.output.find(text), std::string::npos) << c.name << ": " << text << "\n" << run.output;
  }
}

}  // namespace
