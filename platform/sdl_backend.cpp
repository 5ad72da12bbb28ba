// The SDL2 back end: a window on the desktop, the window system's input and real dialogs. The
// sound device is SDL's as well (Audio()); SDL's parts are shared through platform/sdl_session.h.
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/backend.h"
#include "platform/sdl_display.h"
#include "platform/sdl_events.h"
#include "platform/sdl_message_box.h"
#include "platform/sdl_session.h"

namespace platform {
namespace {

class SdlBackend final : public Backend {
 public:
  SdlBackend(std::unique_ptr<SdlEvents> events, SdlEvents* pump, const WindowOptions& options)
      : Backend(std::move(events)), pump_(pump), options_(options) {
    Boxes().SetPresenter(&dialog_);
  }
  ~SdlBackend() override {
    // The boxes outlive this back end; the dialog and the pump's window do not.
    Boxes().SetPresenter(nullptr);
    dialog_.SetParent(nullptr);
  }
  DisplayBackend Kind() const override { return DisplayBackend::Window; }

 protected:
  std::unique_ptr<Display> MakeDisplay(EventSource& events) override {
    auto display = std::make_unique<SdlDisplay>(&events, options_);
    if (!display->Usable()) return CreateHeadlessDisplay(&events);
    pump_->SetDisplay(display.get());
    dialog_.SetParent(display.get());
    return display;
  }

 private:
  SdlEvents* pump_;  // owned by the event source of the base
  WindowOptions options_;
  SdlMessageBox dialog_;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const WindowOptions& options) {
  // Reaching the display server is tried at once, so a run that cannot have a window says so
  // before the script starts and goes on headless.
  auto events = std::make_unique<SdlEvents>();
  if (!events->Started()) {
    static std::once_flag said;
    std::call_once(said, [] {
      std::fprintf(stderr, "The display server cannot be reached (%s): running headless.\n", SDL_GetError());
    });
    return CreateHeadlessBackend();
  }
  SdlEvents* pump = events.get();
  return std::make_unique<SdlBackend>(std::move(events), pump, options);
}

}  // namespace platform
