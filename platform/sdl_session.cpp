// Starting and stopping SDL's parts, with the hints every part of this program relies on.
#include "platform/sdl_session.h"

#include <SDL.h>

#include <mutex>

namespace platform {
namespace {

std::mutex lock;
int holders = 0;  // SdlPart objects alive, started or not

void SetHints() {
  // The program catches its own stop signals (platform/stop_signal.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The close box asks the script; it must not end the session by itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A player window is not a game: the screen saver keeps its say.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A click that activates the window is a click too, as the player's scripts expect.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
}

}  // namespace

SdlPart::SdlPart(uint32_t part) : part_(part) {
  const std::lock_guard guard(lock);
  // SDL forgets its hints when it shuts down: they are given again at each first start.
  if (holders++ == 0) SetHints();
  started_ = SDL_InitSubSystem(part) == 0;
}

SdlPart::~SdlPart() {
  const std::lock_guard guard(lock);
  if (started_) SDL_QuitSubSystem(part_);
  // The last holder shuts SDL down whole, so what its parts started on the side (the session
  // bus connection of the video part) goes as well.
  if (--holders == 0) SDL_Quit();
}

}  // namespace platform
