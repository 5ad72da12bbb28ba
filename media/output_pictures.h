#pragma once
// The still pictures of the output writer: one frame in the file format of its kind.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "media/output_writer.h"

namespace media {

// A frame as the writer holds it: 8-bit indices with a palette (red, green, blue), or true colour
// as 4 bytes per pixel (blue, green, red, 255); rows packed, top row first.
struct OutputFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  bool eightBit = true;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> palette{};
};

// Whether pictures of the kind can be width x height.
bool PictureKindHoldsSize(OutputKind kind, uint32_t width, uint32_t height);

// A true-colour frame as a JPEG picture at `quality` (1-100); empty for an 8-bit frame or one
// the encoder cannot code.
std::vector<uint8_t> EncodeOutputJpeg(const OutputFrame& frame, int quality);

// The file's bytes; empty with `error` set when the frame cannot be written in the kind.
std::vector<uint8_t> EncodeOutputPicture(OutputKind kind, const OutputFrame& frame, int jpegQuality,
                                         std::string& error);

}  // namespace media
