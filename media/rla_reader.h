#pragma once
// The RLA still-picture reader: one 32-bit frame (bytes blue, green, red, alpha) of the colour
// and matte channels, with the extra channels it can show (depth, texture coordinates,
// normals) drawn as grey panels to the right of the picture.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace media {

// What the header and the scanline table say, checked against the file's size.
struct RlaLayout {
  uint32_t width = 0;      // pixels of the picture
  uint32_t height = 0;     // scanlines
  uint32_t rowWidth = 0;   // pixels of an output row: the picture and its extra panels
  bool hasMatte = false;
  uint32_t channelBits = 0;       // extra channels, bit i for letter i of the channel letters
  uint32_t dataStart = 0;         // first byte after the scanline table
  std::vector<uint32_t> offsets;  // scanline starts relative to dataStart, top row first
};

// True when the first bytes look like an RLA header (revision and colour channel count).
bool IsRla(std::span<const uint8_t> head);

// The layout of a whole RLA file; false with `error` when the header or table is refused.
bool ParseRlaLayout(std::span<const uint8_t> file, RlaLayout& layout, std::string& error);

// Decodes every scanline into `pixels`: layout.height rows of layout.rowWidth 32-bit pixels,
// `stride` bytes apart. False with `error` when a scanline is damaged (a run past its row, data
// past the end of the file); the rows are then incomplete.
bool DecodeRla(std::span<const uint8_t> file, const RlaLayout& layout, std::span<uint8_t> pixels, size_t stride,
               std::string& error);

// The byte of a float on a grey ramp whose ends are `low` (0) and `high` (255); either end may
// be the larger. Between them the nearest integer of 255 x (x - low) / (high - low) + 0.5, ties
// to even. NaN gives 0.
uint8_t RlaRangeByte(float x, float low, float high);

// A whole RLA file as one 32-bit picture, rows packed.
struct RlaPicture {
  uint32_t width = 0;  // the full row width, panels included
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4 bytes, top row first
};
bool ParseRla(std::span<const uint8_t> file, RlaPicture& picture, std::string& error);

}  // namespace media
