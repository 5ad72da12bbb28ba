// Placeholder until the message boxes land: headless only, default button.
#include "platform/message_box.h"

#include <cstdio>

namespace platform {

MessageAnswer ShowMessageBox(std::string_view caption, std::string_view text,
                             const MessageBoxStyle& style) {
  std::fprintf(stderr, "%.*s:\n%.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  (void)style;
  return MessageAnswer::Ok;
}

void SetScriptedAnswers(std::vector<MessageAnswer> answers) { (void)answers; }

}  // namespace platform
