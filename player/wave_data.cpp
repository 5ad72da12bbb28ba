/*
 * Parses a RIFF WAVE image by walking its chunks after the 12-byte header. A "fmt " chunk sets the
 * PCM format, and the first "data" chunk after it yields the samples, trimmed to whole blocks;
 * other chunks are stepped over. ReadWaveFile reads a whole regular file within the size limit and
 * hands its bytes to ParseWave.
 */
#include "player/wave_data.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace player {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Little-endian values, as RIFF stores them.
uint32_t Read16(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8);
}

uint32_t Read32(std::span<const uint8_t> bytes, size_t at) {
  return Read16(bytes, at) | (Read16(bytes, at + 2) << 16);
}

// The loop guarantees at least 8 bytes from `at`, so the 4-byte tag compare stays in range.
bool HasTag(std::span<const uint8_t> bytes, size_t at, const char (&tag)[5]) {
  return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

}  // namespace

std::optional<WaveSound> ParseWave(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || !HasTag(bytes, 0, "RIFF") || !HasTag(bytes, 8, "WAVE")) return std::nullopt;
  std::optional<platform::PcmFormat> format;
  size_t at = 12;
  // Each pass needs a full 8-byte chunk header: a tag and a 32-bit body size.
  while (bytes.size() - at >= 8) {
    const uint32_t size = Read32(bytes, at + 4);
    const size_t body = at + 8;
    const size_t available = bytes.size() - body;
    if (HasTag(bytes, at, "fmt ")) {
      // The 16 bytes of the basic format body must be covered both by the chunk's own size and by
      // the bytes actually present.
      if (size < 16 || available < 16) return std::nullopt;
      const uint32_t tag = Read16(bytes, body);
      if (tag != kFormatPcm && tag != kFormatExtensible) return std::nullopt;
      platform::PcmFormat read;
      // Counts are clamped to 255 before narrowing, so 256 channels becomes 255 rather than
      // wrapping to 0, and Valid() judges the result.
      read.channels = static_cast<uint8_t>(std::min<uint32_t>(Read16(bytes, body + 2), 255));
      read.sampleRate = Read32(bytes, body + 4);
      read.bitsPerSample = static_cast<uint8_t>(std::min<uint32_t>(Read16(bytes, body + 14), 255));
      if (!read.Valid()) return std::nullopt;
      // The extensible form needs a 40-byte body before its sub-format can be read.
      if (tag == kFormatExtensible) {
        // The sub-format's first two bytes name the coding: 1 is PCM.
        if (size < 40 || available < 40 || Read16(bytes, body + 24) != kFormatPcm) return std::nullopt;
      }
      format = read;
    } else if (HasTag(bytes, at, "data")) {
      // A data chunk that comes before any format chunk gives nothing.
      if (!format) return std::nullopt;
      // A size beyond the end of the bytes takes what is there, rounded down to whole blocks: with
      // a block align of 4, 1001 bytes give 1000.
      const size_t length = std::min<size_t>(size, available);
      const size_t whole = length - length % format->BlockAlign();
      WaveSound sound;
      sound.format = *format;
      sound.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                           bytes.begin() + static_cast<std::ptrdiff_t>(body + whole));
      return sound;
    }
    // Any other chunk that claims more bytes than remain ends the parse with nothing.
    if (size > available) return std::nullopt;
    // Chunk bodies are padded to even length, so a 7-byte body is followed by the next header 8
    // bytes later.
    at = body + size + (size & 1u);
    if (at > bytes.size()) return std::nullopt;
  }
  return std::nullopt;
}

// The file is closed on every path once opened. An unknown size, an oversized file, a file that is
// not regular, or a short read each give nothing.
std::optional<WaveSound> ReadWaveFile(std::string_view name) {
  const platform::FileHandle file = platform::OpenExistingFile(name, platform::FileAccess::Read);
  if (file == platform::kNoFile) return std::nullopt;
  std::optional<WaveSound> sound;
  const auto size = platform::FileSize(file);
  if (size && *size <= kMaxWaveFileBytes && platform::IsRegularFile(file)) {
    std::vector<uint8_t> bytes(static_cast<size_t>(*size));
    if (platform::ReadFile(file, bytes.data(), bytes.size()) == bytes.size()) sound = ParseWave(bytes);
  }
  platform::CloseFile(file);
  return sound;
}

}  // namespace player
