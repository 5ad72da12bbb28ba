#pragma once
// Byte layout of a Quarn animation file: the 104-byte header, the two per-frame tables and the
// bits of the format words. All numbers in the file are little-endian.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarn {

static_assert(std::endian::native == std::endian::little,
              "the file records are read straight into memory");

struct FileHeader {
  char signature[4];  // "QRN2" or "QRN4"
  uint32_t width;
  uint32_t height;  // as stored, before any vertical doubling
  uint32_t frameCount;  // not counting the ring frame
  int32_t frameRate;  // > 0: ms per frame; < 0: -units of 10 us; 0: none
  uint32_t fileFlags;
  uint32_t trackMaxSize[7];
  uint32_t treesSize;
  uint32_t patternTreeSize;
  uint32_t colourTreeSize;
  uint32_t fullTreeSize;
  uint32_t typeTreeSize;
  uint32_t trackFormat[7];
  uint32_t reserved;
};
static_assert(sizeof(FileHeader) == 104);
static_assert(offsetof(FileHeader, frameRate) == 16);
static_assert(offsetof(FileHeader, treesSize) == 52);
static_assert(offsetof(FileHeader, typeTreeSize) == 68);
static_assert(offsetof(FileHeader, trackFormat) == 72);
static_assert(offsetof(FileHeader, reserved) == 100);

inline constexpr uint32_t kHeaderSize = 104;

enum FileFlag : uint32_t {
  kFileRingFrame = 1u << 0,
  kFileInterlaced = 1u << 1,
  kFileDoubled = 1u << 2,
};

enum TrackFormatBit : uint32_t {
  kTrackRateMask = 0xFFFFFFu,
  kTrackTransformVariant = 1u << 26,
  kTrackTransform = 1u << 27,
  kTrackStereo = 1u << 28,
  kTrack16Bit = 1u << 29,
  kTrackAudio = 1u << 30,
  kTrackCompressed = 1u << 31,
};

inline bool TrackPlayable(uint32_t format) {
  return (format & kTrackRateMask) != 0 && (format & (kTrackAudio | kTrackTransformVariant)) != 0;
}

// Frame type table bits: bit 0 palette chunk, bit 1 + k audio chunk of track k.
inline constexpr uint8_t kFramePalette = 1;
inline constexpr int kTrackCount = 7;

// Frame size table entries carry two flag bits below the length.
inline constexpr uint32_t FrameLength(uint32_t entry) { return entry & ~3u; }

enum class Version { V2, V4 };

inline bool SignatureVersion(const char signature[4], Version* version) {
  if (std::memcmp(signature, "QRN2", 4) == 0) {
    *version = Version::V2;
    return true;
  }
  if (std::memcmp(signature, "QRN4", 4) == 0) {
    *version = Version::V4;
    return true;
  }
  return false;
}

// Frame duration in units of 10 microseconds.
inline constexpr uint32_t FrameDuration(int32_t frameRate) {
  if (frameRate > 0) return static_cast<uint32_t>(frameRate) * 100u;
  if (frameRate < 0) return 0u - static_cast<uint32_t>(frameRate);
  return 0;
}

}  // namespace quarn
