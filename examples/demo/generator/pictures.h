// The demo's pictures: an 8-bit canvas with a palette, the shapes drawn on it, and the two
// animations (the title scene and the star sprite) as lists of such frames.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace demo {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // top row first
  std::array<Rgb, 256> palette{};
};

// Palette layout shared by the animations and the script: the script draws its menu with these
// indices, and the sprite is played over the screen with the screen's palette.
namespace colour {
constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 1;
constexpr uint8_t kGrey = 2;
constexpr uint8_t kDarkBlue = 3;
constexpr uint8_t kYellow = 4;
constexpr uint8_t kRed = 5;
constexpr uint8_t kGreen = 6;
constexpr uint8_t kCyan = 7;
constexpr uint8_t kShadow = 8;
constexpr uint8_t kCycleFirst = 16;  // 64 entries rotated one step per frame
constexpr int kCycleCount = 64;
constexpr uint8_t kTransparent = 128;  // the overlay's see-through colour
}  // namespace colour

// The title scene: rings of cycling colour, three shapes on looping paths, the title.
std::vector<Frame> TitleScene(int frameCount);
// A turning star on the transparent colour, for playing over the script's own picture.
std::vector<Frame> StarSprite(int frameCount);

}  // namespace demo
