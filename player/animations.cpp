/*
 * Wraps the Quarn decoder for the player: it opens files by name, keeps the table of animation
 * slots, and aims each decoder's output at the screen buffer or a bitmap. FrameStage::Aim gives
 * the library the target's own memory when the picture fits inside it, or else a private surface
 * whose changed rectangles Finish copies over. AnimationTable::Prepare runs before a step and
 * re-aims the slot when its screen buffer or bitmap has changed, or releases it when that target
 * has gone. PresentFrame, TakeAnimationPalette and the clipped get and put helpers move frames and
 * palettes onto the screen.
 */
#include "player/animations.h"

#include <algorithm>
#include <cstring>

#include "player/bitmaps.h"
#include "player/draw.h"
#include "player/palette.h"
#include "player/screen.h"

namespace player {

// Only script bits 1 and 2 map to library flags; every other bit is ignored here.
uint32_t LibraryOpenFlags(int32_t scriptFlags) {
  uint32_t flags = 0;
  if (scriptFlags & 1) flags |= kQuarnOpenNoSkip;
  if (scriptFlags & 2) flags |= kQuarnOpenHoldAll;
  return flags;
}

namespace {

bool IsSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

}  // namespace

// The scan stops at the last separator, so "dir.v1/clip" still gets ".qrn" but "clip.old" does
// not.
QuarnAnimPtr OpenAnimationFile(std::string name, uint32_t flags, uint32_t ringSize) {
  bool hasExtension = false;
  for (size_t i = name.size(); i-- > 0;) {
    if (IsSeparator(name[i])) break;
    if (name[i] == '.') {
      hasExtension = true;
      break;
    }
  }
  if (!hasExtension) name += ".qrn";
  return QuarnAnimPtr(QuarnOpen(name.c_str(), flags, ringSize));
}

// Example: "C:\anims\intro.qrn" gives "intro", and "a.b.c" gives "a.b"; only the last dot goes.
std::string AnimationBaseName(std::string_view name) {
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsSeparator(name[i])) start = i + 1;
  }
  std::string_view base = name.substr(start);
  const size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  return std::string(base);
}

// The value is the rectangle mode given to QuarnNextRect; FrameStage::Finish turns 2 into 1 when
// it copies from its own picture.
uint32_t RectangleMode(const Screen& screen) {
  switch (screen.Mode()) {
    case DisplayMode::DibSection: return 0;      // memory of a bitmap object
    case DisplayMode::FullScreenDirect: return 2;  // the video memory itself
    default: return 1;                           // an ordinary block
  }
}

// ---- the stage -------------------------------------------------------------------------------

void FrameStage::Aim(QuarnAnim* anim, base::Surface& target, int x, int y) {
  aimed_ = true;
  target_ = &target;
  // The origin, sizes and pitch are kept so that AimedAt can notice a buffer that was rebuilt at
  // the same address.
  origin_ = target.Empty() ? nullptr : target.Row(0);
  targetWidth_ = target.Width();
  targetHeight_ = target.Height();
  targetPitch_ = target.Pitch();
  x_ = x;
  y_ = y;
  width_ = static_cast<int>(anim->width);
  height_ = static_cast<int>(anim->height);
  direct_ = false;
  if (target.Empty()) {
    QuarnSetTarget(anim, 0, 0, 0, 0, nullptr, 0);
    return;
  }
  // The stored width is rounded down to a multiple of 4 (318 gives 316). Direct decoding needs
  // that width inside the target and a start at a non-negative point whose row lies within the
  // target.
  const int64_t storedWidth = anim->width / 4 * 4;
  if (x >= 0 && y >= 0 && x + storedWidth <= targetWidth_ && y < targetHeight_) {
    direct_ = true;
    own_ = base::Surface();
    // The library describes memory by its first row and a positive pitch; rows kept bottom-up
    // start at the last screen row.
    const bool bottomUp = targetPitch_ < 0;
    // With a negative pitch the last row is lowest in memory, so it is the row handed over as the
    // first.
    uint8_t* first = bottomUp ? target.Row(targetHeight_ - 1) : target.Row(0);
    const auto pitch = static_cast<uint32_t>(bottomUp ? -targetPitch_ : targetPitch_);
    QuarnSetTarget(anim, static_cast<uint32_t>(x), static_cast<uint32_t>(y), pitch,
                   static_cast<uint32_t>(targetHeight_), first, bottomUp ? uint32_t{kQuarnTargetBottomUp} : 0u);
    return;
  }
  // The picture reaches past an edge: it is decoded whole into a picture of its own, which
  // keeps its pixels while the stage is re-aimed, so the changes of later frames apply to it.
  if (own_.Width() != width_ || own_.Height() != height_) own_ = base::Surface(width_, height_);
  if (own_.Empty()) {
    QuarnSetTarget(anim, 0, 0, 0, 0, nullptr, 0);
    return;
  }
  QuarnSetTarget(anim, 0, 0, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), own_.Row(0), 0);
}

