#pragma once
// Test-side writers of wave files, and the temporary folder of the sound tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace sound::testing {

inline std::vector<uint8_t> Bytes16(const std::vector<int16_t>& values) {
  std::vector<uint8_t> out;
  for (int16_t v : values) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// A PCM wave file: the canonical 44-byte header, or with the data chunk before "fmt " and an
// odd-sized chunk of another kind in between.
inline std::vector<uint8_t> WaveBytes(uint32_t rate, uint32_t bits, uint32_t channels, const std::vector<uint8_t>& data,
                                      bool dataFirst = false, bool extraChunk = false) {
  std::vector<uint8_t> fmt;
  Put16(fmt, 1);
  Put16(fmt, channels);
  Put32(fmt, rate);
  Put32(fmt, rate * channels * bits / 8);
  Put16(fmt, channels * bits / 8);
  Put16(fmt, bits);
  std::vector<uint8_t> chunks;
  auto chunk = [&](const char* id, const std::vector<uint8_t>& body) {
    chunks.insert(chunks.end(), id, id + 4);
    Put32(chunks, static_cast<uint32_t>(body.size()));
    chunks.insert(chunks.end(), body.begin(), body.end());
    if (body.size() % 2) chunks.push_back(0);
  };
  if (dataFirst) {
    chunk("data", data);
    if (extraChunk) chunk("LIST", {1, 2, 3});
    chunk("fmt ", fmt);
  } else {
    chunk("fmt ", fmt);
    if (extraChunk) chunk("LIST", {1, 2, 3});
    chunk("data", data);
  }
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  Put32(out, static_cast<uint32_t>(4 + chunks.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

using TempDir = quarn_test::TempFolder;

}  // namespace sound::testing
