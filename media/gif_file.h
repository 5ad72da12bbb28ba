#pragma once
// A GIF file read whole from memory through giflib: every image and extension, for the still
// picture, the info call and the animation reader.

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace media {

struct GifMemory {
  std::span<const uint8_t> bytes;
  size_t next = 0;
};

class GifFile {
 public:
  // `gif` stays null when the bytes are not a GIF giflib reads to its end with an image.
  explicit GifFile(std::span<const uint8_t> bytes);
  ~GifFile();
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;

  GifFileType* gif = nullptr;

 private:
  GifMemory memory_;
};

}  // namespace media
