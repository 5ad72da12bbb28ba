// The SDL2 back end: a window on the desktop, the window system's input and real dialogs.
//
// The window, its event pump and its dialogs come with the windowed display. Until then the
// display is the headless one, the event queue has no window system behind it (nullptr in the
// constructor below is where the SDL event pump goes), and no box presenter is installed (the
// SDL dialog goes into Boxes().SetPresenter). The sound device is SDL's already (Audio()).
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/backend.h"

namespace platform {
namespace {

class SdlBackend final : public Backend {
 public:
  SdlBackend() : Backend(nullptr) {}
  DisplayBackend Kind() const override { return DisplayBackend::Window; }

 protected:
  std::unique_ptr<Display> MakeDisplay(EventSource& events) override {
    static std::once_flag said;
    std::call_once(said, [] { std::fputs("No windowed display in this build: running headless.\n", stderr); });
    return CreateHeadlessDisplay(&events);
  }
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace platform
