// SDL events to platform input events.
#include "platform/sdl_events.h"

#include <SDL.h>

#include <array>
#include <utility>

#include "platform/sdl_display.h"

namespace platform {
namespace {

// Keys whose virtual key is not their letter, digit or function-key number.
constexpr std::array<std::pair<SDL_Keycode, uint16_t>, 45> kKeys{{
    {SDLK_BACKSPACE, vk::kBack}, {SDLK_TAB, vk::kTab}, {SDLK_RETURN, vk::kReturn},
    {SDLK_KP_ENTER, vk::kReturn}, {SDLK_ESCAPE, vk::kEscape}, {SDLK_SPACE, vk::kSpace},
    {SDLK_PAGEUP, vk::kPrior}, {SDLK_PAGEDOWN, vk::kNext}, {SDLK_END, vk::kEnd},
    {SDLK_HOME, vk::kHome}, {SDLK_LEFT, vk::kLeft}, {SDLK_UP, vk::kUp}, {SDLK_RIGHT, vk::kRight},
    {SDLK_DOWN, vk::kDown}, {SDLK_INSERT, vk::kInsert}, {SDLK_DELETE, vk::kDelete},
    {SDLK_LSHIFT, vk::kShift}, {SDLK_RSHIFT, vk::kShift}, {SDLK_LCTRL, vk::kControl},
    {SDLK_RCTRL, vk::kControl}, {SDLK_LALT, vk::kMenu}, {SDLK_RALT, vk::kMenu},
    {SDLK_PAUSE, 19}, {SDLK_CAPSLOCK, 20}, {SDLK_PRINTSCREEN, 44}, {SDLK_LGUI, 91},
    {SDLK_RGUI, 92}, {SDLK_APPLICATION, 93}, {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109}, {SDLK_KP_DIVIDE, 111}, {SDLK_NUMLOCKCLEAR, 144},
    {SDLK_SCROLLLOCK, 145}, {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187}, {SDLK_COMMA, 188},
    {SDLK_MINUS, 189}, {SDLK_PERIOD, 190}, {SDLK_SLASH, 191}, {SDLK_BACKQUOTE, 192},
    {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
}};

// The number pad: its digit keys with Num Lock on (virtual keys 96-105 and 110), the cursor keys
// they are with Num Lock off.
struct PadKey {
  SDL_Keycode key;
  uint16_t withNumLock;
  uint16_t withoutNumLock;
};
constexpr std::array<PadKey, 11> kPad{{
    {SDLK_KP_0, 96, vk::kInsert}, {SDLK_KP_1, 97, vk::kEnd}, {SDLK_KP_2, 98, vk::kDown},
    {SDLK_KP_3, 99, vk::kNext}, {SDLK_KP_4, 100, vk::kLeft}, {SDLK_KP_5, 101, 12},
    {SDLK_KP_6, 102, vk::kRight}, {SDLK_KP_7, 103, vk::kHome}, {SDLK_KP_8, 104, vk::kUp},
    {SDLK_KP_9, 105, vk::kPrior}, {SDLK_KP_PERIOD, 110, vk::kDelete},
}};

uint16_t VirtualKey(const SDL_Keysym& key) {
  const SDL_Keycode code = key.sym;
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<uint16_t>('A' + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9) return static_cast<uint16_t>('0' + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<uint16_t>(vk::kF1 + (code - SDLK_F1));
  for (const auto& [sdl, virtualKey] : kKeys) {
    if (sdl == code) return virtualKey;
  }
  for (const PadKey& pad : kPad) {
    if (pad.key == code) return (key.mod & KMOD_NUM) != 0 ? pad.withNumLock : pad.withoutNumLock;
  }
  // Layouts whose letter keys type other letters: the key's place decides, as it does for the
  // virtual keys of those layouts' Latin letters.
  const SDL_Scancode place = key.scancode;
  if (place >= SDL_SCANCODE_A && place <= SDL_SCANCODE_Z) {
    return static_cast<uint16_t>('A' + (place - SDL_SCANCODE_A));
  }
  if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_9) {
    return static_cast<uint16_t>('1' + (place - SDL_SCANCODE_1));
  }
  if (place == SDL_SCANCODE_0) return '0';
  return 0;
}

uint8_t Modifiers(uint16_t mod) {
  uint8_t bits = 0;
  if ((mod & KMOD_SHIFT) != 0) bits |= kModShift;
  if ((mod & KMOD_CTRL) != 0) bits |= kModControl;
  if ((mod & KMOD_ALT) != 0) bits |= kModAlt;
  return bits;
}

// The character a key types that SDL's text input leaves out: the control characters of
// Enter, Backspace, Tab and Escape, and Control with a letter (1-26). 0: none.
uint8_t ControlCharacter(uint16_t virtualKey, uint8_t modifiers) {
  switch (virtualKey) {
    case vk::kReturn:
    case vk::kBack:
    case vk::kTab:
    case vk::kEscape:
      return static_cast<uint8_t>(virtualKey);
    default:
      break;
  }
  if ((modifiers & kModControl) != 0 && virtualKey >= 'A' && virtualKey <= 'Z') {
    return static_cast<uint8_t>(virtualKey - 'A' + 1);
  }
  return 0;
}

// The next code point of UTF-8 text, advancing `at`; 0 past a malformed byte (which is skipped).
uint32_t NextCodePoint(const unsigned char*& at) {
  const unsigned lead = *at++;
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0) return 0;
  uint32_t value = lead & (0x3Fu >> more);
  for (; more > 0; --more) {
    if ((*at & 0xC0) != 0x80) return 0;
    value = value << 6 | (*at++ & 0x3Fu);
  }
  return value;
}

InputEvent Simple(EventType type) {
  InputEvent event;
  event.type = type;
  return event;
}

}  // namespace

SdlEvents::SdlEvents() : video_(SDL_INIT_VIDEO) {}

bool SdlEvents::PollNative(InputEvent& event) {
  if (video_.Started()) {
    SDL_Event native;
    while (pending_.empty() && SDL_PollEvent(&native) != 0) Translate(native);
  }
  if (pending_.empty()) {
    // Everything has been taken: a good moment to show what was presented meanwhile.
    if (display_ != nullptr) display_->Flush();
    return false;
  }
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void SdlEvents::WarpMouse(int x, int y) {
  if (display_ != nullptr && x >= 0 && y >= 0) display_->WarpTo(x, y);
}

void SdlEvents::Translate(const SDL_Event& event) {
  // Events of other windows (a message box) are theirs.
  const uint32_t ours = display_ != nullptr ? display_->WindowId() : 0;
  switch (event.type) {
    case SDL_QUIT:
      pending_.push_back(Simple(EventType::Quit));
      return;
    case SDL_KEYDOWN:
      if (event.key.windowID == ours || ours == 0) TranslateKey(event.key);
      return;
    case SDL_TEXTINPUT:
      if (event.text.windowID == ours || ours == 0) TranslateText(event.text.text);
      return;
    case SDL_MOUSEMOTION:
      if (event.motion.windowID == ours && ours != 0) PointerAt(event.motion.x, event.motion.y);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.windowID != ours || ours == 0) return;
      InputEvent click = Simple(event.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp);
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: click.button = MouseButton::Left; break;
        case SDL_BUTTON_RIGHT: click.button = MouseButton::Right; break;
        case SDL_BUTTON_MIDDLE: click.button = MouseButton::Middle; break;
        default: return;
      }
      // The window's client area is the picture: a click on the black around it is nobody's.
      if (!display_->ToBuffer(event.button.x, event.button.y, click.x, click.y)) return;
      PointerAt(event.button.x, event.button.y);
      pending_.push_back(click);
      return;
    }
    case SDL_WINDOWEVENT:
      if (event.window.windowID != ours || ours == 0) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          pending_.push_back(Simple(EventType::Close));
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          InputEvent focus = Simple(EventType::Focus);
          focus.focused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          pending_.push_back(focus);
          return;
        }
        case SDL_WINDOWEVENT_LEAVE:
          if (inside_) pending_.push_back(Simple(EventType::MouseLeave));
          inside_ = false;
          return;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          display_->Invalidate();
          return;
        default:
          return;
      }
    default:
      return;
  }
}

