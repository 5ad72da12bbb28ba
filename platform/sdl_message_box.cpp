// The SDL dialog of a message box.
#include "platform/sdl_message_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sdl_display.h"
#include "platform/sdl_text.h"

namespace platform {
namespace {

// Values outside the enum get "OK", so every button has a label.
const char* ButtonText(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok: return "OK";
    case MessageAnswer::Cancel: return "Cancel";
    case MessageAnswer::Abort: return "Abort";
    case MessageAnswer::Retry: return "Retry";
    case MessageAnswer::Ignore: return "Ignore";
    case MessageAnswer::Yes: return "Yes";
    case MessageAnswer::No: return "No";
  }
  return "OK";
}

// SDL has only three icon flags, so a question gets the information icon. None adds no icon flag
// at all, and SDL then shows no icon.
uint32_t IconFlags(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case MessageIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    case MessageIcon::Question:
    case MessageIcon::Information: return SDL_MESSAGEBOX_INFORMATION;
    case MessageIcon::None: break;
  }
  return 0;
}

// Line breaks as the dialog writes them: CR LF and lone CRs become LF.
std::string DialogText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += '\n';
    } else {
      out += text[i];
    }
  }
  return TextForSdl(out);
}

// Used when SDL cannot show the dialog: the box is written to stderr and flushed at once, and the
// style's default answer stands for the user's choice.
MessageAnswer Headless(std::string_view caption, std::string_view text, const MessageBoxStyle& style) {
  const std::string shown = FormatMessageBox(caption, text);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
  return DefaultAnswer(style);
}

}  // namespace

MessageAnswer SdlMessageBox::Show(std::string_view caption, std::string_view text,
                                  const MessageBoxStyle& style) {
  // Escape answers Cancel when the box has one. A box of one button lets Escape answer that
  // button. Otherwise Escape is given to no button. For example, a Yes/No box marks neither button
  // for Escape, and closing it yields the preferred answer.
  const auto answers = ButtonsOf(style.buttons);
  const MessageAnswer preferred = DefaultAnswer(style);
  const bool hasCancel = std::find(answers.begin(), answers.end(), MessageAnswer::Cancel) != answers.end();
  const MessageAnswer escape = hasCancel ? MessageAnswer::Cancel : answers[0];
  const bool escapeAllowed = hasCancel || answers.size() == 1;
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (MessageAnswer answer : answers) {
    SDL_MessageBoxButtonData button{};
    if (answer == preferred) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (escapeAllowed && answer == escape) button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    // The answer's enum value is the button id, so the loop after the dialog can map SDL's
    // `chosen` back to an answer.
    button.buttonid = static_cast<int>(answer);
    button.text = ButtonText(answer);
    buttons.push_back(button);
  }
  // SDL keeps only pointers to these strings, so they must live until SDL_ShowMessageBox returns.
  const std::string title = TextForSdl(caption);
  const std::string message = DialogText(text);
  SDL_MessageBoxData data{};
  data.flags = IconFlags(style.icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  // The window shows what was drawn before the box covers it.
  if (parent_ != nullptr && parent_->IsOpen()) {
    parent_->Flush();
    data.window = parent_->Window();
  } else if (parentWindow_ != nullptr) {
    data.window = parentWindow_;
  }
  data.title = title.c_str();
  data.message = message.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int chosen = -1;
  // A failed dialog falls back to the headless form with the caller's original caption and text,
  // not the converted copies.
  if (SDL_ShowMessageBox(&data, &chosen) != 0) return Headless(caption, text, style);
  for (MessageAnswer answer : answers) {
    if (static_cast<int>(answer) == chosen) return answer;
  }
  // Closed without a button: what Escape would have answered.
  return escapeAllowed ? escape : preferred;
}

}  // namespace platform