// Release also detaches the library's target; Forget only clears the stage's own record.
void FrameStage::Release(QuarnAnim* anim) {
  QuarnSetTarget(anim, 0, 0, 0, 0, nullptr, 0);
  Forget();
}

void FrameStage::Forget() {
  aimed_ = false;
  target_ = nullptr;
  origin_ = nullptr;
  direct_ = false;
}

bool FrameStage::AimedAt(const base::Surface& target) const {
  if (!aimed_ || target_ != &target) return false;
  const uint8_t* origin = target.Empty() ? nullptr : target.Row(0);
  return origin == origin_ && target.Width() == targetWidth_ && target.Height() == targetHeight_ &&
         target.Pitch() == targetPitch_;
}

void FrameStage::Finish(QuarnAnim* anim, uint32_t rectMode, const std::function<bool(base::Rect)>& written) {
  if (!aimed_ || target_ == nullptr || target_->Empty()) return;
  const base::Rect bounds = target_->Bounds();
  if (direct_) {
    // In direct mode the library has already written the target, so the rectangles are only
    // reported, clipped to the target, and reporting stops once written returns true.
    while (QuarnNextRect(anim, rectMode) != 0) {
      const base::Rect rect{anim->rectX, anim->rectY, anim->rectW, anim->rectH};
      if (written(base::Intersect(rect, bounds))) return;
    }
    return;
  }
  // Every changed part must reach the target, also after the screen said it showed it all;
  // the mode that hands out nothing by itself is replaced by the one bounding rectangle.
  bool done = false;
  // The loop goes on after written returns true, because every rectangle still has to be copied.
  // Example: with x_ = -8, a rectangle at 0 in own_ is placed at -8, clipped to 0, and copied from
  // x = 8.
  while (QuarnNextRect(anim, rectMode == 2 ? 1 : rectMode) != 0) {
    const base::Rect placed{anim->rectX + x_, anim->rectY + y_, anim->rectW, anim->rectH};
    const base::Rect rect = base::Intersect(placed, bounds);
    if (!rect.Empty()) {
      CopyRect(*target_, rect.x, rect.y, own_, {rect.x - x_, rect.y - y_, rect.width, rect.height});
    }
    if (!done) done = written(rect);
  }
}

// ---- the table -------------------------------------------------------------------------------

void AnimationSlot::Clear() {
  anim.reset();
  name.clear();
  atEnd = false;
  aim = AnimationAim::None;
  screenX = 0;
  screenY = 0;
  bitmapNumber = 0;
  bitmapIdentity = 0;
  // A fresh stage also forgets any private picture the old one had.
  stage = FrameStage();
}

AnimationTable& AnimationTable::Of(Machine& m) { return m.State<AnimationTable>(); }

AnimationSlot* AnimationTable::Find(int number) {
  // The subtraction is done in 64 bits, so even the lowest int cannot overflow before the range
  // check.
  const int64_t slot = int64_t{number} - kFirstAnimationNumber;
  if (slot < 0 || slot >= kAnimationSlots) return nullptr;
  AnimationSlot& found = slots_[static_cast<size_t>(slot)];
  return found.Filled() ? &found : nullptr;
}

AnimationSlot& AnimationTable::Need(Machine& m, int number) {
  AnimationSlot* slot = Find(number);
  if (slot == nullptr) m.CommandError(kBadAnimation);
  return *slot;
}

