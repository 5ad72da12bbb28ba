// Message boxes: scripted answers, the presenter seam and the headless form.
#include "platform/message_box.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/blanks.h"

namespace platform {
namespace {

using enum MessageAnswer;

// Each set lists its answers left to right, so element 0 is the answer DefaultAnswer falls back to
// when the style's index is out of range.
constexpr std::array kOk{Ok};
constexpr std::array kOkCancel{Ok, Cancel};
constexpr std::array kAbortRetryIgnore{Abort, Retry, Ignore};
constexpr std::array kYesNoCancel{Yes, No, Cancel};
constexpr std::array kYesNo{Yes, No};
constexpr std::array kRetryCancel{Retry, Cancel};

// The names are lower case because ParseAnswerList lowercases and trims each item before
// comparing, so " YES " matches "yes".
constexpr std::array<std::pair<std::string_view, MessageAnswer>, 7> kAnswerNames{{
    {"ok", Ok},
    {"cancel", Cancel},
    {"abort", Abort},
    {"retry", Retry},
    {"ignore", Ignore},
    {"yes", Yes},
    {"no", No},
}};

// Only ASCII A to Z are folded; other bytes are copied unchanged, so an item with non-ASCII
// letters never matches a name.
std::string LowerTrimmed(std::string_view text) {
  std::string lower(TrimListBlanks(text));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

}  // namespace

std::span<const MessageAnswer> ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return kOk;
    case MessageButtons::OkCancel:
      return kOkCancel;
    case MessageButtons::AbortRetryIgnore:
      return kAbortRetryIgnore;
    case MessageButtons::YesNoCancel:
      return kYesNoCancel;
    case MessageButtons::YesNo:
      return kYesNo;
    case MessageButtons::RetryCancel:
      return kRetryCancel;
  }
  // Reached only for a value outside the listed enumerators; such a box then offers just Ok.
  return kOk;
}

MessageAnswer DefaultAnswer(const MessageBoxStyle& style) {
  const auto buttons = ButtonsOf(style.buttons);
  // A negative or too-large index falls back to the first button: YesNo with defaultButton 2
  // answers Yes.
  if (style.defaultButton < 0 || static_cast<size_t>(style.defaultButton) >= buttons.size()) {
    return buttons[0];
  }
  return buttons[static_cast<size_t>(style.defaultButton)];
}

std::string FormatMessageBox(std::string_view caption, std::string_view text) {
  std::string out;
  out.reserve(caption.size() + text.size() + 3);
  out.append(caption);
  out += ":\n";
  const size_t textStart = out.size();
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped only when an LF follows it, and a lone CR is copied, so "a\r\nb" becomes
    // "a\nb" while "a\rb" stays as it is.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;  // the LF that follows is kept
    }
    out += text[i];
  }
  // An empty text still gets its line feed, so caption "Cap" with text "" gives "Cap:\n\n".
  if (out.size() == textStart || out.back() != '\n') {
    out += '\n';
  }
  return out;
}

MessageAnswer MessageBoxes::Show(std::string_view caption, std::string_view text,
                                 const MessageBoxStyle& style) {
  MessageBoxPresenter* presenter = nullptr;
  {
    std::lock_guard guard(lock_);
    // A scripted answer is taken before the presenter is asked; headless, the box is still written
    // to standard error so the log shows which box used it.
    if (!answers_.empty()) {
      const MessageAnswer answer = answers_.front();
      answers_.pop_front();
      const auto buttons = ButtonsOf(style.buttons);
      const bool offered = std::find(buttons.begin(), buttons.end(), answer) != buttons.end();
      if (presenter_ == nullptr) {
        const std::string shown = FormatMessageBox(caption, text);
        std::fwrite(shown.data(), 1, shown.size(), stderr);
        std::fflush(stderr);
      }
      // An answer the box does not offer, such as Yes for OkCancel, is still used up but gives the
      // default button.
      return offered ? answer : DefaultAnswer(style);
    }
    // The presenter is copied under the lock and called after the lock is released, so the mutex
    // is not held while a dialog waits for the user.
    presenter = presenter_;
  }
  if (presenter != nullptr) {
    return presenter->Show(caption, text, style);
  }
  const std::string shown = FormatMessageBox(caption, text);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
  return DefaultAnswer(style);
}

void MessageBoxes::SetScriptedAnswers(std::vector<MessageAnswer> answers) {
  std::lock_guard guard(lock_);
  answers_.assign(answers.begin(), answers.end());
}

void MessageBoxes::SetPresenter(MessageBoxPresenter* presenter) {
  std::lock_guard guard(lock_);
  presenter_ = presenter;
}

MessageBoxPresenter* MessageBoxes::Presenter() {
  std::lock_guard guard(lock_);
  return presenter_;
}

size_t MessageBoxes::ScriptedAnswersLeft() {
  std::lock_guard guard(lock_);
  return answers_.size();
}

MessageBoxes& ProcessMessageBoxes() {
  // A function-local static, built on first use and shared by every free function below.
  static MessageBoxes boxes;
  return boxes;
}

MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                             const MessageBoxStyle& style) {
  return ProcessMessageBoxes().Show(caption, text, style);
}

void SetScriptedAnswers(std::vector<MessageAnswer> answers) {
  ProcessMessageBoxes().SetScriptedAnswers(std::move(answers));
}

bool ParseAnswerList(std::string_view list, std::vector<MessageAnswer>& answers,
                     std::string& error) {
  answers.clear();
  error.clear();
  // The 1-based position of the current item, used only in the error text.
  size_t number = 1;
  while (true) {
    const size_t comma = list.find(',');
    // Without a comma, substr takes the rest of the list; an empty list or an empty item such as
    // in "yes,,no" yields "", which matches no name and fails.
    const std::string name = LowerTrimmed(list.substr(0, comma));
    const auto known = std::find_if(kAnswerNames.begin(), kAnswerNames.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (known == kAnswerNames.end()) {
      // The echoed item is cut to 40 characters to keep the message short.
      error = "answer list item " + std::to_string(number) + " (\"" + name.substr(0, 40) +
              "\") is not one of ok, cancel, abort, retry, ignore, yes, no";
      // On failure the output list is left empty, never partly filled.
      answers.clear();
      return false;
    }
    answers.push_back(known->second);
    if (comma == std::string_view::npos) {
      return true;
    }
    list.remove_prefix(comma + 1);
    ++number;
  }
}

void SetMessageBoxPresenter(MessageBoxPresenter* presenter) {
  ProcessMessageBoxes().SetPresenter(presenter);
}

}  // namespace platform
