// The status window on the desktop, through SDL.
#include "platform/status_display.h"

namespace platform {

std::unique_ptr<StatusDisplay> CreateStatusWindow(std::string_view title) {
  (void)title;
  return nullptr;
}

}  // namespace platform
