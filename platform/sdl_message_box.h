#pragma once
// Message boxes as SDL dialogs: the box's buttons left to right, Enter for its default button,
// Escape for Cancel where the box has one (and for OK in a box of OK alone), over the player's
// window when one is open. When SDL cannot show the dialog the box takes its headless form.

#include "platform/message_box.h"

struct SDL_Window;

namespace platform {

class SdlDisplay;

class SdlMessageBox final : public MessageBoxPresenter {
 public:
  // The window the boxes belong to; null for none. It must outlive its use here.
  void SetParent(SdlDisplay* display) { parent_ = display; }
  // A window of another kind the boxes belong to (the status window); used without a display.
  void SetParentWindow(SDL_Window* window) { parentWindow_ = window; }

  MessageAnswer Show(std::string_view caption, std::string_view text,
                     const MessageBoxStyle& style) override;

 private:
  SdlDisplay* parent_ = nullptr;
  SDL_Window* parentWindow_ = nullptr;
};

}  // namespace platform
