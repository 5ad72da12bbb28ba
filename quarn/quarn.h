#pragma once
// The Quarn playback library: open an animation, step through its frames, decode them into a
// caller's buffer and pace them. Every operation takes the QuarnAnim first and does nothing
// (returning 0) when it is null.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "vocabulary/surface.h"

struct QuarnState;

// One open animation. The public part is read by callers; its layout is fixed.
struct QuarnAnim {
  // The file header, as read (height is the displayed height after open).
  char signature[4];
  uint32_t width;
  uint32_t height;
  uint32_t frameCount;
  int32_t frameRate;
  uint32_t fileFlags;
  uint32_t trackMaxSize[7];
  uint32_t treesSize;
  uint32_t patternTreeSize;
  uint32_t colourTreeSize;
  uint32_t fullTreeSize;
  uint32_t typeTreeSize;
  uint32_t trackFormat[7];
  uint32_t reserved;

  uint32_t paletteChanged;
  uint8_t palette[772];  // 256 x red, green, blue, then 4 spare bytes
  uint32_t reserved2;
  uint32_t frameNumber;
  uint32_t frameSize;
  uint32_t chunkBytes;
  int32_t rectX;
  int32_t rectY;
  int32_t rectW;
  int32_t rectH;
  uint32_t openFlags;
  uint32_t targetLeft;
  uint32_t targetTop;
  uint32_t largestFrame;
  uint32_t peakRate;
  uint32_t peakFrame;
  uint32_t readError;

  // Private part.
  uint32_t reservedPrivate;
  QuarnState* state;
};
static_assert(offsetof(QuarnAnim, reserved) == 100);
static_assert(offsetof(QuarnAnim, paletteChanged) == 104);
static_assert(offsetof(QuarnAnim, palette) == 108);
static_assert(offsetof(QuarnAnim, frameNumber) == 884);
static_assert(offsetof(QuarnAnim, rectX) == 896);
static_assert(offsetof(QuarnAnim, openFlags) == 912);
static_assert(offsetof(QuarnAnim, readError) == 936);
static_assert(offsetof(QuarnAnim, state) == 944);

// Open flags.
enum : uint32_t {
  kQuarnOpenMemory = 0x10,        // the source is a whole file image; implies kQuarnOpenHoldAll
  kQuarnOpenPan = 0x20,
  kQuarnOpenVolume = 0x40,
  kQuarnOpenRateOverride = 0x80,
  kQuarnOpenPreload = 0x100,
  kQuarnOpenHoldAll = 0x200,
  kQuarnOpenNoSkip = 0x400,
  kQuarnOpenSimulateRate = 0x800,
  kQuarnOpenHandle = 0x1000,      // the source is an open descriptor, left open at close
  kQuarnOpenTrack0 = 0x2000,      // << k for track k
  kQuarnOpenInterlaced = 0x100000,
  kQuarnOpenDoubled = 0x200000,
  kQuarnOpenAsStored = 0x300000,
  kQuarnOpenCallerRecord = 0x2000000,
};

inline constexpr uint32_t kQuarnAutomaticRing = 0xFFFFFFFFu;

// Target flags.
enum : uint32_t {
  kQuarnTargetBottomUp = 1,
  kQuarnTarget555 = 0x80000000u,
  kQuarnTarget565 = 0xC0000000u,
};

// `source` is a file name, a descriptor (kQuarnOpenHandle; the value cast to a pointer) or a
// memory image (kQuarnOpenMemory). With kQuarnOpenCallerRecord it is the record to use, whose
// first word holds the descriptor, or whose first pointer-sized field holds the name or image.
// An image passed this way has no known size: its header and tables are trusted.
QuarnAnim* QuarnOpen(const void* source, uint32_t flags, uint32_t ringSize);
// A memory image of known size; nothing outside it is read. kQuarnOpenMemory is implied.
QuarnAnim* QuarnOpenImage(std::span<const uint8_t> image, uint32_t flags, uint32_t ringSize);
void QuarnClose(QuarnAnim* anim);
// Owns an open animation and closes it when it goes (C++ callers).
struct QuarnCloser {
  void operator()(QuarnAnim* anim) const { QuarnClose(anim); }
};
using QuarnAnimPtr = std::unique_ptr<QuarnAnim, QuarnCloser>;
uint32_t QuarnDecodeFrame(QuarnAnim* anim);
void QuarnAdvance(QuarnAnim* anim);
void QuarnSeek(QuarnAnim* anim, uint32_t frame);
uint32_t QuarnShouldWait(QuarnAnim* anim);
uint32_t QuarnSoundSwitch(QuarnAnim* anim, int32_t on);
void QuarnSetTarget(QuarnAnim* anim, uint32_t left, uint32_t top, uint32_t pitch, uint32_t height,
                    void* pixels, uint32_t flags);
// The same for an 8-bit surface such as the player's screen buffer: the picture's top-left pixel
// lands on (left, top) of the surface whatever its memory order (a negative pitch is a bottom-up
// buffer). As with the call above, the picture must fit the surface's rows and pitch; an empty
// surface frees the target.
void QuarnSetTarget(QuarnAnim* anim, uint32_t left, uint32_t top, base::Surface& surface);
uint32_t QuarnNextRect(QuarnAnim* anim, uint32_t mode);
uint32_t QuarnUseMMX(uint32_t mode);

// The blitter: rectangles of an 8-bit picture to an 8- or 16-bit surface, 1x or doubled (see
// blit/blitter.h for the flags). Creation flags: 0x2 doubled, 0x8 doubled and interlaced, 0x4
// doubled and smoothed; 0x80000000 16-bit 5-5-5, 0xC0000000 16-bit 5-6-5. Palette layouts: 0x4
// four bytes per entry, 0x8 (with 0x4) pad byte first, 0x2 blue first, 0x1 two-byte components.
struct QuarnBlitter;
// Null when memory runs out.
QuarnBlitter* QuarnBlitCreate(uint32_t flags);
void QuarnBlitPalette(QuarnBlitter* blitter, const void* palette, uint32_t layout);
// Pitches in bytes; in the doubled modes the destination position counts source pixels.
void QuarnBlit(QuarnBlitter* blitter, void* destination, int32_t destinationPitch, int32_t destinationX,
               int32_t destinationY, const void* source, int32_t sourcePitch, int32_t sourceX, int32_t sourceY,
               int32_t width, int32_t height);
// Writes the mode's name (at most 32 bytes with the terminating zero).
void QuarnBlitName(const QuarnBlitter* blitter, char* text);
// Null is accepted.
void QuarnBlitFree(QuarnBlitter* blitter);

// Library-wide values used by kQuarnOpenRateOverride and kQuarnOpenSimulateRate.
void QuarnSetFrameRateOverride(int32_t frameRate);
void QuarnSetSimulatedReadRate(uint32_t bytesPerSecond);

// The change map of the last decoded frame (one byte per 16 blocks), empty without a target.
std::span<const uint8_t> QuarnChangeMap(const QuarnAnim* anim);
