#include "player/palette.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "player/screen.h"

namespace player {

ScreenPalette& ScreenPalette::Of(Machine& m) { return m.State<ScreenPalette>(); }

void ScreenPalette::Lock(int first, int count, bool on) {
  // Negative starts and counts would reach outside the table: only the part inside it counts.
  const int64_t begin = std::max<int64_t>(first, 0);
  const int64_t end = std::min<int64_t>(int64_t{first} + std::max(count, 0), 256);
  for (int64_t i = begin; i < end; ++i) locks_[static_cast<size_t>(i)] = on ? 1 : 0;
}

void ScreenPalette::Merge(const uint8_t* source768) {
  for (size_t i = 0; i < 256; ++i) {
    if (locks_[i] != 0) continue;
    std::memcpy(&current_[3 * i], source768 + 3 * i, 3);
  }
}

void ScreenPalette::SetOnDisplay(Machine& m) { Screen::Of(m).SetDisplayPalette(current_); }

void ScreenPalette::Apply(Machine& m) {
  Screen& screen = Screen::Of(m);
  screen.SetDisplayPalette(current_);
  if (!screen.DesktopHas256Colours() && screen.HasWindow()) screen.PresentAll();
}

std::array<uint8_t, kPaletteBytes> ScreenPalette::StartPalette() {
  std::array<uint8_t, kPaletteBytes> palette{};
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<uint8_t>(i & 63);
    uint8_t* entry = &palette[static_cast<size_t>(3 * i)];
    switch (i / 64) {
      case 0: entry[0] = entry[1] = entry[2] = level; break;
      case 1: entry[0] = level; break;
      case 2: entry[1] = level; break;
      default: entry[2] = level; break;
    }
  }
  return palette;
}

// Step k ends at start + k x speed, however long drawing took: a late step is neither
// repeated nor skipped. The comparison is of the signed distance, so a negative speed and a
// clock that wraps never make the wait endless.
void ScreenPalette::WaitForStep(Machine& m, uint32_t start, int step) {
  Screen& screen = Screen::Of(m);
  const uint32_t end = start + static_cast<uint32_t>(step) * static_cast<uint32_t>(fadeSpeed_);
  for (;;) {
    m.Display().Service();
    screen.PumpMessages();
    const auto left = static_cast<int32_t>(end - screen.Now());
    if (left <= 0 || fadeSpeed_ <= 0) return;
    // Short real sleeps keep the window answering; the virtual clock jumps to the step's end.
    screen.Sleep(static_cast<uint32_t>(platform::VirtualClockInUse() ? left : std::min(left, 5)));
  }
}

void ScreenPalette::FadeIn(Machine& m, const uint8_t* target768) {
  const std::array<uint8_t, kPaletteBytes> target = [&] {
    std::array<uint8_t, kPaletteBytes> copy{};
    std::memcpy(copy.data(), target768, kPaletteBytes);
    return copy;
  }();
  const uint32_t start = Screen::Of(m).Now();
  std::array<uint8_t, kPaletteBytes> step{};
  int k = 1;
  for (int d = 63; d >= 3; d -= 4, ++k) {
    for (size_t i = 0; i < kPaletteBytes; ++i) {
      step[i] = target[i] > d ? static_cast<uint8_t>(target[i] - d) : 0;
    }
    Merge(step.data());
    Apply(m);
    WaitForStep(m, start, k);
  }
  Merge(target.data());
  Apply(m);
  CountChange();
}

void ScreenPalette::FadeOut(Machine& m) {
  std::array<uint8_t, kPaletteBytes> work = current_;
  const uint32_t start = Screen::Of(m).Now();
  for (int k = 1; k <= kFadeSteps; ++k) {
    for (uint8_t& byte : work) byte = byte < 4 ? 0 : static_cast<uint8_t>(byte - 4);
    Merge(work.data());
    Apply(m);
    WaitForStep(m, start, k);
  }
  CountChange();
}

}  // namespace player
