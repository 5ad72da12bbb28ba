#pragma once
// The script engine's display in the quarnscr program, over the program's back end: between
// commands the window's messages are drained and the sound output gets its service call;
// errors close the window before their message box, so the box is seen even after a
// full-screen mode.

#include <string_view>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "player/engine_display.h"
#include "player/machine.h"
#include "player/screen.h"
#include "player/text.h"
#include "quarn/sound_output.h"

namespace quarnscr {

class ProgramDisplay : public player::EngineDisplay {
 public:
  explicit ProgramDisplay(platform::Backend& backend) : backend_(backend) {}

  // The machine this display serves; until it is set there is no window to look after.
  void Attach(player::Machine& machine) { machine_ = &machine; }

  void Service() override {
    if (machine_ != nullptr) player::Screen::Of(*machine_).PumpMessages();
    quarn::ServiceSound();
  }
  void WaitWhileInactive() override {
    if (machine_ != nullptr) player::Screen::Of(*machine_).WaitWhileInactive();
  }
  bool WindowExists() const override {
    return machine_ != nullptr && player::Screen::Of(*machine_).HasWindow();
  }
  // The window's last picture is kept, so --screenshot still shows what the error interrupted.
  void CloseForError() override {
    if (machine_ == nullptr) return;
    player::Screen::Of(*machine_).DestroyWindow();
    player::TextState::Of(*machine_).ResetForWindow(0, 0);
  }
  void TextOut(std::string_view text) override {
    if (machine_ != nullptr) player::TextState::Of(*machine_).TextOut(*machine_, text);
  }
  void ShowErrorBox(std::string_view caption, std::string_view text) override {
    platform::MessageBoxStyle style;
    style.icon = platform::MessageIcon::Error;
    backend_.ShowMessageBox(caption, text, style);
  }
  platform::Backend* Backend() override { return &backend_; }

 private:
  platform::Backend& backend_;
  player::Machine* machine_ = nullptr;
};

}  // namespace quarnscr
