#pragma once
// JPEG pictures through libjpeg-turbo, from and to memory. Still pictures and the frames of
// motion-JPEG movies share this one decoder and encoder.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/pictures.h"

namespace media {

// The start-of-image marker followed by the start of a second marker.
bool IsJpeg(std::span<const uint8_t> head);

// The header's facts: size, 8 bits per pixel for grey pictures, 24 for colour (YCbCr, RGB,
// CMYK and YCCK all decode to colour). Reads markers up to the first scan only.
bool JpegInfo(std::span<const uint8_t> bytes, PictureInfo& info, std::string& error);

// A whole picture: grey ones as 8-bit indices with a grey ramp for a palette, colour ones as
// true colour. CMYK is taken as inverted, as Adobe's programs (nearly all writers) store it.
// The size is checked against the shared limits before anything is allocated. A file that ends
// early or has damaged data gives the picture as far as it goes: the call succeeds and
// `warning`, when given, receives libjpeg's first warning.
bool DecodeJpeg(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error,
                std::string* warning = nullptr);

// As DecodeJpeg, but always true colour (grey expanded): the frames of motion-JPEG movies.
// Frames without Huffman tables (as motion-JPEG streams often store them) use the standard
// tables. `picture` may be reused from frame to frame without reallocating.
bool DecodeJpegColour(std::span<const uint8_t> bytes, TrueColourPicture& picture, std::string& error,
                      std::string* warning = nullptr);

// Rows to encode: one grey byte, or blue, green, red (and a fourth byte that is ignored) per
// pixel, `rowBytes` apart, the top row first unless `bottomUp` (as DIBs store them).
struct JpegSourceRows {
  std::span<const uint8_t> bytes;
  uint32_t width = 0;
  uint32_t height = 0;
  size_t rowBytes = 0;
  uint32_t bytesPerPixel = 4;  // 1 (grey), 3 or 4
  bool bottomUp = false;
};

// A baseline JPEG, 24-bit (4:2:0) or grey, with standard Huffman tables, at `quality` 1 to
// 100 (values outside are clamped). Empty when the rows do not cover the size or a side passes
// 65500.
std::vector<uint8_t> EncodeJpeg(const JpegSourceRows& rows, int quality);
// The quality of pictures saved without one asked for (libjpeg's own default).
inline constexpr int kDefaultJpegQuality = 75;
std::vector<uint8_t> EncodeJpeg(const TrueColourPicture& picture, int quality);

}  // namespace media
