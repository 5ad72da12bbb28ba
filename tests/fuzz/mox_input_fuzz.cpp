// The inputs of `mox encode`: the first byte picks PNG, GIF or BMP pictures, wave files or raw
// frame files; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>

#include "tools/mox/picture_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  std::string error;
  mox::Picture picture;
  switch (data[0] % 5) {
    case 0: mox::ParsePicture(bytes, mox::PictureKind::Png, picture, error); break;
    case 1: mox::ParsePicture(bytes, mox::PictureKind::Gif, picture, error); break;
    case 2: mox::ParsePicture(bytes, mox::PictureKind::Bmp, picture, error); break;
    case 3: {
      mox::Wave wave;
      mox::ParseWave(bytes, wave, error);
      break;
    }
    default: {
      auto in = std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()));
      if (auto source = mox::OpenRawFrames(std::move(in), error)) {
        for (int i = 0; i < 64 && source->Next(picture, error); ++i) {
        }
      }
      break;
    }
  }
  return 0;
}
