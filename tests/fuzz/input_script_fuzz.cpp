// Random sequences of the keyboard, mouse and input box commands with random parameters, fed by
// a random list of scripted keys, clicks, pointer moves, DELAYs and close requests, on the
// headless screen with the virtual clock. Windows come and go, bitmaps used as pointer images
// are freed, fonts change under the input box. Nothing may crash, leak, touch memory outside a
// surface, or wait for ever.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "player/machine.h"
#include "player/screen.h"

namespace {

// Parameter kinds: v variable, n number, b bitmap number, t quoted text.
struct CommandShape {
  std::string_view name;
  std::string_view params;
};

// MOUSEADD is listed twice, with a bitmap number last or with any number, so both kinds of last
// value reach it; Script picks an entry by one byte modulo the entry count.
constexpr std::array kCommands = {
    CommandShape{"INPUTCHAR", "v"},           CommandShape{"INPUTCHARORDELAY", "vn"},
    CommandShape{"INPUTSTR", "vnt"},          CommandShape{"INPUTSTRWIN", "vnnnt"},
    CommandShape{"MOUSEADD", "tnnnnb"},       CommandShape{"MOUSEADD", "tnnnnn"},
    CommandShape{"MOUSEREMOVE", "t"},         CommandShape{"MOUSEREMOVEALL", ""},
    CommandShape{"MOUSEPUSHANDREMOVEALL", ""}, CommandShape{"MOUSEPOP", ""},
    CommandShape{"MOUSEAREA", "v"},           CommandShape{"MOUSEX", "v"},
    CommandShape{"MOUSEY", "v"},              CommandShape{"MOUSESETXY", "nn"},
    CommandShape{"MOUSEMODE", "n"},           CommandShape{"MOUSEPRESENT", "v"},
    CommandShape{"SCREENGRAPHICS", "vnn"},    CommandShape{"SCREENTEXT", ""},
    CommandShape{"SCREENADJUSTXY", "nn"},     CommandShape{"BITMAPALLOC", "vnn"},
    CommandShape{"BITMAPFREE", "b"},          CommandShape{"BITMAPFILLEDBOX", "bnnnnn"},
    CommandShape{"TEXTFONTFROMBITMAP", "bnnnn"}, CommandShape{"TEXTSETXY", "nn"},
};

constexpr std::array<int64_t, 20> kNumbers = {
    0, 1, -1, 2, 3, 4, 8, 16, 31, 32, 64, 255, 256, 320, 9000, 9001, 65535, 2147483647, -2147483648, -320,
};

// DELAY is listed twice, so it comes up twice as often as any other key among the first 200 picks.
constexpr std::array<std::string_view, 16> kKeys = {
    "ENTER", "ESCAPE", "BACKSPACE", "a", "Z", "#200", "F1", "ALT F4",
    "LEFT MOUSE", "RIGHT MOUSE", "DELAY", "DELAY", "CLOSE", "MOUSE@OUT", "SPACE", "#127",
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Left() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  // Picks below 200 index the table; above that, two more bytes form a signed 16-bit value, low
  // byte first: 200, 0x34, 0x12 gives 4660, and 0xFF, 0xFF gives -1.
  std::string Number() {
    const uint8_t pick = Byte();
    if (pick < 200) return std::to_string(kNumbers[pick % kNumbers.size()]);
    return std::to_string(static_cast<int16_t>(static_cast<uint16_t>(Byte() | Byte() << 8)));
  }
  // Of the 256 picks, 240 give 9000 to 9003, 8 give 0 and 8 give 9127 to 9129.
  std::string BitmapNumber() {
    const uint8_t pick = Byte();
    return std::to_string(pick < 240 ? 9000 + pick % 4 : pick < 248 ? 0 : 9127 + pick % 3);
  }
  // Up to 39 characters, fewer when the input runs out; the quote and line ends become '.',
  // keeping the text one parameter.
  std::string Text() {
    std::string text = "\"";
    for (size_t length = Byte() % 40; length > 0 && Left(); --length) {
      const auto c = static_cast<char>(Byte());
      text += c == '"' || c == '\n' || c == '\r' || c == '\0' ? '.' : c;
    }
    return text + "\"";
  }
  // Picks below 200 take a listed key; the rest read two more bytes for a position from 0 to 79
  // each, a left click for 200 to 229, a right click for 230 to 239, otherwise a bare move.
  std::string Key() {
    const uint8_t pick = Byte();
    if (pick < 200) return std::string(kKeys[pick % kKeys.size()]);
    const std::string at = std::to_string(Byte() % 80) + ":" + std::to_string(Byte() % 80);
    return (pick < 230 ? "LEFT MOUSE@" : pick < 240 ? "RIGHT MOUSE@" : "MOUSE@") + at;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class NoBoxes : public player::EngineDisplay {};

// A window of 8 to 79 a side and three bitmaps of up to 19 a side come first, then at most 23
// commands; whatever input is left afterwards becomes the key list.
std::string Script(Input& in) {
  std::string script = "SCREENGRAPHICS R " + std::to_string(8 + in.Byte() % 72) + " " +
                       std::to_string(8 + in.Byte() % 72) + "\n";
  for (int i = 0; i < 3; ++i) {
    script += "BITMAPALLOC B " + std::to_string(in.Byte() % 20) + " " + std::to_string(in.Byte() % 20) + "\n";
  }
  for (size_t count = in.Byte() % 24; count > 0 && in.Left(); --count) {
    const CommandShape& command = kCommands[in.Byte() % kCommands.size()];
    script += command.name;
    for (char kind : command.params) {
      script += ' ';
      switch (kind) {
        case 'v': script += 'V'; break;
        case 'b': script += in.BitmapNumber(); break;
        case 't': script += in.Text(); break;
        // Every other kind is a number; this list has no window side kind.
        default: script += in.Number(); break;
      }
    }
    script += '\n';
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The virtual clock is switched on once per process, before the first machine exists.
  static const bool prepared = [] {
    platform::UseVirtualClock(true);
    return true;
  }();
  (void)prepared;
  Input in(data, size);
  const std::string script = Script(in);
  std::string keys;
  while (in.Left()) keys += (keys.empty() ? "" : ",") + in.Key();
  NoBoxes display;
  player::Machine machine(&display);
  // Bounds the steps of each run, so a script that loops or waits still ends.
  machine.SetStepLimit(400);
  std::string error;
  // Every key built above is of a form the list takes, so a rejected list traps.
  if (!keys.empty() && !player::Screen::Of(machine).Events().InjectKeyList(keys, error)) __builtin_trap();
  // An aborted script is caught and the machine's scripts abandoned before the machine goes out of
  // scope.
  try {
    machine.RunScriptText("fuzz.ss", script);
  } catch (const player::ScriptAbort&) {
    machine.AbandonScripts();
  }
  return 0;
}
