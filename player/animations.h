#pragma once
// The animation slots: 32 open animations, numbered 3000 to 3031 for scripts, that later
// commands step frame by frame, aim at the screen or at a bitmap, wait on and close; and the
// stage that carries a decoded frame into the screen buffer or a bitmap.
//
// A slot never trusts a target it set earlier: before every decode it looks its target up
// again (the window's buffer may have been made anew or closed, the bitmap freed), so the
// library never writes into memory that has gone.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "player/machine.h"
#include "quarn/quarn.h"
#include "vocabulary/rect.h"
#include "vocabulary/surface.h"

namespace player {

class Screen;

constexpr int kFirstAnimationNumber = 3000;
constexpr int kAnimationSlots = 32;
constexpr uint32_t kAllAudioTracks = 0xFE000;  // tracks 0-6: kQuarnOpenTrack0 << k

inline constexpr std::string_view kBadAnimation = "  Bad animation parameter:\r\n    ";

// The library's open flags for a script's flags: bit 0 never skips late frames, bit 1 holds
// all frame data in memory.
uint32_t LibraryOpenFlags(int32_t scriptFlags);

// Opens a file for playing; ".qrn" is appended when the name has no extension (no "." after
// the last ":", "\" or "/"). Null when it cannot be opened.
QuarnAnimPtr OpenAnimationFile(std::string name, uint32_t flags, uint32_t ringSize = kQuarnAutomaticRing);

// The base name of a file (no drive, folder or extension).
std::string AnimationBaseName(std::string_view name);

// The rectangle mode of QuarnNextRect that suits the screen's buffer.
uint32_t RectangleMode(const Screen& screen);

// Where an animation's frames go: a surface (the screen buffer or a bitmap's pixels) with the
// picture's top-left corner at (x, y). When the picture fits inside the surface there, the
// library decodes straight into it; otherwise it decodes into a picture of the stage's own and
// the changed parts are copied in, cut at the surface's edges. Either way no decode writes
// outside its surface.
class FrameStage {
 public:
  // `target` must stay valid until the next Aim or Release; an empty one is no target.
  void Aim(QuarnAnim* anim, base::Surface& target, int x, int y);
  // No target: decoding draws nothing.
  void Release(QuarnAnim* anim);
  // Forgets the aim without touching the animation (someone else has re-aimed it).
  void Forget();
  // Whether the stage is aimed at exactly this memory (same pixels, size and pitch).
  bool AimedAt(const base::Surface& target) const;
  bool Aimed() const { return aimed_; }
  // The picture's place in target coordinates.
  base::Rect Area() const { return {x_, y_, width_, height_}; }

  // After QuarnDecodeFrame: hands each changed rectangle (in target coordinates, cut to the
  // target) to `written` until it returns true, copying it in first when decoding went to the
  // stage's own picture.
  void Finish(QuarnAnim* anim, uint32_t rectMode, const std::function<bool(base::Rect)>& written);

 private:
  bool aimed_ = false;
  base::Surface* target_ = nullptr;
  // The identity of the memory aimed at.
  const uint8_t* origin_ = nullptr;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  ptrdiff_t targetPitch_ = 0;
  bool direct_ = false;
  base::Surface own_;
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
};

enum class AnimationAim : uint8_t { None, Screen, Bitmap };

struct AnimationSlot {
  QuarnAnimPtr anim;
  std::string name;  // the file's base name, for ANIMATIONLIST
  // ANIMATIONADVANCE showed the last frame of a file without a ring frame: the next step
  // first moves on to the first frame.
  bool atEnd = false;
  AnimationAim aim = AnimationAim::None;
  int screenX = 0;  // screen-buffer position of the picture while aimed at the screen
  int screenY = 0;
  // The bound bitmap: its number, and the address of the bitmap it held when bound, only
  // compared (a freed bitmap is never reached through it).
  int bitmapNumber = 0;
  uintptr_t bitmapIdentity = 0;
  FrameStage stage;

  bool Filled() const { return anim != nullptr; }
  void Clear();
};

class AnimationTable : public FamilyState {
 public:
  static AnimationTable& Of(Machine& m);

  // The slot of `number`; null when it is outside 3000-3031 or empty.
  AnimationSlot* Find(int number);
  // The same, but a bad number stops the script with "Bad animation parameter".
  AnimationSlot& Need(Machine& m, int number);
  AnimationSlot& AtSlot(int slot) { return slots_[static_cast<size_t>(slot)]; }

  // Opens `name` into the lowest empty slot that takes it; the slot, or -1.
  int Open(std::string_view name, uint32_t scriptFlags);

  uint32_t TrackMask() const { return trackMask_; }
  void SetTrackMask(uint32_t mask) { trackMask_ = mask; }

  // Before a decode: aims the slot's animation at its target as it is now. A slot aimed at
  // the screen follows a new buffer and has no target without a window; a slot whose bitmap
  // was freed (or replaced) loses the binding and has no target.
  void Prepare(Machine& m, AnimationSlot& slot);

 private:
  std::array<AnimationSlot, kAnimationSlots> slots_;
  uint32_t trackMask_ = kAllAudioTracks;
};

// Presents the changed rectangles of a frame decoded through `stage` into the screen buffer,
// batched; without a window the rectangles are only taken.
void PresentFrame(Machine& m, FrameStage& stage, QuarnAnim* anim);

// The animation's palette goes into the current one (except locked entries) when it differs:
// the display gets it and one change is counted.
void TakeAnimationPalette(Machine& m, const uint8_t* palette768);

// Fills `target` with the screen rectangle of its size at (x, y); pixels outside the screen (all
// of them without a window) read as 0. A software pointer over it is hidden first.
void GetScreenClipped(Machine& m, base::Surface& target, int x, int y);

// Puts `pixels` on the screen with its top-left corner at (x, y), cut at every edge, and
// presents the part written (nothing without a window).
void PutOnScreenClipped(Machine& m, const base::Surface& pixels, int x, int y);

}  // namespace player