int AnimationTable::Open(std::string_view name, uint32_t scriptFlags) {
  // The table's track mask goes into every open, together with the script's flags.
  const uint32_t flags = trackMask_ | LibraryOpenFlags(static_cast<int32_t>(scriptFlags));
  for (int i = 0; i < kAnimationSlots; ++i) {
    AnimationSlot& slot = slots_[static_cast<size_t>(i)];
    if (slot.Filled()) continue;
    // A failed open leaves the slot empty; the same file is tried for the next empty one.
    QuarnAnimPtr anim = OpenAnimationFile(std::string(name), flags);
    if (!anim) continue;
    slot.Clear();
    slot.anim = std::move(anim);
    slot.name = AnimationBaseName(name);
    // A fresh slot has no target: until it is aimed, decoding draws nothing.
    QuarnSetTarget(slot.anim.get(), 0, 0, 0, 0, nullptr, 0);
    return i;
  }
  return -1;
}

void AnimationTable::Prepare(Machine& m, AnimationSlot& slot) {
  QuarnAnim* anim = slot.anim.get();
  switch (slot.aim) {
    case AnimationAim::Screen: {
      Screen& screen = Screen::Of(m);
      base::Surface& buffer = screen.Buffer();
      if (!screen.HasWindow()) {
        if (slot.stage.Aimed()) slot.stage.Release(anim);
        return;
      }
      if (!slot.stage.AimedAt(buffer)) slot.stage.Aim(anim, buffer, slot.screenX, slot.screenY);
      return;
    }
    case AnimationAim::Bitmap: {
      Bitmap* bitmap = BitmapTable::Of(m).Find(slot.bitmapNumber);
      // The bitmap's address is also compared, so a different bitmap now under the same number
      // ends the binding.
      if (bitmap == nullptr || reinterpret_cast<uintptr_t>(bitmap) != slot.bitmapIdentity) {
        // The bitmap was freed: the binding ends with it.
        slot.aim = AnimationAim::None;
        slot.bitmapNumber = 0;
        slot.bitmapIdentity = 0;
        slot.stage.Release(anim);
        return;
      }
      if (!slot.stage.AimedAt(bitmap->pixels)) slot.stage.Aim(anim, bitmap->pixels, 0, 0);
      return;
    }
    case AnimationAim::None:
      if (slot.stage.Aimed()) slot.stage.Release(anim);
      return;
  }
}

// ---- the screen --------------------------------------------------------------------------------

void PresentFrame(Machine& m, FrameStage& stage, QuarnAnim* anim) {
  Screen& screen = Screen::Of(m);
  // Without a window, Finish still runs, so a private picture is copied into the buffer and the
  // library's rectangle list is drained.
  if (!screen.HasWindow()) {
    stage.Finish(anim, 1, [](base::Rect) { return false; });
    return;
  }
  screen.BeginBatch();
  // Once Present reports kPresentedAll, a direct stage stops reporting; a copying stage keeps
  // copying.
  stage.Finish(anim, RectangleMode(screen), [&](base::Rect rect) { return screen.Present(rect) == kPresentedAll; });
  screen.FlushBatch();
}

void TakeAnimationPalette(Machine& m, const uint8_t* palette768) {
  ScreenPalette& palette = ScreenPalette::Of(m);
  // An identical palette causes no display update and is not counted as a change.
  if (std::memcmp(palette.Current().data(), palette768, kPaletteBytes) == 0) return;
  palette.Merge(palette768);
  palette.SetOnDisplay(m);
  palette.CountChange();
}

void GetScreenClipped(Machine& m, base::Surface& target, int x, int y) {
  // The target is cleared first, so a missing window, or parts that lie off the screen, read as 0.
  target.Fill(target.Bounds(), 0);
  Screen& screen = Screen::Of(m);
  if (!screen.HasWindow()) return;
  const base::Rect rect{x, y, target.Width(), target.Height()};
  screen.HidePointerOver(rect);
  CopyRect(target, 0, 0, screen.Buffer(), rect);
}

void PutOnScreenClipped(Machine& m, const base::Surface& pixels, int x, int y) {
  Screen& screen = Screen::Of(m);
  if (!screen.HasWindow() || pixels.Empty()) return;
  // Only the part that lies on the screen is presented, and nothing is done when none of it does.
  const base::Rect rect = base::Intersect({x, y, pixels.Width(), pixels.Height()}, screen.Buffer().Bounds());
  if (rect.Empty()) return;
  screen.HidePointerOver(rect);
  CopyRect(screen.Buffer(), x, y, pixels, pixels.Bounds());
  screen.Present(rect);
}

}  // namespace player
