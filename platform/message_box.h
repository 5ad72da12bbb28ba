#pragma once
// Modal message boxes. With a display they are real dialogs; headless they are written to
// standard error (the caption and a colon on one line, then the text with every CR LF turned
// into LF, ending with a line feed) and answered from the scripted answers, else by the default
// button.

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
  int defaultButton = 0;  // 0-based index into the buttons of the set
};

MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                             const MessageBoxStyle& style);

// Answers taken, in order, by the next headless message boxes (then the default button again).
void SetScriptedAnswers(std::vector<MessageAnswer> answers);

}  // namespace platform
