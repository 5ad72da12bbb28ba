// Random sequences of drawing, bitmap, palette and text commands with random parameters, run
// as a script on the headless screen with the virtual clock and a bounded number of commands.
// The bytes choose each command and its parameters from values near every edge (0, -1, the
// screen's size, the bitmap slots, the int range), so the clipping and size rules of every
// family meet each other. Nothing may crash, leak or touch memory outside a surface.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "player/machine.h"

namespace {

// Parameter kinds: v variable, n number, b bitmap number, t quoted text, s window side.
struct CommandShape {
  std::string_view name;
  std::string_view params;
};

constexpr std::array kCommands = {
    CommandShape{"SCREENGRAPHICS", "vss"},     CommandShape{"SCREENTEXT", ""},
    CommandShape{"SCREENSETTINGS", "n"},       CommandShape{"SCREENWIDTH", "v"},
    CommandShape{"SCREENHEIGHT", "v"},         CommandShape{"SCREENINFO", "v"},
    CommandShape{"SCREENADJUSTXY", "nn"},      CommandShape{"SCREENCLEAR", "n"},
    CommandShape{"SCREENSETPIXEL", "nnn"},     CommandShape{"SCREENGETPIXEL", "vnn"},
    CommandShape{"SCREENLINE", "nnnnn"},       CommandShape{"SCREENBOX", "nnnnn"},
    CommandShape{"SCREENFILLEDBOX", "nnnnn"},  CommandShape{"SCREENPALETTELOCK", "nnn"},
    CommandShape{"SCREENFORCEPALETTEZEROBLACK", "n"},
    CommandShape{"SCREENFADESPEED", "n"},      CommandShape{"SCREENFADEOUTCLEAR", "n"},
    CommandShape{"SCREENGETBRIGHTESTPALETTEINDEX", "v"},
    CommandShape{"SCREENGETDARKESTPALETTEINDEX", "v"},
    CommandShape{"BITMAPALLOC", "vnn"},        CommandShape{"BITMAPFREE", "v"},
    CommandShape{"BITMAPCLEAR", "bn"},         CommandShape{"BITMAPSETPIXEL", "bnnn"},
    CommandShape{"BITMAPGETPIXEL", "vbnn"},    CommandShape{"BITMAPLINE", "bnnnnn"},
    CommandShape{"BITMAPBOX", "bnnnnn"},       CommandShape{"BITMAPFILLEDBOX", "bnnnnn"},
    CommandShape{"BITMAPCHANGECOLOR", "bnn"},  CommandShape{"BITMAPTEXT", "bnnt"},
    CommandShape{"BITMAPFROMSCREEN", "bnn"},   CommandShape{"BITMAPTOSCREEN", "bnn"},
    CommandShape{"BITMAPTOSCREENTRANS", "bnnn"},
    CommandShape{"BITMAPTOSCREENMASK", "bbnnn"},
    CommandShape{"BITMAPTOSCREENMERGE", "bbnnn"},
    CommandShape{"BITMAPTOBITMAP", "bbnn"},    CommandShape{"BITMAPTOBITMAPTRANS", "bbnnn"},
    CommandShape{"BITMAPTOBITMAPMASK", "bbbnnn"},
    CommandShape{"BITMAPTOBITMAPMERGE", "bbbnnn"},
    CommandShape{"BITMAPGETPALETTE", "b"},     CommandShape{"BITMAPSETPALETTE", "b"},
    CommandShape{"BITMAPSETPALETTEVALUE", "bnn"},
    CommandShape{"BITMAPFADEINPALETTE", "b"},  CommandShape{"BITMAPPALETTETOPALETTE", "bb"},
    CommandShape{"BITMAPGETPALETTEVALUE", "vbn"},
    CommandShape{"BITMAPGETBRIGHTESTPALETTEINDEX", "vb"},
    CommandShape{"BITMAPGETDARKESTPALETTEINDEX", "vb"},
    CommandShape{"BITMAPWIDTH", "vb"},         CommandShape{"BITMAPHEIGHT", "vb"},
    CommandShape{"BITMAPLIST", ""},            CommandShape{"TEXT", "t"},
    CommandShape{"TEXTNOCR", "t"},             CommandShape{"TEXTCOLOR", "n"},
    CommandShape{"TEXTBACKCOLOR", "n"},        CommandShape{"TEXTTRANSCOLOR", "n"},
    CommandShape{"TEXTSETXY", "nn"},           CommandShape{"TEXTX", "v"},
    CommandShape{"TEXTFONTFROMBITMAP", "bnnnn"},
    CommandShape{"TEXTBEGIN", ""},
};

constexpr std::array<int64_t, 24> kNumbers = {
    0,    1,    -1,    2,    7,     8,     16,    63,    64,    128,        199,        200,
    255,  256,  319,   320,  640,   9000,  9001,  65535, 100000, 2147483647, -2147483648, -320,
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Left() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::string Number() {
    const uint8_t pick = Byte();
    if (pick < 200) return std::to_string(kNumbers[pick % kNumbers.size()]);
    return std::to_string(static_cast<int16_t>(static_cast<uint16_t>(Byte() | Byte() << 8)));
  }
  // Window sides stay small, edges included: each step of a fade presents the whole buffer,
  // and a run must stay well within the fuzzer's time limit in a sanitizer build.
  std::string Side() {
    const uint8_t pick = Byte();
    return std::to_string(pick < 8 ? -static_cast<int>(pick) : pick < 16 ? 320 : pick % 160);
  }
  std::string BitmapNumber() {
    const uint8_t pick = Byte();
    return std::to_string(pick < 240 ? 9000 + pick % 4 : pick < 248 ? 0 : 9127 + pick % 3);
  }
  std::string Text() {
    std::string text = "\"";
    for (size_t length = Byte() % 12; length > 0 && Left(); --length) {
      const auto c = static_cast<char>(Byte());
      // Neither the quote nor a line end: the text stays one parameter of one line.
      text += c == '"' || c == '\n' || c == '\r' || c == '\0' ? '.' : c;
    }
    return text + "\"";
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class NoBoxes : public player::EngineDisplay {};

std::string Script(Input& in) {
  // Always a window first, and a few bitmaps, so most commands reach their drawing.
  std::string script = "SCREENGRAPHICS R " + std::to_string(8 + in.Byte() % 120) + " " +
                       std::to_string(8 + in.Byte() % 120) + "\n";
  for (int i = 0; i < 3; ++i) {
    script += "BITMAPALLOC B " + std::to_string(in.Byte() % 40) + " " + std::to_string(in.Byte() % 40) + "\n";
  }
  while (in.Left()) {
    const CommandShape& command = kCommands[in.Byte() % kCommands.size()];
    script += command.name;
    for (char kind : command.params) {
      script += ' ';
      switch (kind) {
        case 'v': script += 'V'; break;
        case 'b': script += in.BitmapNumber(); break;
        case 't': script += in.Text(); break;
        case 's': script += in.Side(); break;
        default: script += in.Number(); break;
      }
    }
    script += '\n';
    if (command.name == "TEXTBEGIN") {
      std::string line = in.Text();
      script += line.substr(1, line.size() - 2) + "\nTEXTEND\n";
    }
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool prepared = [] {
    platform::UseVirtualClock(true);
    return true;
  }();
  (void)prepared;
  Input in(data, size);
  const std::string script = Script(in);
  NoBoxes display;
  player::Machine machine(&display);
  machine.SetStepLimit(300);
  try {
    machine.RunScriptText("fuzz.ss", script);
  } catch (const player::ScriptAbort&) {
    machine.AbandonScripts();
  }
  return 0;
}
