// The frame and wave inputs of `mox encode`: the first byte picks PNG, GIF or BMP pictures,
// wave files or raw frame files; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "media/frame_readers.h"
#include "media/pictures.h"
#include "sound/sound_input.h"

namespace {

// The raw frame reader reads its file as it goes, so the bytes become a file first.
void ReadRawFrames(std::span<const uint8_t> bytes) {
  static const std::string path = "/tmp/mox_input_fuzz_" + std::to_string(::getpid()) + ".raw";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string error;
  if (auto reader = media::OpenRawFrames(path, media::OpenInput(path, media::NameMode::Literal), media::NameMode::Literal, error)) {
    media::Picture picture;
    for (int i = 0; i < 64 && reader->Get(picture, error); ++i) {
    }
  }
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  std::string error;
  media::Picture picture;
  switch (data[0] % 5) {
    case 0: media::ParsePng(bytes, picture, error); break;
    case 1: media::ParseGif(bytes, picture, error); break;
    case 2: media::ParseBmp(bytes, picture, error); break;
    case 3: {
      sound::WaveInfo info;
      sound::ParseWaveBytes(bytes, &info);
      break;
    }
    default: ReadRawFrames(bytes); break;
  }
  return 0;
}
