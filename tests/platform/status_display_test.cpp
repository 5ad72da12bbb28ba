// The terminal's progress figures and its questions.
#include <gtest/gtest.h>

#include "platform/status_display.h"
#include "platform/terminal_questions.h"

namespace platform {
namespace {

TEST(StatusDisplay, ProgressFiguresFitTheWidth) {
  struct Case {
    uint64_t done, total;
    double rate;
    int64_t left;
    int width;
    const char* shown;
  };
  const Case cases[] = {
      {0, 0, 0, -1, 80, ""},                                  // nothing known yet
      {5, 0, 2.5, -1, 80, "2.5 frames/s"},                     // no total: no bar
      {1, 4, 0, -1, 0, " 25%"},                                // no room: no bar
      {1, 4, 0, -1, 17, "[##........]  25%"},               // the bar shrinks to the width
      {1, 3, 12.34, 17, 80, "[#########.....................]  33%  12.3 frames/s  0:17 left"},
      {300, 300, 250, 0, 80, "[##############################] 100%  250 frames/s  0:00 left"},
      {400, 300, 0, 3725, 44, "[#######################] 100%  1:02:05 left"},
      {UINT64_MAX / 2, UINT64_MAX, 0, -1, 0, " 50%"},         // no overflow on huge counts
  };
  for (const Case& c : cases) {
    StatusProgress progress;
    progress.done = c.done;
    progress.total = c.total;
    progress.perSecond = c.rate;
    progress.secondsLeft = c.left;
    EXPECT_EQ(FormatProgress(progress, c.width), c.shown) << c.done << "/" << c.total << " in " << c.width;
  }
}

TEST(TerminalQuestions, PromptsAndTypedAnswers) {
  MessageBoxStyle question;
  question.buttons = MessageButtons::YesNo;
  question.defaultButton = 1;
  EXPECT_EQ(TerminalPrompt("Converting", "Do you want to cancel?", question),
            "Converting: Do you want to cancel? [yes/No] ");
  EXPECT_EQ(TerminalPrompt("", "Disc full.\r\nNothing written.", MessageBoxStyle{}),
            "Disc full.\nNothing written.\n");
  struct Case {
    const char* typed;
    MessageButtons buttons;
    std::optional<MessageAnswer> answer;
  };
  const Case cases[] = {
      {"", MessageButtons::YesNo, MessageAnswer::No},  // the default
      {"  Y ", MessageButtons::YesNo, MessageAnswer::Yes},
      {"yes", MessageButtons::YesNo, MessageAnswer::Yes},
      {"NO", MessageButtons::YesNo, MessageAnswer::No},
      {"yess", MessageButtons::YesNo, std::nullopt},
      {"c", MessageButtons::YesNo, std::nullopt},
      {"c", MessageButtons::YesNoCancel, MessageAnswer::Cancel},
      {"r", MessageButtons::AbortRetryIgnore, MessageAnswer::Retry},
  };
  for (const Case& c : cases) {
    MessageBoxStyle style;
    style.buttons = c.buttons;
    style.defaultButton = 1;
    EXPECT_EQ(TerminalAnswer(c.typed, style), c.answer) << "'" << c.typed << "'";
  }
}

}  // namespace
}  // namespace platform
