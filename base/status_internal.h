#pragma once
// What the status window shares with the dialog runner and the questions built on them.

#include <string>
#include <string_view>

namespace base::status {

// "MOXSTATUS" and four letters 'A' + each 4-bit group of the module handle's low 16 bits, most
// significant first.
std::string StatusClassName(const void* module);

// The owner window given to StatusInit.
void* StatusOwner();

}  // namespace base::status

#include "platform/message_box.h"

namespace base::status {

// A message box of the dialog runner: owned by its dialog and titled with its caption while one
// is open (shown by the dialog's thread, whichever thread asks), else a box of the owner window.
platform::MessageAnswer DialogBox(std::string_view text, const platform::MessageBoxStyle& style);

}  // namespace base::status
