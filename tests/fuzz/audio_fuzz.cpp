// Audio input of outside origin: the chunk decoders of the playback library (Huffman delta and
// both transform variants) into a small ring, and wave files read through the sound input with
// rate, size and channel conversion. The first byte picks the decoder and its format.
#include <moxutil.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/media_pipeline.h"
#include "quarn/audio_decode.h"
#include "sound/sound_input.h"

namespace {

// Inputs our readers decline are not handed on to the media framework here.
[[maybe_unused]] const bool kMediaFrameworkOff = (platform::DisableMediaFramework(), true);

void DecodeChunk(uint8_t selector, std::span<const uint8_t> stream) {
  std::vector<uint8_t> ring(4096 + selector);
  const size_t writePos = selector * 13u % ring.size();
  const uint32_t unpacked = selector & 0x40 ? 0xFFFFFFFFu : 3000u + selector;
  if ((selector & 3) == 0) {
    quarn::DeltaTrees trees;
    quarn::DecodeDeltaChunk(stream, unpacked, ring, writePos, ring.size() - (selector & 7), trees);
    return;
  }
  static const uint32_t kRates[4] = {8000, 22050, 44100, 11025};
  const uint32_t rate = kRates[(selector >> 2) & 3];
  const uint32_t channels = (selector & 0x10) ? 2 : 1;
  if (auto decoder = quarn::TransformDecoder::Create(rate, channels, (selector & 1) != 0)) {
    quarn::DecodeTransformChunk(*decoder, stream, unpacked, ring, writePos, ring.size());
  }
}

void ReadWave(uint8_t selector, std::span<const uint8_t> file) {
  sound::WaveInfo info;
  sound::ParseWaveBytes(file, &info);
  static const std::string path = "/tmp/audio_fuzz_" + std::to_string(::getpid()) + ".wav";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  const uint32_t rate = (selector & 1) ? 11025 : 48000;
  if (SoundSource* s = SFileOpen(path.c_str(), rate, 8 + (selector & 2) * 4, 1 + (selector & 4) / 4, 0, 0, 0, 0, 0, 0, nullptr)) {
    uint8_t buffer[4096];
    for (int i = 0; i < 64 && SFileGet(s, buffer, sizeof buffer) > 0; ++i) {
    }
    SFileClose(s);
  }
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> input(data, size);
  if (input[0] >= 0xF8) {
    ReadWave(input[0], input.subspan(1));
  } else {
    DecodeChunk(input[0], input.subspan(1));
  }
  return 0;
}
