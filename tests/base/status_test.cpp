// The status window: the Cancel question answered both ways, Done waiting for its press, the
// report to the owner, questions and messages, and all of it harmless without a window.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <csignal>
#include <string>

#include "base/status.h"
#include "status_fixture.h"

namespace {

using platform::MessageAnswer;
using platform::StatusInput;

// Global so the plain callback can reach it; reset in each SetUp because it outlives a test.
int cancelCalls = 0;
void CountCancel() { ++cancelCalls; }

class StatusTest : public quarn_test::ScriptedStatusTest {
 protected:
  // The scripted front end must be installed before the status is set up. The third argument 0
  // makes StatusClose(1) wait for the Done press, as the KeepOpen test shows.
  void SetUp() override {
    ScriptedStatusTest::SetUp();
    cancelCalls = 0;
    StatusInit(nullptr, nullptr, 0);
  }
  // Switching to close-at-once first lets StatusClose finish without waiting for a press nobody
  // scripted; the base TearDown then drops the front-end maker and any scripted answers.
  void TearDown() override {
    StatusInit(nullptr, nullptr, 1);
    StatusClose(0);
    ScriptedStatusTest::TearDown();
  }
};

// A press during StatusCheck asks "Do you want to cancel?" in a Yes/No box whose default is No
// (button 1) and writes the answer onto the line. No keeps going without the callback; Yes calls
// it once and marks the run cancelled, after which presses ask nothing more.
TEST_F(StatusTest, CancelAsksOnceAnsweredNoThenYesAndThenNoLongerAsks) {
  ASSERT_EQ(StatusOpen("Converting", "input.avi", CountCancel), 1);
  // An opened window first shows "Loading...".
  EXPECT_EQ(script_->LastView().line, "Loading...");
  script_->inputs = {StatusInput::ButtonPressed};
  script_->answers = {MessageAnswer::No};
  EXPECT_EQ(StatusCheck(), 0);
  auto boxes = script_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Converting");
  EXPECT_EQ(boxes[0].text, "Do you want to cancel?");
  EXPECT_EQ(boxes[0].style.buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(boxes[0].style.defaultButton, 1) << "No is the default";
  EXPECT_EQ(script_->LastView().line, "Do you want to cancel? No.");
  // With no answer scripted the fixture returns the box's default, which here is No.
  EXPECT_EQ(StatusDoCancel() != 0, false) << "No was answered again by default";
  EXPECT_EQ(cancelCalls, 0);

  script_->inputs = {StatusInput::ButtonPressed};
  script_->answers = {MessageAnswer::Yes};
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_EQ(cancelCalls, 1);
  EXPECT_EQ(script_->LastView().line, "Do you want to cancel? Yes.");
  EXPECT_TRUE(base::status::Cancelled());

  // The box count is kept so the next press can be shown to ask nothing.
  const size_t asked = script_->Boxes().size();
  script_->inputs = {StatusInput::ButtonPressed};
  EXPECT_NE(StatusDoCancel(), 0);
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_EQ(script_->Boxes().size(), asked) << "a cancelled run is not asked again";
  EXPECT_EQ(cancelCalls, 1);
}

// A close request asks the same question: No keeps the window and StatusCheck returns 0, while Yes
// calls the callback and closes the window, after which StatusCheck and StatusSet return nonzero.
TEST_F(StatusTest, ClosingTheWindowCancelsAndEndsItWhenTheAnswerIsYes) {
  ASSERT_EQ(StatusOpen("Converting", "input.avi", CountCancel), 1);
  script_->inputs = {StatusInput::CloseRequested};
  script_->answers = {MessageAnswer::No};
  EXPECT_EQ(StatusCheck(), 0) << "answered No: the window stays";
  script_->inputs = {StatusInput::CloseRequested};
  script_->answers = {MessageAnswer::Yes};
  EXPECT_NE(StatusCheck(), 0) << "the window is gone";
  EXPECT_NE(StatusSet("after"), 0);
  EXPECT_EQ(cancelCalls, 1);
}

// A press counted while the box is open overrides the box's own No, so the run is cancelled and
// the line reads Yes.
TEST_F(StatusTest, CtrlCDuringTheQuestionIsYes) {
  ASSERT_EQ(StatusOpen("Converting", "", CountCancel), 1);
  script_->inputs = {StatusInput::ButtonPressed};
  script_->answers = {MessageAnswer::No};  // what a box interrupted by Ctrl-C answers
  auto* script = script_.get();
  script_->duringBox = [script] { ++script->presses; };
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_EQ(cancelCalls, 1);
  EXPECT_EQ(script_->LastView().line, "Do you want to cancel? Yes.");
}

// In waiting mode StatusClose(1) polls until a press, with the button relabelled "&Done"
// meanwhile, and asks no cancel question. Close-at-once mode, or a front end that is not
// interactive, closes without polling and leaves the button as "&Cancel".
TEST_F(StatusTest, KeepOpenShowsDoneUntilPressedCloseAtOnceDoesNot) {
  ASSERT_EQ(StatusOpen("Converting", "input.avi", nullptr), 1);
  StatusSet("Done");
  int polls = 0;
  std::string buttonWhilePolled;
  auto* script = script_.get();
  // Replaces the inputs queue: records the button label on each poll and answers with a press on
  // the third.
  script_->onPoll = [&] {
    buttonWhilePolled = script->views.back().button;
    return ++polls == 3 ? StatusInput::ButtonPressed : StatusInput::None;
  };
  EXPECT_EQ(StatusClose(1), 1);
  EXPECT_EQ(polls, 3) << "returned only after the press";
  EXPECT_EQ(buttonWhilePolled, "&Done");
  EXPECT_TRUE(script_->Boxes().empty()) << "Done does not ask to cancel";

  for (const bool closeAtOnce : {true, false}) {
    StatusInit(nullptr, nullptr, closeAtOnce ? 1 : 0);
    script_->interactive = closeAtOnce;  // no user to press Done: closes at once as well
    ASSERT_EQ(StatusOpen("Converting", "input.avi", nullptr), 1);
    polls = 0;
    EXPECT_EQ(StatusClose(1), 1);
    EXPECT_EQ(polls, 0);
    EXPECT_EQ(script_->LastView().button, "&Cancel");
  }
}

// The report is "title - footer", then CR LF, then the line indented by two spaces.
TEST_F(StatusTest, ReportGivesTitleFooterAndLine) {
  ASSERT_EQ(StatusOpen("Converting", "input.avi", nullptr), 1);
  StatusSet("Done");
  EXPECT_EQ(base::status::Report(), "Converting - input.avi\r\n  Done");
  EXPECT_EQ(StatusGetHWND(), script_->LastView().title.empty() ? nullptr : StatusGetHWND());
  // While a window is open its handle is the front end's own, so it is not null.
  EXPECT_NE(StatusGetHWND(), nullptr);
}

// StatusAsk shows a Question box whose default button is defaultNo, returns 1 for Yes and writes
// "question? answer." onto the line; with no scripted answer the default decides. StatusMessage
// uses the status title as caption with an Error icon for 1 and Information for 0, while
// StatusMessageTitle takes its own caption.
TEST_F(StatusTest, QuestionsAndMessagesOverTheWindow) {
  ASSERT_EQ(StatusOpen("Converting", "input.avi", nullptr), 1);
  struct Case {
    int defaultNo;
    std::deque<MessageAnswer> answers;
    int yes;
    const char* line;
  };
  const Case cases[] = {
      {0, {MessageAnswer::Yes}, 1, "Replace? Yes."},
      {0, {MessageAnswer::No}, 0, "Replace? No."},
      {1, {}, 0, "Replace? No."},
      {0, {}, 1, "Replace? Yes."},
  };
  for (const Case& c : cases) {
    script_->answers = c.answers;
    EXPECT_EQ(StatusAsk("Replace?", c.defaultNo), c.yes);
    EXPECT_EQ(script_->LastView().line, c.line);
    EXPECT_EQ(script_->Boxes().back().style.defaultButton, c.defaultNo);
    EXPECT_EQ(script_->Boxes().back().style.icon, platform::MessageIcon::Question);
  }
  StatusMessage("Disc full.", 1);
  EXPECT_EQ(script_->Boxes().back().caption, "Converting");
  EXPECT_EQ(script_->Boxes().back().style.icon, platform::MessageIcon::Error);
  StatusMessageTitle("Written.", "Report", 0);
  EXPECT_EQ(script_->Boxes().back().caption, "Report");
  EXPECT_EQ(script_->Boxes().back().style.icon, platform::MessageIcon::Information);
  // The status line holds 95 characters.
  StatusSet(std::string(200, 'x').c_str());
  EXPECT_EQ(script_->LastView().line.size(), 95u);
}

// Without an open window StatusSet and StatusCheck do nothing and return 0, the handle is the
// owner given to StatusInit, and questions and messages go to standard error, answered from
// platform::SetScriptedAnswers. No front end is ever made and nothing is cancelled.
TEST_F(StatusTest, HarmlessWithoutAWindow) {
  int owner = 0;
  StatusInit(nullptr, &owner, 0);
  EXPECT_EQ(StatusSet("nowhere"), 0);
  EXPECT_EQ(StatusCheck(), 0);
  EXPECT_EQ(StatusGetHWND(), &owner);
  platform::SetScriptedAnswers({MessageAnswer::No});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(StatusAsk("Go on?", 0), 0);
  EXPECT_EQ(StatusMessage("Nothing to show.", 0), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Go on?"), std::string::npos);
  EXPECT_NE(said.find("Nothing to show."), std::string::npos);
  EXPECT_EQ(StatusClose(1), 0);
  EXPECT_EQ(script_->made, 0);
  EXPECT_FALSE(base::status::Cancelled());
}

// A second open fails through both the C call and base::status::Open, and the first window stays
// on show.
TEST_F(StatusTest, OnlyOneStatusAtATime) {
  ASSERT_EQ(StatusOpen("First", "", nullptr), 1);
  EXPECT_EQ(StatusOpen("Second", "", nullptr), 0);
  EXPECT_FALSE(base::status::Open("Third", ""));
  EXPECT_EQ(script_->LastView().title, "First");
}

// Progress records done, total and the unit from the open options along with the line.
// MediaMessage level 0 only sets the line, while 2 and 4 open boxes with Error and Information
// icons. FrameInputMessage returns 0 while running and 1 once a press answered Yes has cancelled
// the run.
TEST_F(StatusTest, ProgressAndTheMediaMessages) {
  ASSERT_TRUE(base::status::Open("Converting", "input.avi", {.window = false, .unit = "pictures"}));
  base::status::Progress(30, 120, "Frame 30 of 120");
  auto view = script_->LastView();
  ASSERT_TRUE(view.progress.has_value());
  EXPECT_EQ(view.progress->done, 30u);
  EXPECT_EQ(view.progress->total, 120u);
  EXPECT_EQ(view.progress->unit, "pictures");
  EXPECT_EQ(view.line, "Frame 30 of 120");

  base::status::MediaMessage("Frame 31 of 120", 0);
  EXPECT_EQ(script_->LastView().line, "Frame 31 of 120");
  base::status::MediaMessage("Cannot write out.avi.", 2);
  EXPECT_EQ(script_->Boxes().back().text, "Cannot write out.avi.");
  EXPECT_EQ(script_->Boxes().back().style.icon, platform::MessageIcon::Error);
  base::status::MediaMessage("Palette changes were dropped.", 4);
  EXPECT_EQ(script_->Boxes().back().style.icon, platform::MessageIcon::Information);

  EXPECT_EQ(base::status::FrameInputMessage("Frame 32 of 120", 0), 0);
  script_->inputs = {StatusInput::ButtonPressed};
  script_->answers = {MessageAnswer::Yes};
  EXPECT_EQ(base::status::FrameInputMessage("Frame 33 of 120", 0), 1) << "cancelled: stop reading";
  base::status::Close();
  EXPECT_FALSE(base::status::IsOpen());
}

// The real terminal front end with standard error not a terminal: plain lines, and Ctrl-C as
// the button. No one can answer the question there, so the press itself cancels, unless an
// answer was scripted.
class TerminalStatusTest : public ::testing::Test {
 protected:
  // Closing here, and clearing the scripted answers, keeps a failed test from leaving the terminal
  // status open for the next one.
  void TearDown() override {
    base::status::Close();
    platform::SetScriptedAnswers({});
  }
};

// Standard error is captured, so it is not a terminal and the plain-line form is used. Five
// progress calls in a row print the first and the last but not those between, since plain lines
// come at most once a second. Each SIGINT acts as the button: the first press takes the scripted
// No, the second finds no answer left and cancels.
TEST_F(TerminalStatusTest, PlainLinesAndCtrlC) {
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(base::status::Open("Converting", "input.avi"));
  for (int frame = 1; frame <= 5; ++frame) {
    base::status::Progress(static_cast<uint64_t>(frame), 5, "Frame " + std::to_string(frame) + " of 5");
  }
  platform::SetScriptedAnswers({MessageAnswer::No});
  std::raise(SIGINT);
  EXPECT_FALSE(base::status::Cancelled()) << "answered No";
  std::raise(SIGINT);
  EXPECT_TRUE(base::status::Cancelled()) << "nobody to answer: the press cancels";
  base::status::Close();
  const std::string said = ::testing::internal::GetCapturedStderr();
  // rfind from position 0 returning 0 means the output starts with the title line.
  EXPECT_EQ(said.rfind("Converting - input.avi\n", 0), 0u) << said;
  EXPECT_NE(said.find("100%  Frame 5 of 5\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("Frame 3 of 5"), std::string::npos) << "plain lines are at most one a second: " << said;
  EXPECT_NE(said.find("Do you want to cancel? No."), std::string::npos) << said;
  EXPECT_NE(said.find("Do you want to cancel? Yes.\n"), std::string::npos) << said;
  EXPECT_EQ(said.find('\r'), std::string::npos) << "no in-place redraws off a terminal";
  EXPECT_EQ(said.find('['), std::string::npos) << "no bar off a terminal";
}

}  // namespace
