#pragma once
// Colours and palettes: 256 entries of red, green and blue, and the one place where the 6-bit
// components of stored palettes are expanded to 8 bits and 8-bit values rounded back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace base {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr int kPaletteEntries = 256;

// 6-bit component to 8 bits: (v << 2) | (v >> 4), so 63 becomes 255. Only the low 6 bits count.
inline constexpr uint8_t Expand6(uint8_t v) {
  v &= 63;
  return static_cast<uint8_t>(v << 2 | v >> 4);
}

// The 6-bit value whose expansion is nearest to `v` (ties to the lower one), so that a palette
// of expanded values survives a round trip unchanged.
uint8_t Round6(uint8_t v);

// 256 colours stored as 768 bytes (red, green, blue per entry), the order every file and the
// decoder use. Components are 8-bit unless a name says 6-bit.
class Palette {
 public:
  static constexpr size_t kBytes = 3 * kPaletteEntries;

  Palette() = default;
  explicit Palette(std::span<const uint8_t, kBytes> bytes);

  Rgb operator[](size_t entry) const {
    const uint8_t* p = &bytes_[3 * entry];
    return {p[0], p[1], p[2]};
  }
  void Set(size_t entry, Rgb colour) {
    uint8_t* p = &bytes_[3 * entry];
    p[0] = colour.red;
    p[1] = colour.green;
    p[2] = colour.blue;
  }

  std::span<uint8_t, kBytes> Bytes() { return bytes_; }
  std::span<const uint8_t, kBytes> Bytes() const { return bytes_; }

  // Every component rounded to 6 bits, and the other way.
  Palette Rounded6() const;
  Palette Expanded6() const;

  friend bool operator==(const Palette&, const Palette&) = default;

 private:
  std::array<uint8_t, kBytes> bytes_{};
};

}  // namespace base
