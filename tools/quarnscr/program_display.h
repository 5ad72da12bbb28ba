#pragma once
// The script engine's display in the quarnscr program, over the program's back end. Until the
// display family exists there is no window: between commands only the sound output gets its
// service call, and errors show a message box of the back end.

#include <string_view>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "player/engine_display.h"
#include "quarn/sound_output.h"

namespace quarnscr {

class ProgramDisplay : public player::EngineDisplay {
 public:
  explicit ProgramDisplay(platform::Backend& backend) : backend_(backend) {}

  void Service() override { quarn::ServiceSound(); }
  void ShowErrorBox(std::string_view caption, std::string_view text) override {
    platform::MessageBoxStyle style;
    style.icon = platform::MessageIcon::Error;
    backend_.ShowMessageBox(caption, text, style);
  }
  platform::Backend* Backend() override { return &backend_; }

 private:
  platform::Backend& backend_;
};

}  // namespace quarnscr
