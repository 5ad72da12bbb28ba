// Text the player hands to SDL (titles, message boxes: any bytes) and the window system's
// events coming back. TextForSdl must give UTF-8 that passes through it again unchanged and keep
// ASCII as it is; random keyboard, text and mouse events, delivered to a window of SDL's dummy
// video driver, must give only Latin-1 characters and pointer positions inside the buffer.
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "platform/sdl_display.h"
#include "platform/sdl_events.h"
#include "platform/sdl_text.h"
#include "tests/sdl_leak_suppressions.h"

namespace {

// The display size in cells; every polled pointer position must lie within 0 to kWidth - 1 and 0
// to kHeight - 1.
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Built once as a static and shared by every input; open is true only when the driver started, the
// display was usable and the window opened.
struct Window {
  // Not owned: it points into the SdlEvents that source owns, which stays where it is when the
  // unique_ptr is moved.
  platform::SdlEvents* pump = nullptr;
  std::unique_ptr<platform::EventSource> source;
  std::unique_ptr<platform::SdlDisplay> display;
  bool open = false;

  Window() {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto events = std::make_unique<platform::SdlEvents>();
    // Taken before the move below, because after it only source holds the events object.
    pump = events.get();
    source = std::make_unique<platform::EventSource>(std::move(events));
    platform::WindowOptions options;
    options.scale = 3;
    display = std::make_unique<platform::SdlDisplay>(source.get(), options);
    platform::DisplayConfig config;
    config.width = kWidth;
    config.height = kHeight;
    // Short-circuits, so Open is tried only on a started pump and a usable display.
    open = pump->Started() && display->Usable() && display->Open(config);
    // The pump is linked to the display only once the window exists.
    if (open) pump->SetDisplay(display.get());
  }
};

// Two rules: a second pass through TextForSdl changes nothing, and input of bytes below 0x80 comes
// back unchanged.
void CheckText(std::string_view bytes) {
  const std::string shown = platform::TextForSdl(bytes);
  if (platform::TextForSdl(shown) != shown) std::abort();
  // The cast to uint8_t matters where char is signed: a byte such as 0xC3 would otherwise be
  // negative and count as ASCII.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii && shown != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckText(std::string_view(reinterpret_cast<const char*>(data), size));
  // Static, so later inputs reuse the window; if it failed to open, only the text check runs.
  static Window window;
  if (!window.open) return 0;
  const uint32_t id = window.display->WindowId();
  size_t at = 0;
  // Yields 0 past the end, so an event that wants more bytes than remain still gets every field
  // set.
  const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    SDL_Event event{};
    switch (next() % 5) {
      case 0: {
        event.type = SDL_TEXTINPUT;
        event.text.windowID = id;
        // next() % sizeof is at most one less than the array size, which leaves room for the
        // terminator; the length is also capped at the bytes left.
        const size_t length = std::min<size_t>(next() % sizeof event.text.text, size - std::min(at, size));
        std::copy_n(data + at, length, event.text.text);
        event.text.text[length] = '\0';
        at += length;
        break;
      }
      case 1:
        event.type = SDL_KEYDOWN;
        event.key.windowID = id;
        // Two bytes give the low 16 bits, and input bit 0x40 shifted by 24 lands on bit 30, SDL's
        // scancode-key flag.
        event.key.keysym.sym = static_cast<SDL_Keycode>(next() | next() << 8 | (next() & 0x40) << 24);
        event.key.keysym.scancode = static_cast<SDL_Scancode>(next() % SDL_NUM_SCANCODES);
        event.key.keysym.mod = static_cast<uint16_t>(next() | next() << 8);
        event.key.repeat = next() & 1;
        break;
      case 2:
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id;
        // A signed byte doubled gives -256 to 254, so positions fall both inside and outside the
        // window.
        event.motion.x = static_cast<int8_t>(next()) * 2;
        event.motion.y = static_cast<int8_t>(next()) * 2;
        break;
      case 3:
        event.type = (next() & 1) != 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id;
        event.button.button = next() % 6;
        event.button.x = static_cast<int8_t>(next()) * 2;
        event.button.y = static_cast<int8_t>(next()) * 2;
        break;
      default:
        event.type = SDL_WINDOWEVENT;
        // An odd byte aims at this window and an even one at another id.
        event.window.windowID = (next() & 1) != 0 ? id : id + 1;
        event.window.event = next() % 16;
        break;
    }
    // Events only queue here; all of them are translated by the poll loop below.
    SDL_PushEvent(&event);
  }
  platform::InputEvent input;
  // Drains every translated event: characters must be nonzero and pointer events must be inside
  // the cell grid.
  while (window.source->Poll(input)) {
    switch (input.type) {
      case platform::EventType::Char:
        if (input.character == 0) std::abort();
        break;
      case platform::EventType::MouseMove:
      case platform::EventType::ButtonDown:
      case platform::EventType::ButtonUp:
        if (input.x < 0 || input.y < 0 || input.x >= kWidth || input.y >= kHeight) std::abort();
        break;
      default:
        break;
    }
  }
  // Alt+Enter may have switched it: the next input starts from a window again.
  if (window.display->FullScreen()) window.display->ToggleFullScreen();
  return 0;
}
