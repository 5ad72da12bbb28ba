// The event source and the key-list parser of scripted input.
#include "platform/events.h"

#include <array>
#include <charconv>
#include <utility>

#include "platform/blanks.h"

namespace platform {
namespace {

// A key the key-list parser knows by name. When character is nonzero, the KeyDown is followed by a
// Char carrying the same modifiers.
struct NamedKey {
  std::string_view name;
  uint16_t virtualKey;
  uint8_t character;  // 0: the key types nothing
  uint8_t modifiers;
};

// Names are stored in the form NormalName produces (upper case, single blanks), so lookups compare
// exactly. BACKTAB is Tab with Shift held and still types code 9.
constexpr std::array<NamedKey, 16> kNamedKeys{{
    {"BACKSPACE", vk::kBack, 8, 0},
    {"TAB", vk::kTab, 9, 0},
    {"BACKTAB", vk::kTab, 9, kModShift},
    {"ENTER", vk::kReturn, 13, 0},
    {"ESCAPE", vk::kEscape, 27, 0},
    {"SPACE", vk::kSpace, 32, 0},
    {"PAGEUP", vk::kPrior, 0, 0},
    {"PAGEDOWN", vk::kNext, 0, 0},
    {"END", vk::kEnd, 0, 0},
    {"HOME", vk::kHome, 0, 0},
    {"LEFT", vk::kLeft, 0, 0},
    {"UP", vk::kUp, 0, 0},
    {"RIGHT", vk::kRight, 0, 0},
    {"DOWN", vk::kDown, 0, 0},
    {"INSERT", vk::kInsert, 0, 0},
    {"DELETE", vk::kDelete, 0, 0},
}};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper case, runs of blanks made one blank.
std::string NormalName(std::string_view text) {
  std::string name;
  bool blank = false;
  // Blanks at both ends are trimmed first, so a blank run is written only when more text follows.
  // For example, "  left   mouse " becomes "LEFT MOUSE".
  for (char c : TrimListBlanks(text)) {
    if (IsListBlank(c)) {
      blank = true;
      continue;
    }
    if (blank) {
      name += ' ';
      blank = false;
    }
    name += Upper(c);
  }
  return name;
}

// Accepts only a whole decimal number within low..high after trimming blanks. from_chars rejects a
// sign of '+' and text after the digits, and a number too large for int is an error. So "12x" and
// "99999999999" fail.
bool ParseNumber(std::string_view text, int low, int high, int& value) {
  text = TrimListBlanks(text);
  if (text.empty()) {
    return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

InputEvent Key(uint16_t virtualKey, uint8_t modifiers) {
  InputEvent event;
  event.type = EventType::KeyDown;
  event.virtualKey = virtualKey;
  event.modifiers = modifiers;
  // system is set exactly when Alt is among the modifiers.
  event.system = (modifiers & kModAlt) != 0;
  return event;
}

InputEvent Character(uint8_t code, uint8_t modifiers) {
  InputEvent event;
  event.type = EventType::Char;
  event.character = code;
  event.modifiers = modifiers;
  return event;
}

InputEvent Simple(EventType type) {
  InputEvent event;
  event.type = type;
  return event;
}

// Letters use their upper-case ASCII code as the virtual key. 'A' gives KeyDown 65 with Shift plus
// Char 65 with Shift, 'a' gives KeyDown 65 plus Char 97, and '!' gives only Char 33.
void AddTypedCharacter(uint8_t code, std::vector<InputEvent>& out) {
  const char c = static_cast<char>(code);
  uint8_t modifiers = 0;
  if (c >= 'A' && c <= 'Z') {
    modifiers = kModShift;
  }
  // Letters and digits have a key of their own; other characters arrive as characters only.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    out.push_back(Key(static_cast<uint16_t>(Upper(c)), modifiers));
  }
  out.push_back(Character(code, modifiers));
}

// At most one prefix is taken, so "SHIFT CONTROL F1" fails.
bool ParseFunctionKey(std::string_view name, std::vector<InputEvent>& out) {
  uint8_t modifiers = 0;
  for (const auto& [prefix, bits] : {std::pair<std::string_view, uint8_t>{"SHIFT ", kModShift},
                                     {"CONTROL ", kModControl},
                                     {"ALT ", kModAlt}}) {
    if (name.starts_with(prefix)) {
      modifiers = bits;
      name.remove_prefix(prefix.size());
      break;
    }
  }
  int number = 0;
  // ParseNumber trims blanks, so the test on name[1] keeps "F 3" from being read as F3.
  if (name.size() < 2 || name[0] != 'F' || !ParseNumber(name.substr(1), 1, 10, number) ||
      name[1] == '+' || name[1] == ' ') {
    return false;
  }
  // Example: "CONTROL F3" gives number 3, virtual key 112 + 2 = 114, with Control held.
  out.push_back(Key(static_cast<uint16_t>(vk::kF1 + number - 1), modifiers));
  return true;
}

// "X:Y" or "OUT" after a mouse item's '@'.
bool ParseMouseTarget(std::string_view text, std::vector<InputEvent>& out) {
  text = TrimListBlanks(text);
  if (NormalName(text) == "OUT") {
    out.push_back(Simple(EventType::MouseLeave));
    return true;
  }
  const size_t colon = text.find(':');
  InputEvent move = Simple(EventType::MouseMove);
  // Each coordinate must be 0 to 32767. Negatives are refused, since -1 in a click means the
  // current pointer position.
  if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), 0, 32767, move.x) ||
      !ParseNumber(text.substr(colon + 1), 0, 32767, move.y)) {
    return false;
  }
  out.push_back(move);
  return true;
}

