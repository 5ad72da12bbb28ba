// The terminal's progress figures and its questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/status_display.h"
#include "platform/status_window_picture.h"
#include "platform/terminal_questions.h"

namespace platform {
namespace {

// Traced from the 17-wide case: " 25%" plus two spaces and brackets leave 10 cells, and a quarter
// of them gives 2 marks. Other cases show that done beyond total shows 100%, and that 3725 seconds
// reads 1:02:05. A rate keeps one decimal only when it has a fraction. Huge counts still give 50%,
// so the percentage is never formed by multiplying done by 100.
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
    // A fresh StatusProgress for each case keeps fields from carrying over.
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
  // With YesNo, button 1 is No; the prompt marks the default by capitalising it, as in [yes/No].
  question.defaultButton = 1;
  EXPECT_EQ(TerminalPrompt("Converting", "Do you want to cancel?", question),
            "Converting: Do you want to cancel? [yes/No] ");
  // An empty title drops the "title: " prefix, and CRLF becomes LF. A style with no buttons ends
  // with a newline instead of a choice list.
  EXPECT_EQ(TerminalPrompt("", "Disc full.\r\nNothing written.", MessageBoxStyle{}),
            "Disc full.\nNothing written.\n");
  struct Case {
    const char* typed;
    MessageButtons buttons;
    std::optional<MessageAnswer> answer;
  };
  // Empty input takes the default. Spaces and case are ignored, a first letter or a whole word
  // matches, and "yess" does not. "c" counts only where Cancel is one of the buttons.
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

// The ink of a picture inside a band of rows: its leftmost and rightmost columns (-1 for none).
std::pair<int, int> InkColumns(const std::vector<uint32_t>& pixels, int width, int top, int bottom, int left = 0,
                               int right = -1) {
  // A negative right edge means the full width.
  if (right < 0) right = width;
  int first = -1, last = -1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // Only pure black counts as ink.
      if (pixels[static_cast<size_t>(y * width + x)] == 0x000000) {
        first = first < 0 ? x : std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

TEST(StatusWindowPicture, TextsButtonAndBarWhereTheWindowPutsThem) {
  // Both baselines are fixed fractions of the height: 154 * 8 / 27 = 45 and 154 * 11 / 12 = 141.
  // The button's centre is 280 + 80 / 2 = 320, half of 640.
  const StatusWindowLayout layout = LayoutStatusWindow(20, 22);
  EXPECT_EQ(layout.width, 640);
  EXPECT_EQ(layout.height, 154);
  EXPECT_EQ(layout.lineBaseline, 154 * 8 / 27);
  EXPECT_EQ(layout.footerBaseline, 154 * 11 / 12);
  EXPECT_EQ(layout.button, (base::Rect{280, 58, 80, 30}));

  StatusView view;
  view.line = "Loading...";
  view.footer = "input.avi";
  auto pixels = DrawStatusWindow(view, layout, false);
  ASSERT_EQ(pixels.size(), 640u * 154u);
  EXPECT_EQ(pixels[0], 0xC0C0C0u) << "light grey";
  // Each text centred, in the rows around its baseline.
  const auto line = InkColumns(pixels, layout.width, layout.lineBaseline - 13, layout.lineBaseline + 3);
  EXPECT_NEAR((line.first + line.second) / 2.0, 320, 5);
  // "Loading..." has 10 characters of about 8 pixels each; the footer "input.avi" has 9.
  EXPECT_NEAR(line.second - line.first, 10 * 8, 9);
  const auto footer = InkColumns(pixels, layout.width, layout.footerBaseline - 13, layout.footerBaseline + 3);
  EXPECT_NEAR((footer.first + footer.second) / 2.0, 320, 5);
  EXPECT_NEAR(footer.second - footer.first, 9 * 8, 9);
  // Rows 60-86 and columns 282-358 lie inside the button's rectangle, so its border stays out of
  // the band.
  const auto label = InkColumns(pixels, layout.width, 60, 86, 282, 358);
  EXPECT_NEAR((label.first + label.second) / 2.0, 320, 5) << "\"Cancel\" on the button";
  EXPECT_EQ(InkColumns(pixels, layout.width, layout.bar.y, static_cast<int>(layout.bar.Bottom())).first, -1)
      << "no bar without a count";

  view.progress = StatusProgress{50, 100, 0, -1, "frames"};
  pixels = DrawStatusWindow(view, layout, false);
  int filled = 0;
  const int middle = layout.bar.y + layout.bar.height / 2;
  // The fill is navy (0x000080), counted along the bar's middle row.
  for (int x = layout.bar.x; x < layout.bar.Right(); ++x) filled += pixels[static_cast<size_t>(middle * 640 + x)] == 0x000080;
  // The bar's one-pixel border on each side is excluded, and 50 of 100 fills half of what is left.
  EXPECT_NEAR(filled, (layout.bar.width - 2) / 2, 1);
  // The percentage is put in front of the window's line.
  EXPECT_EQ(StatusWindowLine(view), " 50%  Loading...");
}

}  // namespace
}  // namespace platform
