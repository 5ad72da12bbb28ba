// ANIMATIONPLAY: the complete play loop of one animation, a file opened for the command or an
// open slot, shown n times on the screen (directly, through an off-screen picture, or over
// the saved background) with its palette, fades, keys and pacing.
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "player/animations.h"
#include "player/draw.h"
#include "player/machine.h"
#include "player/palette.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {

namespace {

namespace play_flags {
constexpr int32_t kNoWait = 0x4;
constexpr int32_t kOffScreen = 0x8;
constexpr int32_t kSaveRestore = 0x10;
constexpr int32_t kFadeIn = 0x20;
constexpr int32_t kFadeOut = 0x40;
constexpr int32_t kKeys = 0x80;
constexpr int32_t kOverlay = 0x100;
constexpr int32_t kIgnorePalette = 0x200;
constexpr int32_t kNoWindow = 0x400;
}  // namespace play_flags

constexpr uint8_t kEscape = 27;

bool IsBlank(char c) { return static_cast<signed char>(c) <= 32; }

// The slot a name stands for: an optional "-" and digits only, naming a filled slot.
AnimationSlot* SlotNamed(Machine& m, std::string_view name) {
  std::string_view digits = name;
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 9) return nullptr;
  for (char c : digits) {
    if (c < '0' || c > '9') return nullptr;
  }
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  if (name[0] == '-') value = -value;
  return AnimationTable::Of(m).Find(value);
}

class PlayLoop {
 public:
  PlayLoop(Machine& m, QuarnAnim* anim, int32_t flags)
      : m_(m), screen_(Screen::Of(m)), palette_(ScreenPalette::Of(m)), anim_(anim), flags_(flags) {}

  void Run(int x, int y, int64_t count);

 private:
  bool Has(int32_t flag) const { return (flags_ & flag) != 0; }
  void Prepare();
  bool PlayFrame(int64_t& count);
  void KeepTargetCurrent();
  void Finish();

  Machine& m_;
  Screen& screen_;
  ScreenPalette& palette_;
  QuarnAnim* anim_;
  int32_t flags_;
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  FrameStage stage_;
  bool onScreen_ = false;  // decoding goes into the screen buffer
  base::Surface saved_;    // S: the screen under the animation
  std::array<uint8_t, kPaletteBytes> savedPalette_{};
  base::Surface overlay_;  // M: the frame merged over the saved screen
  base::Surface decode_;   // D: the off-screen frame
  std::optional<uint32_t> paletteFrame_;
  bool windowAtStart_ = false;
};

void PlayLoop::Run(int x, int y, int64_t count) {
  width_ = static_cast<int>(anim_->width);
  height_ = static_cast<int>(anim_->height);
  // -1 centres the picture; an explicit x is rounded down to a multiple of 4.
  x_ = x == -1 ? static_cast<int>((int64_t{screen_.Width()} - width_) / 2) : (x & ~3);
  y_ = y == -1 ? static_cast<int>((int64_t{screen_.Height()} - height_) / 2) : y;
  screen_.HidePointerOver({x_, y_, width_, height_});
  Prepare();
  while (PlayFrame(count)) {
  }
  Finish();
}

void PlayLoop::Prepare() {
  // The off-screen decode of bit 3 serves the screen that is the video memory only.
  if (screen_.Mode() != DisplayMode::FullScreenDirect || !screen_.HasWindow()) flags_ &= ~play_flags::kOffScreen;
  if (Has(play_flags::kOverlay)) flags_ |= play_flags::kSaveRestore;
  windowAtStart_ = screen_.HasWindow();
  if (Has(play_flags::kSaveRestore)) {
    saved_ = base::Surface(width_, height_);
    GetScreenClipped(m_, saved_, x_, y_);
    std::memcpy(savedPalette_.data(), palette_.Current().data(), kPaletteBytes);
  }
  if (Has(play_flags::kOverlay)) overlay_ = base::Surface(width_, height_);
  if (Has(play_flags::kOffScreen) || Has(play_flags::kOverlay)) {
    decode_ = base::Surface(width_, height_);
    stage_.Aim(anim_, decode_, 0, 0);
  } else if (!Has(play_flags::kNoWindow)) {
    onScreen_ = true;
    stage_.Aim(anim_, screen_.Buffer(), x_, y_);
  } else {
    stage_.Release(anim_);
  }
  if (Has(play_flags::kFadeIn)) {
    std::array<uint8_t, kPaletteBytes> black{};
    palette_.Merge(black.data());
    palette_.SetOnDisplay(m_);
    palette_.CountChange();
  }
}

// The window may have gone (closed by its user) or been made anew while messages were
// pumped: the decoder follows, and never writes into a buffer that has gone.
void PlayLoop::KeepTargetCurrent() {
  if (onScreen_ && !stage_.AimedAt(screen_.Buffer())) stage_.Aim(anim_, screen_.Buffer(), x_, y_);
}

