#pragma once
// Picture sizes every reader checks before it allocates: a header claiming a picture far
// beyond what anyone stores is refused before any memory is touched.

#include <cstdint>

namespace base {

inline constexpr uint64_t kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 26;
// Bytes of one decoded picture, all channels; a 64-megapixel picture of four channels fits.
inline constexpr uint64_t kMaxPictureBytes = uint64_t{1} << 28;

// True when width x height x channels is a picture the readers accept: both sides from 1 to
// the side limit, the pixel count and the byte count within theirs. Products are formed in 64
// bits from 32-bit factors, so none of them can overflow.
constexpr bool PictureSizeAllowed(uint64_t width, uint64_t height, uint64_t channels = 1) {
  return width > 0 && height > 0 && channels > 0 && width <= kMaxPictureSide &&
         height <= kMaxPictureSide && channels <= 16 && width * height <= kMaxPicturePixels &&
         width * height * channels <= kMaxPictureBytes;
}

}  // namespace base
