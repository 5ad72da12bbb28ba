#pragma once
// TIFF pictures through libtiff, from and to memory. libtiff's warnings and errors become our
// error text; nothing is printed.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/pictures.h"

namespace media {

// A classic or big TIFF header, either byte order.
bool IsTiff(std::span<const uint8_t> head);

// The first page's facts, as the frame input asks them, and how many pages the file has.
struct TiffInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerSample = 0;
  uint32_t samplesPerPixel = 0;
  uint32_t photometric = 0;  // the file's PhotometricInterpretation
  uint32_t pages = 0;
  // Two samples of grey or four of RGB: the last one is alpha.
  bool alpha = false;

  PictureInfo Picture() const {
    PictureInfo info;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerSample * samplesPerPixel;
    info.bitsPerSample = bitsPerSample;
    info.samplesPerPixel = samplesPerPixel;
    info.frames = pages;
    info.alpha = alpha;
    return info;
  }
};

bool ReadTiffInfo(std::span<const uint8_t> bytes, TiffInfo& info, std::string& error);

// The first page. Palette pictures of 1 to 8 bits, and grey ones without alpha, become 8-bit
// indices with their palette (a grey ramp for grey); every other layout libtiff reads becomes
// true colour, with straight (not premultiplied) alpha. The size is checked against the shared
// limits before anything is allocated; a damaged file is refused with libtiff's reason.
bool DecodeTiff(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error);

// An LZW-compressed TIFF of 8-bit indices with the picture's 256-entry palette; and one of
// 24-bit RGB (alpha left out). Empty when the picture is empty.
std::vector<uint8_t> EncodeTiff(const Picture& picture);
std::vector<uint8_t> EncodeTiff(const TrueColourPicture& picture);

}  // namespace media
