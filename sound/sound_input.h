#pragma once
// Private side of the sound input: the state behind a SoundSource and the pieces tests and the
// fuzz target reach directly.

#include <moxutil.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/numbered_name.h"
#include "platform/path.h"
#include "vocabulary/little_endian.h"

namespace sound {

// What a wave file's header says about its sample data.
struct WaveInfo {
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t bits = 0;
  uint64_t dataStart = 0;
  uint64_t dataBytes = 0;
};

enum class WaveResult { Ok, NotWave, Damaged };

// Parses the RIFF header of a file whose first bytes are `head` and whose size is `fileSize`;
// `readAt(offset, buffer)` reads further header bytes (returns the count read). Chunks may come
// in any order; only PCM with 1 or 2 channels of 8 or 16 bits is accepted.
template <typename ReadAt>
WaveResult ParseWave(uint64_t fileSize, ReadAt readAt, WaveInfo* info);

// Numbered names of sequences, shared with the picture sequences.
using base::ExpandNumbered;

// Source bytes between the start and the end of an open source.
uint64_t SourceTotal(const SoundSource& source);

// Parses a wave header held entirely in memory (the fuzz target's entry).
WaveResult ParseWaveBytes(std::span<const uint8_t> file, WaveInfo* info);

// A PCM wave file, whole: its format and its samples (whole sample frames).
struct Wave {
  uint32_t sampleRate = 0;
  unsigned channels = 0;
  unsigned bitsPerSample = 0;
  std::vector<uint8_t> data;
};
// Reads `name` (looked up as `lookup` says) through the one wave parser. False with `error` set
// when the file is missing, damaged or not 8- or 16-bit PCM in one or two channels.
bool ReadWave(const std::string& name, Wave& wave, std::string& error,
              platform::NameLookup lookup = platform::NameLookup::Legacy);

}  // namespace sound

// ---- Implementation of the template -------------------------------------------------------

namespace sound {

namespace detail {
// Headers with more chunks than this before the sound are not wave files anyone wrote.
inline constexpr int kMaxChunks = 4096;
// Data sizes recorders write when they cannot come back to fill in the length.
inline constexpr uint64_t kStreamedSize = 0xFFFFFFFF;
inline constexpr uint64_t kStreamedSizeSigned = 0x7FFFFFFF;
}  // namespace detail

template <typename ReadAt>
WaveResult ParseWave(uint64_t fileSize, ReadAt readAt, WaveInfo* info) {
  uint8_t head[12];
  if (readAt(0, std::span<uint8_t>(head, 12)) != 12) return WaveResult::NotWave;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return WaveResult::NotWave;
  uint64_t at = 12;
  bool haveFormat = false;
  bool haveData = false;
  WaveInfo found;
  for (int chunks = 0; chunks < detail::kMaxChunks; ++chunks) {
    uint8_t chunk[8];
    if (readAt(at, std::span<uint8_t>(chunk, 8)) != 8) return WaveResult::Damaged;
    const uint64_t size = base::LoadLe32(chunk + 4);
    const uint64_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t format[16];
      if (size < 16 || body + size > fileSize || readAt(body, std::span<uint8_t>(format, 16)) != 16) {
        return WaveResult::Damaged;
      }
      if (base::LoadLe16(format) != 1) return WaveResult::NotWave;  // only PCM
      found.channels = base::LoadLe16(format + 2);
      found.rate = base::LoadLe32(format + 4);
      found.bits = base::LoadLe16(format + 14);
      if ((found.channels != 1 && found.channels != 2) || found.rate == 0 || found.rate > 0xFFFFFF ||
          (found.bits != 8 && found.bits != 16)) {
        return WaveResult::Damaged;
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      found.dataStart = body;
      found.dataBytes = size;
      if (size == detail::kStreamedSize || size == detail::kStreamedSizeSigned) {
        // Written while streaming, before the length was known: the sound runs to the file's end.
        found.dataBytes = fileSize > body ? fileSize - body : 0;
      } else if (body + size > fileSize) {
        return WaveResult::Damaged;  // a data chunk longer than the file lies about its size
      }
      haveData = true;
    } else if (body + size > fileSize) {
      return WaveResult::Damaged;
    }
    if (haveFormat && haveData) {
      *info = found;
      return WaveResult::Ok;
    }
    at = body + size + (size & 1);
  }
  return WaveResult::Damaged;
}

}  // namespace sound
