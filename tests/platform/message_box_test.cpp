/*
 * Tests the message-box layer, which settles each answer in this order: a scripted answer that
 * fits the box's buttons first, then an installed presenter, otherwise the box's default button.
 * Without a presenter, the box is written to standard error as caption, colon and newline, then
 * the text and a final newline, with CR before LF dropped. ParseAnswerList turns a comma list of
 * answer words into the scripted list. The fixture clears the scripted list and the presenter
 * around each test, because both settings outlive a single test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message_box.h"

namespace platform {
namespace {

using enum MessageAnswer;

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScriptedAnswers({});
    SetMessageBoxPresenter(nullptr);
  }
  // TearDown repeats SetUp so that a presenter pointing at a test's local object is not left
  // installed, and dangling, for later tests.
  void TearDown() override { SetUp(); }

  // Shows a box headless and returns what it wrote to standard error.
  static std::string Shown(std::string_view caption, std::string_view text,
                           const MessageBoxStyle& style, MessageAnswer* answer = nullptr) {
    ::testing::internal::CaptureStderr();
    // Capture starts before ShowMessageBox and is read after it; GetCapturedStderr also ends the
    // capture, so each call pairs one start with one read.
    const MessageAnswer given = ShowMessageBox(caption, text, style);
    if (answer != nullptr) {
      *answer = given;
    }
    return ::testing::internal::GetCapturedStderr();
  }
};

// From the rows: CR directly before LF is dropped, a lone CR is kept, '\r\r\n' loses only the CR
// next to the LF, and the final newline is added even after a trailing CR. An empty caption and
// text give ":\n\n".
TEST_F(MessageBoxTest, HeadlessTextFormat) {
  struct Case {
    const char* caption;
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"Error", "  Error opening:\r\n    intro.ss\r\n", "Error:\n  Error opening:\n    intro.ss\n"},
      {"QuarnScript", "Hello", "QuarnScript:\nHello\n"},
      {"", "", ":\n\n"},
      {"C", "lone\rCR\n\nkept\r", "C:\nlone\rCR\n\nkept\r\n"},
      {"C", "a\r\r\nb", "C:\na\r\nb\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatMessageBox(c.caption, c.text), c.written) << c.text;
    // Showing the box with the default style writes exactly FormatMessageBox's text, so the two
    // stay in step.
    EXPECT_EQ(Shown(c.caption, c.text, {}), c.written);
  }
  // Bytes above 127 and NUL pass through unchanged.
  const std::string binary("x\0\xff", 3);
  EXPECT_EQ(FormatMessageBox("c", binary), std::string("c:\nx\0\xff\n", 7));
}

// defaultButton counts from zero. An index past the last button, or a negative one, falls back to
// the first button.
TEST_F(MessageBoxTest, DefaultButtonAnswersWithoutScript) {
  struct Case {
    MessageButtons buttons;
    int defaultButton;
    MessageAnswer answer;
  };
  const Case cases[] = {
      {MessageButtons::Ok, 0, Ok},
      {MessageButtons::YesNo, 1, No},
      {MessageButtons::YesNoCancel, 2, Cancel},
      {MessageButtons::AbortRetryIgnore, 1, Retry},
      {MessageButtons::RetryCancel, 0, Retry},
      {MessageButtons::OkCancel, 3, Ok},  // no fourth button: the first
      {MessageButtons::YesNo, -1, Yes},
  };
  for (const Case& c : cases) {
    MessageAnswer answer = Ok;
    Shown("c", "t", {c.buttons, MessageIcon::Question, c.defaultButton}, &answer);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(MessageBoxTest, ScriptedAnswersAreTakenInOrderThenTheDefault) {
  std::vector<MessageAnswer> answers;
  std::string error;
  // Parsing trims the spaces around each item and ignores letter case.
  ASSERT_TRUE(ParseAnswerList(" Yes ,no,OK,cancel", answers, error)) << error;
  EXPECT_EQ(answers, (std::vector{Yes, No, Ok, Cancel}));
  SetScriptedAnswers(answers);
  const MessageBoxStyle yesNo{MessageButtons::YesNo, MessageIcon::Question, 0};
  MessageAnswer answer = Ok;
  // The box is still written, so a log shows what was asked.
  EXPECT_EQ(Shown("Q", "Sure?", yesNo, &answer), "Q:\nSure?\n");
  EXPECT_EQ(answer, Yes);
  Shown("Q", "Sure?", yesNo, &answer);
  EXPECT_EQ(answer, No);
  // The third scripted answer, Ok, is taken by the default-styled box.
  Shown("I", "Done", {}, &answer);
  EXPECT_EQ(answer, Ok);
  // "cancel" is not a button of a Yes/No box: its default button answers instead.
  Shown("Q", "Sure?", {MessageButtons::YesNo, MessageIcon::Question, 1}, &answer);
  EXPECT_EQ(answer, No);
  Shown("Q", "Sure?", yesNo, &answer);
  EXPECT_EQ(answer, Yes);  // answers used up
}

TEST_F(MessageBoxTest, AnswerListErrors) {
  std::vector<MessageAnswer> answers;
  std::string error;
  // Empty input, a trailing or doubled comma, an unknown word and an abbreviation all fail. Each
  // one leaves the output list empty and sets a message.
  for (const char* bad : {"", "yes,", "maybe", "yes,,no", "y"}) {
    EXPECT_FALSE(ParseAnswerList(bad, answers, error)) << bad;
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(error.empty());
  }
  ASSERT_FALSE(ParseAnswerList("ok,retry,later", answers, error));
  // The message names the bad item by its one-based position.
  EXPECT_NE(error.find("item 3"), std::string::npos) << error;
  ASSERT_TRUE(ParseAnswerList("abort,retry,ignore", answers, error));
  EXPECT_EQ(answers, (std::vector{Abort, Retry, Ignore}));
}

// Records each caption it is shown and always answers No, so its answers can be told apart from
// the scripted Yes.
class RecordingPresenter : public MessageBoxPresenter {
 public:
  MessageAnswer Show(std::string_view caption, std::string_view, const MessageBoxStyle&) override {
    captions.emplace_back(caption);
    return No;
  }
  std::vector<std::string> captions;
};

TEST_F(MessageBoxTest, PresenterAsksWhenNoScriptedAnswerIsLeft) {
  RecordingPresenter presenter;
  SetMessageBoxPresenter(&presenter);
  SetScriptedAnswers({Yes});
  const MessageBoxStyle yesNo{MessageButtons::YesNo, MessageIcon::Question, 0};
  MessageAnswer answer = Ok;
  // Neither box writes to standard error while a presenter is set, not even the one answered from
  // the script.
  EXPECT_EQ(Shown("first", "t", yesNo, &answer), "");
  EXPECT_EQ(answer, Yes);
  EXPECT_EQ(Shown("second", "t", yesNo, &answer), "");
  EXPECT_EQ(answer, No);
  // The presenter was asked only about the second box, after the single scripted answer was used
  // up.
  EXPECT_EQ(presenter.captions, std::vector<std::string>{"second"});
}

}  // namespace
}  // namespace platform
