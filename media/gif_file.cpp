#include "media/gif_file.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {

int ReadGifBytes(GifFileType* gif, GifByteType* destination, int count) {
  auto* memory = static_cast<GifMemory*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), memory->bytes.size() - memory->next);
  // An empty file has no bytes at all, not even an address to copy nothing from.
  if (n != 0) std::memcpy(destination, memory->bytes.data() + memory->next, n);
  memory->next += n;
  return static_cast<int>(n);
}

}  // namespace

GifFile::GifFile(std::span<const uint8_t> bytes) : memory_{bytes} {
  int status = 0;
  gif = DGifOpen(&memory_, ReadGifBytes, &status);
  if (gif != nullptr && (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1)) {
    DGifCloseFile(gif, &status);
    gif = nullptr;
  }
}

GifFile::~GifFile() {
  int status = 0;
  if (gif != nullptr) DGifCloseFile(gif, &status);
}

}  // namespace media
