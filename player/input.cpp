#include "player/input.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "platform/events.h"
#include "player/mouse_areas.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {

namespace {

struct NamedCode {
  uint8_t code;
  std::string_view name;
};

constexpr std::array kKeyNames = {
    NamedCode{8, "BACKSPACE"},  NamedCode{127, "BACKSPACE"}, NamedCode{9, "TAB"},
    NamedCode{10, "ENTER"},     NamedCode{13, "ENTER"},      NamedCode{27, "ESCAPE"},
    NamedCode{32, "SPACE"},     NamedCode{137, "BACKTAB"},   NamedCode{161, "PAGEUP"},
    NamedCode{162, "PAGEDOWN"}, NamedCode{163, "END"},       NamedCode{164, "HOME"},
    NamedCode{165, "LEFT"},     NamedCode{166, "UP"},        NamedCode{167, "RIGHT"},
    NamedCode{168, "DOWN"},     NamedCode{173, "INSERT"},    NamedCode{174, "DELETE"},
};

struct FunctionKeys {
  uint8_t first;
  std::string_view prefix;
};

constexpr std::array kFunctionKeys = {
    FunctionKeys{208, "F"}, FunctionKeys{218, "SHIFT F"}, FunctionKeys{228, "CONTROL F"},
    FunctionKeys{238, "ALT F"},
};

// Real waits sleep in short steps so the window keeps answering.
constexpr uint32_t kPollStepMs = 2;

// Drains the window's messages and gives the sound output its service call.
void Drain(Machine& m, Screen& screen) {
  m.Display().Service();
  screen.PumpMessages();
}

// Nothing can arrive any more: a headless run used up its scripted input (the script stops
// with an error), or the window went away for good (every script ends, as after END). True in
// the second case; the caller returns at once.
bool Starved(Machine& m, Screen& screen) {
  if (!screen.WindowExists()) {
    m.Control() = ScriptControl::kEndAll;
    return true;
  }
  if (screen.Events().InputExhausted()) m.CommandError(kNoInputLeftMessage);
  return false;
}

// The pointer follows the mouse with the image of the area under it, and a counted click is
// taken: true with its name.
bool FollowMouse(Machine& m, Screen& screen, std::string& name) {
  const platform::MouseState mouse = screen.Events().Mouse();
  SoftwarePointer& pointer = screen.Pointer();
  if (mouse.inside && mouse.x >= 0 && mouse.y >= 0 && mouse.x < screen.Width() && mouse.y < screen.Height()) {
    screen.SetPointerPosition(mouse.x, mouse.y);
  } else {
    screen.HidePointer();
    pointer.SetPosition(-1, -1);
  }
  const bool moved = !pointer.Drawn() || pointer.DrawnRect().x != pointer.X() || pointer.DrawnRect().y != pointer.Y();
  if (moved || MouseAreas::Of(m).ImageStale()) {
    ChoosePointerImage(m);
    // A larger image may no longer fit where the smaller one did.
    if (pointer.X() != -1 || pointer.Y() != -1) screen.SetPointerPosition(pointer.X(), pointer.Y());
  }
  screen.DrawPointer();

  if (screen.TakeLeftRelease()) {
    const MouseArea* area = MouseAreas::Of(m).Hit(pointer.X(), pointer.Y());
    name = area != nullptr ? area->name : "LEFT MOUSE";
    return true;
  }
  if (screen.TakeRightRelease()) {
    name = "RIGHT MOUSE";
    return true;
  }
  return false;
}

}  // namespace

std::string KeyName(uint8_t code) {
  for (const NamedCode& key : kKeyNames) {
    if (key.code == code) return std::string(key.name);
  }
  for (const FunctionKeys& keys : kFunctionKeys) {
    if (code >= keys.first && code < keys.first + 10) {
      return std::string(keys.prefix) + std::to_string(code - keys.first + 1);
    }
  }
  return std::string(1, static_cast<char>(code));
}

std::string WaitForInput(Machine& m, int32_t timeoutMs) {
  Screen& screen = Screen::Of(m);
  const bool timed = timeoutMs != kNoTimeout;
  // Measured as time passed since the start, so a clock wrapping during the wait changes
  // nothing; a negative time-out has passed at once.
  const uint32_t timeout = static_cast<uint32_t>(std::max(timeoutMs, 0));
  const uint32_t start = screen.Now();
  for (;;) {
    Drain(m, screen);
    uint8_t code = 0;
    if (screen.TakeKey(code)) return KeyName(code);

    std::string click;
    if (screen.MousePresent() && screen.HasWindow() && FollowMouse(m, screen, click)) return click;

    const uint32_t elapsed = screen.Now() - start;
    if (timed) {
      // Scripted input: the user does nothing until this wait times out.
      if (screen.Events().TakeTimeout() || elapsed >= timeout) return "DELAY";
    } else if (screen.Events().TakeTimeout()) {
      continue;
    }
    const bool usedUp = screen.WindowExists() && screen.Events().InputExhausted();
    if (!timed || !screen.WindowExists()) {
      if (Starved(m, screen)) return "";
    }
    uint32_t step = kPollStepMs;
    if (timed && (usedUp || platform::VirtualClockInUse())) {
      // Nothing can come before the time-out, or the virtual clock may jump straight to it.
      step = timeout - elapsed;
    }
    screen.Sleep(step);
  }
}

std::string ReadLine(Machine& m, std::string_view defaultText, int maxLength) {
  Screen& screen = Screen::Of(m);
  TextState& text = TextState::Of(m);
  const size_t limit = static_cast<size_t>(std::clamp(maxLength, 0, kMaxLineLength));
  std::string line;
  for (;;) {
    Drain(m, screen);
    uint8_t code = 0;
    if (!screen.TakeKey(code)) {
      if (screen.Events().TakeTimeout()) continue;
      if (Starved(m, screen)) return line;
      screen.Sleep(platform::VirtualClockInUse() ? 1 : kPollStepMs);
      continue;
    }
    if (code == 8) {
      if (!line.empty()) {
        text.TextOut(m, "\b");
        line.pop_back();
      }
    } else if (code == 13 && !line.empty()) {
      text.TextOut(m, "\n");
      return line;
    } else if (code == 13 || code == 27) {
      line.assign(defaultText.substr(0, limit));
      text.TextOut(m, line);
      text.TextOut(m, "\n");
      return line;
    } else if (code >= 32 && code <= 127) {
      if (line.size() < limit) {
        line.push_back(static_cast<char>(code));
        text.TextOut(m, line.substr(line.size() - 1));
      }
    }
  }
}

}  // namespace player
