#pragma once
// The window system's input through SDL's event pump, in the platform's terms (platform/events.h):
// keys as virtual-key KeyDown events followed by the Char events they type, the mouse in buffer
// pixels, focus, the close box and the end of the session. Alt+Enter is the window's own: it
// switches full screen and reaches nobody. Each poll that finds nothing more redraws the window
// when something was presented since (SdlDisplay::Flush).

#include <deque>

#include "platform/events.h"
#include "platform/sdl_session.h"

union SDL_Event;
struct SDL_KeyboardEvent;

namespace platform {

class SdlDisplay;

class SdlEvents final : public EventBackend {
 public:
  SdlEvents();
  // SDL's video part (and with it its events) started: there is a window system to listen to.
  bool Started() const { return video_.Started(); }
  // The window whose events count; null (the default) until the display is made. It must
  // outlive its use here or be replaced first.
  void SetDisplay(SdlDisplay* display) { display_ = display; }

  bool PollNative(InputEvent& event) override;
  void WarpMouse(int x, int y) override;

 private:
  // Adds what one SDL event means (nothing, one event, or a key and its character).
  void Translate(const SDL_Event& event);
  void TranslateKey(const SDL_KeyboardEvent& key);
  void TranslateText(const char* text);
  void PointerAt(int windowX, int windowY);

  SdlPart video_;
  SdlDisplay* display_ = nullptr;
  std::deque<InputEvent> pending_;
  bool inside_ = false;  // the last position given was over the picture
  int lastX_ = -1;
  int lastY_ = -1;
};

}  // namespace platform
