// Fonts cut from random bitmaps with random cell sizes and character ranges, and text drawn
// with them at random places into a bitmap and onto a small headless screen (teletype output
// with line feeds and backspaces). Nothing may be read or written outside a surface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "player/machine.h"
#include "player/screen.h"
#include "player/text.h"
#include "vocabulary/surface.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Small() { return static_cast<int8_t>(Byte()); }
  int Wide() { return static_cast<int16_t>(static_cast<uint16_t>(Byte() | Byte() << 8)); }
  int Any() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return static_cast<int32_t>(value);
  }
  std::string Text() {
    std::string text;
    for (size_t length = Byte() % 24; length > 0 && at_ < size_; --length) text += static_cast<char>(Byte());
    return text;
  }
  bool Left() const { return at_ < size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  player::Machine machine;
  player::Screen& screen = player::Screen::Of(machine);
  if (!screen.CreateWindow(40 + in.Byte() % 64, 30 + in.Byte() % 48)) return 0;
  player::TextState& text = player::TextState::Of(machine);

  base::Surface bitmap(in.Byte() % 40, in.Byte() % 40);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) bitmap.Row(y)[x] = in.Byte() & 1;
  }
  // Mostly small cells and ranges near the character codes, sometimes anything at all.
  const bool wild = (in.Byte() & 7) == 0;
  const int width = wild ? in.Any() : in.Small();
  const int height = wild ? in.Any() : in.Small();
  const int first = wild ? in.Any() : in.Wide();
  const int last = wild ? in.Any() : in.Wide();
  if (in.Byte() & 1) text.SetFont(bitmap, width, height, first, last);

  while (in.Left()) {
    text.SetColour(in.Byte());
    text.SetBackColour(in.Byte());
    text.SetTransparentColour(in.Byte());
    const int x = in.Wide();
    const int y = in.Wide();
    const std::string line = in.Text();
    switch (in.Byte() % 4) {
      case 0:
        text.DrawText(bitmap, x, y, line);
        break;
      case 1:
        text.MoveCursor(x, y);
        text.TextOut(machine, line);
        break;
      case 2:
        text.TextOut(machine, line);
        text.TextOut(machine, "\n");
        break;
      default:
        text.TextOut(machine, "\b");
        break;
    }
  }
  return 0;
}
