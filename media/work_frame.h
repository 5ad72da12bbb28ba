#pragma once
// The 32-bit frame the processing steps read and write.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

// Rows of width pixels, 4 bytes each (blue, green, red, alpha), packed top row first.
struct WorkFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  size_t Pitch() const { return static_cast<size_t>(width) * 4; }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * Pitch(); }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * Pitch(); }
  // Sets the size; the memory is kept when it is large enough.
  void Resize(int w, int h) {
    width = w;
    height = h;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  }
};

}  // namespace media