// One pass of the loop; false when playing ends.
// A negative count plays until Escape (or the window closes); counted in 64 bits, it never
// wraps round to 0.
bool PlayLoop::PlayFrame(int64_t& count) {
  m_.Display().Service();
  screen_.PumpMessages();
  // Closing the window ends a play that needed one.
  if (windowAtStart_ && !Has(play_flags::kNoWindow) && !screen_.HasWindow()) return false;
  // Auto-pause: no frame is decoded while the window lacks the focus.
  if (screen_.AutoPause() && screen_.WindowExists() && !screen_.HasFocus()) screen_.WaitWhileInactive();

  KeepTargetCurrent();
  QuarnDecodeFrame(anim_);

  if (!Has(play_flags::kIgnorePalette) && anim_->paletteChanged == 1 && paletteFrame_ != anim_->frameNumber) {
    paletteFrame_ = anim_->frameNumber;
    if (Has(play_flags::kFadeIn)) {
      // The first picture is drawn while the palette is still black, then faded in.
      if (onScreen_) PresentFrame(m_, stage_, anim_);
      palette_.FadeIn(m_, anim_->palette);
      flags_ &= ~play_flags::kFadeIn;
    } else {
      TakeAnimationPalette(m_, anim_->palette);
    }
  }
  if (onScreen_) PresentFrame(m_, stage_, anim_);
  if (!decode_.Empty()) {
    stage_.Finish(anim_, 1, [](base::Rect) { return false; });
    if (!overlay_.Empty()) {
      CopyRectMerged(overlay_, 0, 0, decode_, decode_.Bounds(), saved_, TextState::Of(m_).TransparentColour());
      PutOnScreenClipped(m_, overlay_, x_, y_);
    } else {
      PutOnScreenClipped(m_, decode_, 0, 0);
    }
  }

  if (Has(play_flags::kKeys)) {
    screen_.PumpMessages();
    uint8_t key = 0;
    if (screen_.TakeKey(key)) {
      if (key == kEscape) return false;
    } else {
      // A frame without a key is a wait that timed out: scripted input goes on past a DELAY.
      screen_.Events().TakeTimeout();
    }
  }
  // A damaged file stops stepping: its frame number would never come round to the last frame.
  if (anim_->readError != 0) return false;
  if (anim_->frameNumber + 1 == anim_->frameCount && --count == 0) return false;

  QuarnAdvance(anim_);
  if (!Has(play_flags::kNoWait)) {
    // Paced against the clock or the sound: the wait sleeps in steps of 1 ms, which lets a
    // virtual clock move and leaves the processor to others.
    while (QuarnShouldWait(anim_) == 1) screen_.Sleep(1);
  }
  return true;
}

void PlayLoop::Finish() {
  decode_ = base::Surface();
  if (Has(play_flags::kFadeOut)) palette_.FadeOut(m_);
  if (!saved_.Empty()) {
    if (std::memcmp(savedPalette_.data(), palette_.Current().data(), kPaletteBytes) != 0) {
      palette_.Merge(savedPalette_.data());
      palette_.SetOnDisplay(m_);
      palette_.CountChange();
    }
    PutOnScreenClipped(m_, saved_, x_, y_);
  }
  // The animation must not keep a target in pictures that go with this command.
  stage_.Release(anim_);
}

}  // namespace

void CmdAnimationPlay(Machine& m) {
  VarName var;
  m.NeedName(var);
  const int32_t x = m.NeedNumber();
  const int32_t y = m.NeedNumber();
  const int32_t count = m.NeedNumber();
  const int32_t flags = m.NeedNumber();
  std::string name;
  m.NeedNonEmpty(name);
  Screen& screen = Screen::Of(m);
  if ((flags & play_flags::kNoWindow) == 0 && !screen.HasWindow()) m.ReportScriptError(kNoWindowMessage);

  std::string_view rest = name;
  if (IsBlank(rest[0])) rest.remove_prefix(1);
  AnimationSlot* slot = rest.empty() ? nullptr : SlotNamed(m, rest);
  if (count == 0) {
    m.VarSetNumber(var, 1);
    return;
  }
  AnimationTable& table = AnimationTable::Of(m);
  QuarnAnimPtr owned;
  QuarnAnim* anim = nullptr;
  if (slot != nullptr) {
    anim = slot->anim.get();
    if (slot->atEnd) {
      slot->atEnd = false;
      QuarnAdvance(anim);
    }
  } else {
    owned = OpenAnimationFile(std::string(rest), table.TrackMask() | LibraryOpenFlags(flags));
    if (!owned) {
      m.VarSetNumber(var, 0);
      return;
    }
    anim = owned.get();
  }
  const int px = x == -1 ? -1 : static_cast<int>(int64_t{x} + screen.OriginX());
  const int py = y == -1 ? -1 : static_cast<int>(int64_t{y} + screen.OriginY());
  PlayLoop(m, anim, flags).Run(px, py, count);
  // A slot's own aim comes back at its next step.
  if (slot != nullptr) slot->stage.Forget();
  m.VarSetNumber(var, 1);
}

}  // namespace player
