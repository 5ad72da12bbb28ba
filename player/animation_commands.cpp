// The ANIMATION commands that work on the slots: opening and closing, aiming at the screen or a
// bitmap, stepping, seeking, waiting, the questions about an animation, the track mask, the
// list, and pulling the first frames of a file into bitmaps. ANIMATIONPLAY's loop is in
// animation_play.cpp.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "player/animations.h"
#include "player/bitmaps.h"
#include "player/command_table.h"
#include "player/draw.h"
#include "player/machine.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {

void CmdAnimationPlay(Machine& m);

namespace {

AnimationSlot& NeedSlot(Machine& m) { return AnimationTable::Of(m).Need(m, m.NeedNumber()); }

void CmdAnimationOpen(Machine& m) {
  VarName var;
  m.NeedName(var);
  const int32_t flags = m.NeedNumber();
  std::string name;
  m.NeedValue(name);
  const int slot = AnimationTable::Of(m).Open(name, static_cast<uint32_t>(flags));
  m.VarSetNumber(var, slot < 0 ? 0 : kFirstAnimationNumber + slot);
}

void CmdAnimationClose(Machine& m) { NeedSlot(m).Clear(); }

// x = -1 centres the picture across the screen, any other x is rounded down to a multiple of
// 4 and moved by the drawing origin; y = -1 centres it down the screen.
void CmdAnimationToScreen(Machine& m) {
  AnimationSlot& slot = NeedSlot(m);
  const int x = m.NeedNumber();
  const int y = m.NeedNumber();
  Screen& screen = Screen::Of(m);
  screen.NeedWindow(m);
  const auto width = static_cast<int64_t>(slot.anim->width);
  const auto height = static_cast<int64_t>(slot.anim->height);
  slot.screenX = static_cast<int>(x == -1 ? (screen.Width() - width) / 2 : (x & ~3) + int64_t{screen.OriginX()});
  slot.screenY = static_cast<int>(y == -1 ? (screen.Height() - height) / 2 : int64_t{y} + screen.OriginY());
  slot.aim = AnimationAim::Screen;
  slot.bitmapNumber = 0;
  slot.bitmapIdentity = 0;
  slot.stage.Aim(slot.anim.get(), screen.Buffer(), slot.screenX, slot.screenY);
}

void CmdAnimationToBitmap(Machine& m) {
  AnimationSlot& slot = NeedSlot(m);
  const int number = m.NeedNumber();
  Bitmap& bitmap = BitmapTable::Of(m).Need(m, number);
  slot.aim = AnimationAim::Bitmap;
  slot.bitmapNumber = number;
  slot.bitmapIdentity = reinterpret_cast<uintptr_t>(&bitmap);
  slot.stage.Aim(slot.anim.get(), bitmap.pixels, 0, 0);
}

// Shows the current frame and steps on; after the last frame of a file without a ring frame
// the slot stays there (at_end) and the next step starts again at the first.
void StepSlot(Machine& m, AnimationSlot& slot, bool withPalette) {
  QuarnAnim* anim = slot.anim.get();
  AnimationTable::Of(m).Prepare(m, slot);
  Screen& screen = Screen::Of(m);
  if (slot.aim == AnimationAim::Screen && slot.stage.Aimed()) screen.HidePointerOver(slot.stage.Area());
  if (slot.atEnd) {
    slot.atEnd = false;
    QuarnAdvance(anim);
  }
  if (slot.aim == AnimationAim::Bitmap) {
    QuarnDecodeFrame(anim);
    slot.stage.Finish(anim, 1, [](base::Rect) { return false; });
    if (withPalette) {
      // Prepare left the binding only while the bitmap is still the one bound.
      Bitmap* bitmap = BitmapTable::Of(m).Find(slot.bitmapNumber);
      if (anim->paletteChanged == 1) {
        std::memcpy(bitmap->NeedPalette().Bytes().data(), anim->palette, base::Palette::kBytes);
      } else {
        bitmap->palette.reset();
      }
    }
  } else {
    if (withPalette && anim->paletteChanged == 1) TakeAnimationPalette(m, anim->palette);
    QuarnDecodeFrame(anim);
    PresentFrame(m, slot.stage, anim);
  }
  const bool ring = (anim->fileFlags & 1) != 0;
  if (anim->frameNumber + 1 == anim->frameCount && !ring) {
    slot.atEnd = true;
  } else {
    QuarnAdvance(anim);
  }
}

void CmdAnimationAdvance(Machine& m) { StepSlot(m, NeedSlot(m), true); }
void CmdAnimationAdvanceNoPalette(Machine& m) { StepSlot(m, NeedSlot(m), false); }

// Positioning ends a stay on the last frame: the next step shows the frame sought.
void CmdAnimationBackToStart(Machine& m) {
  AnimationSlot& slot = NeedSlot(m);
  QuarnSeek(slot.anim.get(), 1);
  slot.atEnd = false;
}

void CmdAnimationGoto(Machine& m) {
  AnimationSlot& slot = NeedSlot(m);
  const int32_t frame = m.NeedNumber();
  QuarnAnim* anim = slot.anim.get();
  QuarnSoundSwitch(anim, 0);
  QuarnSeek(anim, static_cast<uint32_t>(frame));
  QuarnSoundSwitch(anim, 1);
  slot.atEnd = false;
}

// The wait yields 1 ms at a time rather than nothing: a zero-length sleep would never let a
// virtual clock move, and spinning would take a whole core.
void CmdAnimationDelay(Machine& m) {
  AnimationSlot& slot = NeedSlot(m);
  Screen& screen = Screen::Of(m);
  while (QuarnShouldWait(slot.anim.get()) == 1) {
    m.Display().Service();
    screen.PumpMessages();
    screen.Sleep(1);
  }
}

void CmdAnimationStillDelay(Machine& m) {
  VarName var;
  m.NeedName(var);
  AnimationSlot& slot = NeedSlot(m);
  m.VarSetNumber(var, static_cast<int32_t>(QuarnShouldWait(slot.anim.get())));
}

void StoreField(Machine& m, uint32_t QuarnAnim::*field) {
  VarName var;
  m.NeedName(var);
  AnimationSlot& slot = NeedSlot(m);
  m.VarSetNumber(var, static_cast<int32_t>((*slot.anim).*field));
}

void CmdAnimationFrames(Machine& m) { StoreField(m, &QuarnAnim::frameCount); }
void CmdAnimationWidth(Machine& m) { StoreField(m, &QuarnAnim::width); }
void CmdAnimationHeight(Machine& m) { StoreField(m, &QuarnAnim::height); }

void CmdAnimationTracks(Machine& m) {
  const int32_t n = m.NeedNumber();
  AnimationTable::Of(m).SetTrackMask(static_cast<uint32_t>(n & 0x7F) * 8192u);
}

// Written to the debug file when there is one (a line break first, each line flushed), else
// printed on the screen.
void CmdAnimationList(Machine& m) {
  Screen::Of(m).NeedWindow(m);
  AnimationTable& table = AnimationTable::Of(m);
  if (m.Debugging()) m.Trace("\r\n");
  for (int i = 0; i < kAnimationSlots; ++i) {
    const AnimationSlot& slot = table.AtSlot(i);
    if (!slot.Filled()) continue;
    std::string line = "Number: " + std::to_string(kFirstAnimationNumber + i) + "  Name: " + slot.name +
                       "  Width: " + std::to_string(slot.anim->width) + "  Height: " + std::to_string(slot.anim->height);
    if (m.Debugging()) {
      m.Trace(line + "\r\n");
      m.FlushTrace(true);
    } else {
      TextState::Of(m).TextOut(m, line + "\n");
    }
  }
}

// Variable names up to the end of the line, a comment or a ";"; at least one.
std::vector<VarName> ReadVariables(Machine& m) {
  std::vector<VarName> names(1);
  m.NeedName(names.front());
  for (;;) {
    m.RemoveLeadingBlanks();
    const std::string_view params = m.Params();
    if (params.empty() || params[0] == '#' || params[0] == ';') break;
    m.NeedName(names.emplace_back());
  }
  return names;
}

// k variables receive the first k frames: each but the last in a fresh bitmap, the last in
// the bitmap decoded into. A bitmap gets a palette only when its frame changed the palette.
// Without a free slot for the decode bitmap every variable receives 0.
void CmdAnimationLoadToBitmap(Machine& m) {
  std::string name;
  m.NeedValue(name);
  const std::vector<VarName> vars = ReadVariables(m);
  auto storeZeros = [&] {
    for (const VarName& var : vars) m.VarSetNumber(var, 0);
  };
  QuarnAnimPtr anim = OpenAnimationFile(name, 0, 0);
  if (!anim) return storeZeros();
  BitmapTable& table = BitmapTable::Of(m);
  const auto width = static_cast<int>(anim->width);
  const auto height = static_cast<int>(anim->height);
  const int decodeNumber = BitmapSizeAllowed(width, height) ? table.Allocate(width, height) : 0;
  if (decodeNumber == 0) return storeZeros();
  Bitmap* decode = table.Find(decodeNumber);
  FrameStage stage;
  stage.Aim(anim.get(), decode->pixels, 0, 0);
  for (size_t i = 0; i < vars.size(); ++i) {
    const bool last = i + 1 == vars.size();
    const int number = last ? decodeNumber : table.Allocate(width, height);
    Bitmap* frame = number != 0 ? table.Find(number) : nullptr;
    QuarnDecodeFrame(anim.get());
    stage.Finish(anim.get(), 1, [](base::Rect) { return false; });
    if (frame != nullptr && frame != decode) CopyRect(frame->pixels, 0, 0, decode->pixels, decode->pixels.Bounds());
    if (frame != nullptr && anim->paletteChanged == 1) {
      std::memcpy(frame->NeedPalette().Bytes().data(), anim->palette, base::Palette::kBytes);
    }
    if (frame != decode) QuarnAdvance(anim.get());
    m.VarSetNumber(vars[i], number);
  }
}

constexpr std::array kRows = {
    CommandRow{"ANIMATIONADVANCE", CmdAnimationAdvance},
    CommandRow{"ANIMATIONADVANCENOPALETTE", CmdAnimationAdvanceNoPalette},
    CommandRow{"ANIMATIONBACKTOSTART", CmdAnimationBackToStart},
    CommandRow{"ANIMATIONCLOSE", CmdAnimationClose},
    CommandRow{"ANIMATIONDELAY", CmdAnimationDelay},
    CommandRow{"ANIMATIONFRAMES", CmdAnimationFrames},
    CommandRow{"ANIMATIONGOTO", CmdAnimationGoto},
    CommandRow{"ANIMATIONHEIGHT", CmdAnimationHeight},
    CommandRow{"ANIMATIONLIST", CmdAnimationList},
    CommandRow{"ANIMATIONLOADTOBITMAP", CmdAnimationLoadToBitmap},
    CommandRow{"ANIMATIONOPEN", CmdAnimationOpen},
    CommandRow{"ANIMATIONPLAY", CmdAnimationPlay},
    CommandRow{"ANIMATIONSTILLDELAY", CmdAnimationStillDelay},
    CommandRow{"ANIMATIONTOBITMAP", CmdAnimationToBitmap},
    CommandRow{"ANIMATIONTOSCREEN", CmdAnimationToScreen},
    CommandRow{"ANIMATIONTRACKS", CmdAnimationTracks},
    CommandRow{"ANIMATIONWIDTH", CmdAnimationWidth},
};

}  // namespace

CommandRows AnimationCommands() { return kRows; }

}  // namespace player
