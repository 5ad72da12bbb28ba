// GIF pictures through giflib, read from memory.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "media/pictures.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

struct GifMemory {
  std::span<const uint8_t> bytes;
  size_t next = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* destination, int count) {
  auto* memory = static_cast<GifMemory*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), memory->bytes.size() - memory->next);
  // An empty file has no bytes at all, not even an address to copy nothing from.
  if (n != 0) std::memcpy(destination, memory->bytes.data() + memory->next, n);
  memory->next += n;
  return static_cast<int>(n);
}

}  // namespace

bool IsGif(std::span<const uint8_t> head) {
  return head.size() >= 6 && std::memcmp(head.data(), "GIF8", 4) == 0;
}

bool ParseGif(std::span<const uint8_t> bytes, Picture& picture, std::string& error, int* images) {
  int status = 0;
  GifMemory memory{bytes};
  GifFileType* gif = DGifOpen(&memory, ReadGifBytes, &status);
  if (gif == nullptr) {
    error = "not a readable GIF file";
    return false;
  }
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 &&
            base::PictureSizeAllowed(static_cast<uint64_t>(std::max(gif->SWidth, 0)),
                                     static_cast<uint64_t>(std::max(gif->SHeight, 0)));
  if (ok && images != nullptr) *images = gif->ImageCount;
  if (ok) {
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    ok = map != nullptr;
    if (ok) {
      base::Surface& pixels = picture.pixels;
      pixels = base::Surface(gif->SWidth, gif->SHeight, static_cast<uint8_t>(gif->SBackGroundColor));
      picture.palette = base::Palette();
      for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        picture.palette.Set(static_cast<size_t>(i), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
      }
      // The image may cover only part of the logical screen (DGifSlurp has de-interlaced it).
      const GifImageDesc& d = frame.ImageDesc;
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          const int64_t sx = int64_t{d.Left} + x;
          const int64_t sy = int64_t{d.Top} + y;
          if (sx < 0 || sy < 0 || sx >= gif->SWidth || sy >= gif->SHeight) continue;
          pixels.Row(static_cast<int>(sy))[sx] =
              frame.RasterBits[static_cast<size_t>(y) * static_cast<size_t>(d.Width) + static_cast<size_t>(x)];
        }
      }
    }
  }
  DGifCloseFile(gif, &status);
  if (!ok) error = "damaged GIF file or one without colours";
  return ok;
}

}  // namespace media