bool ParseMouseItem(std::string_view item, std::vector<InputEvent>& out) {
  const size_t at = item.find('@');
  // Without '@', substr(0, npos) takes the whole item, and the target part is absent.
  const std::string name = NormalName(item.substr(0, at));
  const bool hasTarget = at != std::string_view::npos;
  if (name == "MOUSE") {
    // A bare "MOUSE" with no target is refused.
    return hasTarget && ParseMouseTarget(item.substr(at + 1), out);
  }
  MouseButton button;
  if (name == "LEFT MOUSE") {
    button = MouseButton::Left;
  } else if (name == "RIGHT MOUSE") {
    button = MouseButton::Right;
  } else {
    return false;
  }
  // The move is queued before the click, so Track records the new position before the button
  // events arrive.
  if (hasTarget && !ParseMouseTarget(item.substr(at + 1), out)) {
    return false;
  }
  // The MouseLeave already appended stays in `out`; ParseKeyList clears every event on any
  // failure.
  if (hasTarget && out.back().type == EventType::MouseLeave) {
    return false;  // a click needs the pointer over the window
  }
  // Clicks keep x and y at -1, so Track fills in the pointer position at delivery, which is the
  // one the preceding move left.
  for (EventType type : {EventType::ButtonDown, EventType::ButtonUp}) {
    InputEvent click = Simple(type);
    click.button = button;
    out.push_back(click);
  }
  return true;
}

bool ParseItem(std::string_view item, std::vector<InputEvent>& out) {
  item = TrimListBlanks(item);
  if (item.empty()) {
    return false;
  }
  // The order of tests matters. A one-character item is always a literal, so "F" types F and "#"
  // types '#'. Items holding '@' go to the mouse parser before any name lookup.
  if (item.size() == 1) {
    AddTypedCharacter(static_cast<uint8_t>(item[0]), out);
    return true;
  }
  // "#44" is the only way to type a comma, because commas separate items. "#0" is refused by the
  // range 1 to 255.
  if (item[0] == '#') {
    int code = 0;
    if (!ParseNumber(item.substr(1), 1, 255, code)) {
      return false;
    }
    AddTypedCharacter(static_cast<uint8_t>(code), out);
    return true;
  }
  if (item.find('@') != std::string_view::npos) {
    return ParseMouseItem(item, out);
  }
  const std::string name = NormalName(item);
  for (const NamedKey& key : kNamedKeys) {
    if (name == key.name) {
      out.push_back(Key(key.virtualKey, key.modifiers));
      if (key.character != 0) {
        out.push_back(Character(key.character, key.modifiers));
      }
      return true;
    }
  }
  if (name == "DELAY") {
    out.push_back(Simple(EventType::Timeout));
    return true;
  }
  if (name == "CLOSE") {
    out.push_back(Simple(EventType::Close));
    return true;
  }
  if (name == "FOCUS ON" || name == "FOCUS OFF") {
    InputEvent focus = Simple(EventType::Focus);
    focus.focused = name == "FOCUS ON";
    out.push_back(focus);
    return true;
  }
  // Without '@', the click happens wherever the pointer already is.
  if (name == "LEFT MOUSE" || name == "RIGHT MOUSE") {
    return ParseMouseItem(item, out);
  }
  // Anything left must be a function key, or the item is an error.
  return ParseFunctionKey(name, out);
}

}  // namespace

