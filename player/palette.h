#pragma once
// The player's screen palette: the current palette (the one last given to the display), the
// lock that keeps chosen entries from being overwritten, the count of palette changes (the
// software pointer recolours itself when it moves) and the timed fades.
//
// Every palette that comes into the current palette goes through Merge(): unlocked entries
// take the new colour, locked ones keep theirs. Values are bytes 0-255, never scaled.

#include <array>
#include <cstdint>
#include <span>

#include "player/machine.h"

namespace player {

constexpr size_t kPaletteBytes = 768;
constexpr int kFadeSteps = 16;
constexpr int kDefaultFadeSpeed = 15;  // milliseconds per fade step

class ScreenPalette : public FamilyState {
 public:
  static ScreenPalette& Of(Machine& m);

  std::span<uint8_t, kPaletteBytes> Current() { return current_; }
  std::span<uint8_t, 256> Locks() { return locks_; }
  // Sets the lock of entries first .. first + count - 1, cut to the table.
  void Lock(int first, int count, bool on);

  // MergePalette: unlocked entries of the current palette take the source's colours.
  void Merge(const uint8_t* source768);
  // ApplyPalette: the current palette goes to the window (which shows it everywhere at once).
  void Apply(Machine& m);
  // The current palette goes to the window without presenting anything (SetDisplayPalette).
  void SetOnDisplay(Machine& m);

  // Timed fades of kFadeSteps steps, each ending FadeSpeed() milliseconds after the previous
  // one on the back end's clock while window messages are pumped. Both count one change.
  void FadeIn(Machine& m, const uint8_t* target768);
  void FadeOut(Machine& m);
  int FadeSpeed() const { return fadeSpeed_; }
  void SetFadeSpeed(int ms) { fadeSpeed_ = ms; }

  // SCREENGRAPHICS's start palette: greys, reds, greens and blues of 64 steps each.
  static std::array<uint8_t, kPaletteBytes> StartPalette();

  uint32_t ChangeCount() const { return changeCount_; }
  void CountChange() { ++changeCount_; }

 private:
  void WaitForStep(Machine& m, uint32_t start, int step);

  std::array<uint8_t, kPaletteBytes> current_{};
  std::array<uint8_t, 256> locks_{};
  uint32_t changeCount_ = 0;
  int fadeSpeed_ = kDefaultFadeSpeed;
};

}  // namespace player
