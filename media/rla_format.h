#pragma once
// The RLA still-picture layout: a 740-byte header of big-endian fields, a table of one file
// offset per stored scanline, then the run-length coded scanlines.

#include <array>
#include <cstdint>
#include <string_view>

namespace media::rla {

inline constexpr uint32_t kHeaderBytes = 740;

// Header fields the reader uses (16-bit signed, big-endian).
inline constexpr uint32_t kActiveLeft = 8;
inline constexpr uint32_t kActiveRight = 10;
inline constexpr uint32_t kActiveBottom = 12;
inline constexpr uint32_t kActiveTop = 14;
inline constexpr uint32_t kColourChannels = 20;
inline constexpr uint32_t kMatteChannels = 22;
inline constexpr uint32_t kRevision = 26;
inline constexpr uint32_t kProgram = 400;  // 64 bytes of text, NUL-terminated
inline constexpr uint32_t kProgramBytes = 64;
inline constexpr uint32_t kColourBits = 658;
inline constexpr uint32_t kMatteBits = 662;

inline constexpr uint16_t kRevisions[] = {0xFFFE, 0xFFFD};
inline constexpr int32_t kMaxSide = 4096;

// Extra per-pixel channels a renderer appends to each scanline, named by letters after the first
// "(" of the program text. The bit of a channel is its position in this string; scanlines store
// the channels in bit order.
inline constexpr std::string_view kChannelLetters = "ZEOUNRCBIGTVWM";
inline constexpr std::array<uint32_t, 14> kChannelBytes = {4, 1, 2, 8, 4, 4, 1, 3, 2, 3, 3, 8, 3, 2};
inline constexpr uint32_t kDepthBit = 1u << 0;     // Z: one float
inline constexpr uint32_t kTextureBit = 1u << 3;   // U: two floats
inline constexpr uint32_t kNormalBit = 1u << 4;    // N: three 10-bit components in 32 bits

}  // namespace media::rla