bool ParseKeyList(std::string_view list, std::vector<InputEvent>& events, std::string& error) {
  events.clear();
  error.clear();
  size_t number = 1;
  while (true) {
    // Items are split at every comma, with no escaping. An empty list or a doubled or trailing
    // comma leaves an empty item, which fails: "ENTER,,a" fails at item 2.
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (!ParseItem(item, events)) {
      // The message quotes at most the first 40 characters of the trimmed item.
      const std::string_view shown = TrimListBlanks(item).substr(0, 40);
      error = "key list item " + std::to_string(number) + " (\"" + std::string(shown) +
              "\") is not a key, click or DELAY";
      events.clear();
      return false;
    }
    if (comma == std::string_view::npos) {
      return true;
    }
    list.remove_prefix(comma + 1);
    ++number;
  }
}

EventSource::EventSource(std::unique_ptr<EventBackend> backend) : backend_(std::move(backend)) {}

EventSource::~EventSource() = default;

bool EventSource::Poll(InputEvent& event) {
  // A DELAY at the front holds back the scripted events behind it, but the backend's events still
  // flow.
  if (!scripted_.empty() && scripted_.front().type != EventType::Timeout) {
    event = scripted_.front();
    scripted_.pop_front();
    Track(event);
    return true;
  }
  if (backend_ != nullptr && backend_->PollNative(event)) {
    Track(event);
    return true;
  }
  return false;
}

// Events that the handler injects are delivered in the same call. The loop stops when Poll finds
// nothing, including at a pending DELAY.
int EventSource::Pump(const std::function<void(const InputEvent&)>& handler) {
  int count = 0;
  InputEvent event;
  while (Poll(event)) {
    handler(event);
    ++count;
  }
  return count;
}

// Appends behind any pending DELAY, so injected events wait for it too.
void EventSource::Inject(const InputEvent& event) { scripted_.push_back(event); }

void EventSource::Inject(const std::vector<InputEvent>& events) {
  scripted_.insert(scripted_.end(), events.begin(), events.end());
}

bool EventSource::InjectKeyList(std::string_view list, std::string& error) {
  std::vector<InputEvent> events;
  if (!ParseKeyList(list, events, error)) {
    return false;
  }
  Inject(events);
  return true;
}

bool EventSource::TakeTimeout() {
  // Only a DELAY at the very front is taken; one further back waits until the events before it
  // have been polled.
  if (scripted_.empty() || scripted_.front().type != EventType::Timeout) {
    return false;
  }
  scripted_.pop_front();
  return true;
}

// With a backend more input can always arrive, so only a headless source can be exhausted. A
// pending DELAY still counts as input.
bool EventSource::InputExhausted() const { return backend_ == nullptr && scripted_.empty(); }

void EventSource::WarpMouse(int x, int y) {
  // A negative coordinate marks the pointer as outside the window.
  mouse_ = {x >= 0 && y >= 0, x, y};
  if (backend_ != nullptr) {
    backend_->WarpMouse(x, y);
  }
}

// Takes the event by reference so that scripted clicks with a negative x or y get the tracked
// pointer position written in. If the pointer is outside, the position stays -1, -1.
void EventSource::Track(InputEvent& event) {
  switch (event.type) {
    case EventType::MouseMove:
      mouse_ = {true, event.x, event.y};
      break;
    case EventType::MouseLeave:
      mouse_ = {false, -1, -1};
      break;
    case EventType::ButtonDown:
    case EventType::ButtonUp:
      if (event.x < 0 || event.y < 0) {
        event.x = mouse_.x;
        event.y = mouse_.y;
      }
      break;
    case EventType::Focus:
      focused_ = event.focused;
      break;
    default:
      break;
  }
}

}  // namespace platform
