#pragma once
// The FLIC animation layout shared by the reader and the writer: a 128-byte header, then
// frames of chunks. Every multi-byte field is little-endian.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vocabulary/surface.h"

namespace media::flic {

inline constexpr uint32_t kHeaderBytes = 128;
inline constexpr uint32_t kFrameHeaderBytes = 16;
inline constexpr uint32_t kChunkHeaderBytes = 6;
inline constexpr uint32_t kFileBuffer = 64000;

inline constexpr uint16_t kMagicFli = 0xAF11;
inline constexpr uint16_t kMagicFlc = 0xAF12;
inline constexpr uint16_t kFrameType = 0xF1FA;
// Some editors put one chunk of settings before the first frame; it is not a frame.
inline constexpr uint16_t kPrefixType = 0xF100;
inline constexpr uint32_t kMaxFlcSide = 8192;

// Header fields by byte offset.
namespace field {
inline constexpr size_t kFileSize = 0;
inline constexpr size_t kMagic = 4;
inline constexpr size_t kFrames = 6;
inline constexpr size_t kWidth = 8;
inline constexpr size_t kHeight = 10;
inline constexpr size_t kDepth = 12;
inline constexpr size_t kFlags = 14;
inline constexpr size_t kSpeed = 16;
inline constexpr size_t kCreator = 26;
inline constexpr size_t kAspectX = 38;
inline constexpr size_t kAspectY = 40;
inline constexpr size_t kFrame1Offset = 80;
inline constexpr size_t kFrame2Offset = 84;
}  // namespace field

enum class Chunk : uint16_t {
  Palette256 = 4,
  WordDelta = 7,
  Palette64 = 11,
  LineDelta = 12,
  Black = 13,
  ByteRun = 15,
  Copy = 16,
};

// Decodes the chunks of one frame's data (everything after its 16-byte header) into `canvas`
// and `palette` (768 bytes). Chunks and packets are cut where the data, a row or the palette
// ends. True when a palette chunk changed the palette.
bool DecodeFrame(std::span<const uint8_t> data, uint32_t chunkCount, base::Surface& canvas,
                 std::span<uint8_t, 768> palette);

// Encoders of the writer. Each appends its chunk data (without the chunk header) to `out` and
// returns false, leaving `out` in an unspecified state, when the data would exceed `limit`
// bytes. Frames are width x height bytes without padding.
void EncodeFullPalette(std::span<const uint8_t, 768> palette, std::vector<uint8_t>& out);
// Runs of changed entries; false when nothing changed.
bool EncodePaletteChanges(std::span<const uint8_t, 768> previous, std::span<const uint8_t, 768> palette,
                          std::vector<uint8_t>& out);
bool EncodeByteRun(const uint8_t* frame, uint32_t width, uint32_t height, size_t limit, std::vector<uint8_t>& out);
bool EncodeLineDelta(const uint8_t* previous, const uint8_t* frame, uint32_t width, uint32_t height, size_t limit,
                     std::vector<uint8_t>& out);
bool EncodeWordDelta(const uint8_t* previous, const uint8_t* frame, uint32_t width, uint32_t height, size_t limit,
                     std::vector<uint8_t>& out);

}  // namespace media::flic