void SdlEvents::TranslateKey(const SDL_KeyboardEvent& key) {
  const uint16_t virtualKey = VirtualKey(key.keysym);
  const uint8_t modifiers = Modifiers(key.keysym.mod);
  if (virtualKey == vk::kReturn && (modifiers & kModAlt) != 0) {
    // Alt+Enter belongs to the window; held down, it does not switch back and forth.
    if (key.repeat == 0 && display_ != nullptr) display_->ToggleFullScreen();
    return;
  }
  if (virtualKey == 0) return;
  InputEvent down = Simple(EventType::KeyDown);
  down.virtualKey = virtualKey;
  down.modifiers = modifiers;
  down.system = (modifiers & kModAlt) != 0;
  pending_.push_back(down);
  // With Alt held keys type nothing (the window system's menu keys).
  const uint8_t character = (modifiers & kModAlt) != 0 ? 0 : ControlCharacter(virtualKey, modifiers);
  if (character != 0) {
    InputEvent typed = Simple(EventType::Char);
    typed.character = character;
    typed.modifiers = modifiers;
    pending_.push_back(typed);
  }
}

void SdlEvents::TranslateText(const char* text) {
  const uint16_t mod = static_cast<uint16_t>(SDL_GetModState());
  // The left Alt key is Alt; the right one may be AltGr, which types characters.
  if ((mod & KMOD_LALT) != 0) return;
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != 0) {
    const uint32_t code = NextCodePoint(at);
    // Latin-1 only: the player's characters are 8-bit.
    if (code == 0 || code > 255) continue;
    InputEvent typed = Simple(EventType::Char);
    typed.character = static_cast<uint8_t>(code);
    typed.modifiers = Modifiers(mod);
    pending_.push_back(typed);
  }
}

void SdlEvents::PointerAt(int windowX, int windowY) {
  int x = 0;
  int y = 0;
  if (display_ == nullptr || !display_->ToBuffer(windowX, windowY, x, y)) {
    if (inside_) pending_.push_back(Simple(EventType::MouseLeave));
    inside_ = false;
    return;
  }
  // Many window pixels make one buffer pixel: only a new buffer pixel is a move.
  if (inside_ && x == lastX_ && y == lastY_) return;
  inside_ = true;
  lastX_ = x;
  lastY_ = y;
  InputEvent move = Simple(EventType::MouseMove);
  move.x = x;
  move.y = y;
  pending_.push_back(move);
}

}  // namespace platform
