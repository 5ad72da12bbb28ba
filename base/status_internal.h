#pragma once
// What the dialog runner shares with the questions built on it.

#include <string_view>

#include "platform/message_box.h"

namespace base::status {

// A message box of the dialog runner: owned by its dialog and titled with its caption while one
// is open (shown by the dialog's thread, whichever thread asks), else a plain box.
platform::MessageAnswer DialogBox(std::string_view text, const platform::MessageBoxStyle& style);

}  // namespace base::status
