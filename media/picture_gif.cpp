// GIF pictures through giflib, read from memory.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "media/gif_file.h"
#include "media/pictures.h"
#include "vocabulary/size_limits.h"

namespace media {

bool IsGif(std::span<const uint8_t> head) {
  return head.size() >= 6 && std::memcmp(head.data(), "GIF8", 4) == 0;
}

namespace {

// Gives -1 when image 0 has no graphics control block; otherwise it gives the block's transparent
// index, which giflib also sets to -1 when no colour is transparent.
int TransparentIndexOf(GifFileType* gif) {
  GraphicsControlBlock control{};
  if (DGifSavedExtensionToGCB(gif, 0, &control) != GIF_OK) return -1;
  return control.TransparentColor;
}

// Output callback for EGifOpen: UserData is the vector handed to EGifOpen, and every chunk is
// appended and reported as fully written.
int WriteGifBytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
  if (count > 0) bytes->insert(bytes->end(), data, data + count);
  return count;
}

}  // namespace

// Negative screen sizes are clamped to 0, so such a file reports false through the final check.
// The frame count is the image count the open file holds, and transparency comes from the first
// image's control block only.
bool GifInfo(std::span<const uint8_t> bytes, PictureInfo& info) {
  GifFile file(bytes);
  if (file.gif == nullptr) return false;
  info = PictureInfo();
  info.width = static_cast<uint32_t>(std::max(file.gif->SWidth, 0));
  info.height = static_cast<uint32_t>(std::max(file.gif->SHeight, 0));
  info.bitsPerPixel = 8;
  info.bitsPerSample = 8;
  info.samplesPerPixel = 1;
  info.frames = static_cast<uint32_t>(file.gif->ImageCount);
  info.transparency = TransparentIndexOf(file.gif) >= 0;
  return info.width > 0 && info.height > 0;
}

namespace {

bool DecodeFirstImage(const GifFile& file, DecodedPicture& decoded, std::string& error) {
  decoded = DecodedPicture();
  GifFileType* gif = file.gif;
  if (gif == nullptr) {
    error = "not a readable GIF file";
    return false;
  }
  // The size is checked before the Surface is allocated; negative sides become 0.
  if (!base::PictureSizeAllowed(static_cast<uint64_t>(std::max(gif->SWidth, 0)),
                                static_cast<uint64_t>(std::max(gif->SHeight, 0)))) {
    error = "GIF picture too large";
    return false;
  }
  const SavedImage& frame = gif->SavedImages[0];
  // The frame's local colour map wins over the global one.
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  if (map == nullptr || frame.RasterBits == nullptr) {
    error = "GIF picture without colours";
    return false;
  }
  Picture& picture = decoded.indexed;
  base::Surface& pixels = picture.pixels;
  // The frame may not cover the whole screen, so the surface starts filled with the screen's
  // background index.
  pixels = base::Surface(gif->SWidth, gif->SHeight, static_cast<uint8_t>(gif->SBackGroundColor));
  // Maps larger than 256 entries are cut to the palette's size.
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
    picture.palette.Set(static_cast<size_t>(i), {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  }
  // The image may cover only part of the logical screen (DGifSlurp has de-interlaced it).
  const GifImageDesc& d = frame.ImageDesc;
  for (int y = 0; y < d.Height; ++y) {
    for (int x = 0; x < d.Width; ++x) {
      // Offsets are widened to 64 bits so Left plus x cannot overflow. Pixels past the screen are
      // dropped: on a 100-wide screen, a frame at Left 90 and Width 20 writes only x 0 to 9.
      const int64_t sx = int64_t{d.Left} + x;
      const int64_t sy = int64_t{d.Top} + y;
      if (sx < 0 || sy < 0 || sx >= gif->SWidth || sy >= gif->SHeight) continue;
      pixels.Row(static_cast<int>(sy))[sx] =
          frame.RasterBits[static_cast<size_t>(y) * static_cast<size_t>(d.Width) + static_cast<size_t>(x)];
    }
  }
  return true;
}

}  // namespace

bool DecodeGif(std::span<const uint8_t> bytes, DecodedPicture& decoded, std::string& error) {
  const GifFile file(bytes);
  return DecodeFirstImage(file, decoded, error);
}

bool ParseGif(std::span<const uint8_t> bytes, Picture& picture, std::string& error, int* images) {
  const GifFile file(bytes);
  DecodedPicture decoded;
  if (!DecodeFirstImage(file, decoded, error)) return false;
  // Reported only after the first image has decoded.
  if (images != nullptr) *images = file.gif->ImageCount;
  picture = std::move(decoded.indexed);
  return true;
}

std::vector<uint8_t> EncodeGif(const Picture& picture) {
  const int width = picture.pixels.Width(), height = picture.pixels.Height();
  // GIF stores each side in 16 bits.
  if (width < 1 || height < 1 || width > 65535 || height > 65535) return {};
  std::vector<uint8_t> bytes;
  int status = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteGifBytes, &status);
  if (gif == nullptr) return {};
  GifColorType colours[256];
  for (size_t i = 0; i < 256; ++i) {
    const base::Rgb c = picture.palette[i];
    colours[i] = {c.red, c.green, c.blue};
  }
  // All 256 entries are written, matching the 8-bit colour resolution given to EGifPutScreenDesc.
  ColorMapObject* map = GifMakeMapObject(256, colours);
  bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int y = 0; ok && y < height; ++y) {
    std::copy_n(picture.pixels.Row(y), width, row.begin());
    ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
  }
  GifFreeMapObject(map);
  // The close comes first in the expression so that it runs even after a failed write.
  ok = EGifCloseFile(gif, &status) == GIF_OK && ok;
  if (!ok) return {};
  return bytes;
}

}  // namespace media
