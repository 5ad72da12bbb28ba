#pragma once
// A small writer of Tolvek files for the tests: the container exactly as the reader expects it,
// with sound packets made by the transform encoder and any picture bytes.

#include <cstdint>
#include <span>
#include <vector>

namespace tolvek_test {

struct Track {
  uint32_t identifier = 0;
  uint32_t format = 0;  // the format word
  std::vector<std::vector<uint8_t>> packets;  // per frame: the packet after its length field
};

struct Recipe {
  char revision = 'i';
  uint32_t width = 32;
  uint32_t height = 16;
  uint32_t rateNumerator = 15;
  uint32_t rateDenominator = 1;
  uint32_t pictureFlags = 0;
  std::vector<Track> tracks;
  std::vector<std::vector<uint8_t>> pictures;  // one per frame
};

std::vector<uint8_t> Build(const Recipe& recipe);

// Packets of a track: each frame's 16-bit PCM encoded, with the decoded byte count first.
// `delivered` receives the bytes each packet decodes to.
std::vector<std::vector<uint8_t>> EncodePackets(const std::vector<std::vector<int16_t>>& frames, uint32_t rate,
                                                uint32_t channels, bool dct,
                                                std::vector<uint32_t>* delivered = nullptr);

// Interleaved 16-bit samples of a sine, `count` sample frames.
std::vector<int16_t> Sine(size_t count, uint32_t channels, double cyclesPerSample, size_t offset = 0);

}  // namespace tolvek_test
