#pragma once
// Modal message boxes with the buttons, icons and default button of the Windows message box.
//
// Scripted answers (tests, and the programs' `--answer LIST` option) are taken first, one per
// box in the order the boxes appear, whatever back end shows them. An answer the box does not
// offer counts as its default button. When none is left, a box with a presenter (a real dialog,
// installed by a windowed back end) asks the user; headless, it is written to standard error
// (the caption and a colon on one line, then the text with every CR LF turned into LF, ending
// with a line feed: one is added when the text does not end with one) and answered with its
// default button.
//
// The answer list syntax: answers separated by commas, each one of ok, cancel, abort, retry,
// ignore, yes, no (any letter case, blanks around them ignored), e.g. "yes,no,ok,cancel".

#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MessageIcon { None, Error, Question, Warning, Information };
enum class MessageAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxStyle {
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  int defaultButton = 0;  // 0-based index into the buttons of the set; out of range: the first
};

// The buttons of a set, left to right.
std::span<const MessageAnswer> ButtonsOf(MessageButtons buttons);
MessageAnswer DefaultAnswer(const MessageBoxStyle& style);

// The headless form of a box as written to standard error.
std::string FormatMessageBox(std::string_view caption, std::string_view text);

class MessageBoxPresenter;

// The boxes of one back end: its scripted answers and its presenter.
class MessageBoxes {
 public:
  MessageAnswer Show(std::string_view caption, std::string_view text,
                     const MessageBoxStyle& style);
  // Answers taken, in order, by the next boxes (then the default button again). Replaces any
  // answers not yet taken.
  void SetScriptedAnswers(std::vector<MessageAnswer> answers);
  // The presenter used while no scripted answer is left; nullptr returns to the headless form.
  // It must stay alive until it is replaced.
  void SetPresenter(MessageBoxPresenter* presenter);
  MessageBoxPresenter* Presenter();
  // Scripted answers not taken yet.
  size_t ScriptedAnswersLeft();

 private:
  std::mutex lock_;
  std::deque<MessageAnswer> answers_;
  MessageBoxPresenter* presenter_ = nullptr;
};

// The boxes of code that has no back end at hand (the library's C callers, tools); the free
// functions below work on them.
MessageBoxes& ProcessMessageBoxes();

MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                             const MessageBoxStyle& style);

// Answers taken, in order, by the next message boxes (then the default button again).
// Replaces any answers not yet taken.
void SetScriptedAnswers(std::vector<MessageAnswer> answers);
// Parses an answer list (syntax above); on failure `error` names the bad item.
bool ParseAnswerList(std::string_view list, std::vector<MessageAnswer>& answers,
                     std::string& error);

// A real dialog. Show() returns one of the box's buttons; it runs on the caller's thread.
class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  virtual MessageAnswer Show(std::string_view caption, std::string_view text,
                             const MessageBoxStyle& style) = 0;
};

// Installs the presenter used while no scripted answer is left; nullptr returns to the
// headless form. The presenter must stay alive until it is replaced.
void SetMessageBoxPresenter(MessageBoxPresenter* presenter);

}  // namespace platform
