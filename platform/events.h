#pragma once
// Input: keys, characters, the mouse, focus changes and the close request, from the window
// system and from a queue of scripted input.
//
// Keys are reported in the terms of the player's window procedure: Windows virtual-key codes
// with the Shift, Control and Alt state, plus the characters the keys translate to (8-bit
// codes). A key that types a character yields a KeyDown and then a Char event. A window back
// end passes typed text as Latin-1 codes 1-255 and drops characters beyond; it marks a key as
// `system` only while Alt is held, so Shift+F10 and Control+F10 arrive like the other F keys.
//
// Scripted input (tests, and the programs' `--keys LIST` option) is delivered before anything
// from the window system, in order. Its DELAY items stand for the user doing nothing until the
// current input wait times out: delivery stops at a DELAY until the player takes it with
// TakeTimeout(), so keys listed after it cannot overtake it.
//
// The key list syntax (`--keys`): items separated by commas; blanks around an item are
// ignored, and inside a name any run of blanks counts as one blank. Names are matched without
// regard to letter case; a single character stands for itself, case kept.
//   BACKSPACE TAB BACKTAB ENTER ESCAPE SPACE PAGEUP PAGEDOWN END HOME LEFT UP RIGHT DOWN
//   INSERT DELETE                      the keys of those names
//   F1 .. F10, SHIFT F1 .. SHIFT F10, CONTROL F1 .. CONTROL F10, ALT F1 .. ALT F10
//   c                                  one character (any byte but a comma or a blank)
//   #N                                 the character with code N, 1 to 255 (#44 is a comma)
//   LEFT MOUSE, RIGHT MOUSE            a click (press and release) where the pointer is
//   LEFT MOUSE@X:Y, RIGHT MOUSE@X:Y    the pointer moves to X, Y (window pixels) and clicks
//   MOUSE@X:Y                          the pointer moves to X, Y (0 to 32767 each)
//   MOUSE@OUT                          the pointer leaves the window
//   DELAY                              the next input wait times out (see above)
//   CLOSE                              the window's close box is clicked
//   FOCUS ON, FOCUS OFF                the window gains or loses the keyboard focus
// Example: "ENTER,a,F3,CONTROL F3,LEFT MOUSE@10:20,DELAY".

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace platform {

// Virtual-key codes the window procedure is written in.
namespace vk {
constexpr uint16_t kBack = 8, kTab = 9, kReturn = 13, kShift = 16, kControl = 17, kMenu = 18,
                   kEscape = 27, kSpace = 32, kPrior = 33, kNext = 34, kEnd = 35, kHome = 36,
                   kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kInsert = 45, kDelete = 46,
                   kF1 = 112, kF10 = 121;
}  // namespace vk

// Modifier keys held when an event happened (bits).
enum Modifier : uint8_t { kModShift = 1, kModControl = 2, kModAlt = 4 };

enum class MouseButton : uint8_t { Left, Right, Middle };

enum class EventType : uint8_t {
  KeyDown,     // virtualKey, modifiers; `system` when Windows would send a system key (Alt held)
  Char,        // character, modifiers
  MouseMove,   // x, y inside the window
  MouseLeave,  // the pointer left the window
  ButtonDown,  // button, x, y
  ButtonUp,    // button, x, y
  Focus,       // focused
  Close,       // the user asked to close the window; the window stays
  Quit,        // the session ends (window system gone, or the program is told to quit)
  Timeout,     // scripted only: never returned by Poll(), taken with TakeTimeout()
};

struct InputEvent {
  EventType type = EventType::KeyDown;
  uint8_t modifiers = 0;  // Modifier bits
  uint16_t virtualKey = 0;
  bool system = false;
  uint8_t character = 0;
  MouseButton button = MouseButton::Left;
  int x = -1;  // window pixels; -1 in a scripted click means "where the pointer is"
  int y = -1;
  bool focused = false;
};

struct MouseState {
  bool inside = false;  // the pointer is over the window's client area
  int x = -1;
  int y = -1;
};

// Parses a key list (syntax above). On failure `error` says which item is wrong and `events`
// is left empty.
bool ParseKeyList(std::string_view list, std::vector<InputEvent>& events, std::string& error);

// What a window system contributes; the headless source has none.
class EventBackend {
 public:
  virtual ~EventBackend() = default;
  virtual bool PollNative(InputEvent& event) = 0;
  virtual void WarpMouse(int x, int y) = 0;
};

class EventSource {
 public:
  explicit EventSource(std::unique_ptr<EventBackend> backend = nullptr);
  ~EventSource();
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  // The next event: scripted ones first (up to a pending DELAY), then the window system's.
  bool Poll(InputEvent& event);
  // Hands every available event to `handler`; returns how many there were. The player runs
  // this between commands and in its waits.
  int Pump(const std::function<void(const InputEvent&)>& handler);

  void Inject(const InputEvent& event);
  void Inject(const std::vector<InputEvent>& events);
  // Parses and injects a key list; nothing is injected when it is malformed.
  bool InjectKeyList(std::string_view list, std::string& error);

  // True once when the next scripted item is a DELAY (which is removed, releasing the items
  // after it). Timed waits end with their time-out when this is true; waits that cannot time
  // out call it too when they find nothing to do, so that scripted input goes on.
  bool TakeTimeout();
  // Headless and no scripted input left: nothing can ever arrive, waiting would never end.
  bool InputExhausted() const;

  // The pointer as the delivered events left it.
  MouseState Mouse() const { return mouse_; }
  bool MousePresent() const { return true; }
  // Moves the pointer (and the system cursor, where there is one) to window pixel x, y.
  void WarpMouse(int x, int y);
  // Focus as the delivered events left it (true until told otherwise).
  bool Focused() const { return focused_; }
  // The window gained or lost the focus without an event to say so (a newly opened window is
  // made foreground).
  void NoteFocus(bool focused) { focused_ = focused; }

 private:
  void Track(InputEvent& event);

  std::unique_ptr<EventBackend> backend_;
  std::deque<InputEvent> scripted_;
  MouseState mouse_;
  bool focused_ = true;
};

}  // namespace platform
