/*
 * Renders the demo's two animations as palette-indexed frames. Each frame gets BasePalette's fixed
 * entries, and CycleBand then fills the 64-entry band, rotated by an amount the caller picks. The
 * shape helpers write palette indices into the frame's pixels and clip to its edges: FillDisc,
 * Star (through FillPolygon) and BlockText. Later shapes cover earlier ones. TitleScene builds its
 * ring pattern once and copies it into every frame before adding the moving shapes and the
 * shadowed title. StarSprite layers stars on a transparent background.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace demo {

namespace {

constexpr double kTau = 2 * std::numbers::pi;

// The fixed colours first: the script draws with them, so every frame carries the same ones.
std::array<Rgb, 256> BasePalette() {
  // Value-initialisation leaves every entry not named here black; entries 16 to 79 are overwritten
  // by CycleBand.
  std::array<Rgb, 256> p{};
  p[colour::kBlack] = {0, 0, 0};
  p[colour::kWhite] = {250, 250, 250};
  p[colour::kGrey] = {128, 128, 136};
  p[colour::kDarkBlue] = {16, 24, 72};
  p[colour::kYellow] = {255, 210, 40};
  p[colour::kRed] = {220, 50, 60};
  p[colour::kGreen] = {60, 200, 90};
  p[colour::kCyan] = {60, 200, 230};
  p[colour::kShadow] = {20, 10, 30};
  p[colour::kTransparent] = {255, 0, 255};
  return p;
}

// A hue wheel for the cycling band, turned by `shift` entries.
void CycleBand(std::array<Rgb, 256>& p, int shift) {
  for (int i = 0; i < colour::kCycleCount; ++i) {
    // Entry i shows wheel position (i + shift) mod 64, so with shift 1 entry 63 takes position 0.
    // The modulo needs a non-negative shift.
    const double t = kTau * ((i + shift) % colour::kCycleCount) / colour::kCycleCount;
    auto channel = [&](double phase) {
      // Each channel runs from 60 + 90 * 0 = 60 to 60 + 90 * 2 = 240, so it always fits a byte.
      // The three phases a third of a turn apart make a hue wheel.
      return static_cast<uint8_t>(std::lround(60 + 90 * (1 + std::sin(t + phase))));
    };
    p[colour::kCycleFirst + i] = {channel(0), channel(kTau / 3), channel(2 * kTau / 3)};
  }
}

void FillDisc(Frame& f, double cx, double cy, double radius, uint8_t c) {
  // The bounding box is clamped to the frame, so a disc wholly outside it draws no rows.
  const int top = std::max(0, static_cast<int>(cy - radius));
  const int bottom = std::min(f.height - 1, static_cast<int>(cy + radius));
  for (int y = top; y <= bottom; ++y) {
    for (int x = std::max(0, static_cast<int>(cx - radius)); x <= std::min(f.width - 1, static_cast<int>(cx + radius)); ++x) {
      // Unlike FillPolygon, this tests the pixel's integer coordinates, not its centre.
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) f.pixels[size_t(y) * size_t(f.width) + size_t(x)] = c;
    }
  }
}

// A filled polygon by the even-odd rule, sampled at pixel centres.
void FillPolygon(Frame& f, const std::vector<std::pair<double, double>>& corners, uint8_t c) {
  // Every pixel is tested against every edge, so the cost is width x height x corners.
  for (int y = 0; y < f.height; ++y) {
    const double py = y + 0.5;
    for (int x = 0; x < f.width; ++x) {
      const double px = x + 0.5;
      bool inside = false;
      // j trails i, which pairs each corner with the one before it; the first pair is the closing
      // edge from the last corner to the first. With no corners the loop never runs and nothing is
      // drawn.
      for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const auto [xi, yi] = corners[i];
        const auto [xj, yj] = corners[j];
        // An edge counts when it straddles py and crosses it to the right of px. A horizontal edge
        // never straddles, so yj - yi is never zero here.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
      }
      if (inside) f.pixels[size_t(y) * size_t(f.width) + size_t(x)] = c;
    }
  }
}

void Star(Frame& f, double cx, double cy, double outer, double turn, uint8_t c) {
  std::vector<std::pair<double, double>> corners;
  for (int k = 0; k < 10; ++k) {
    // Ten corners alternate between the outer radius and 0.45 of it, which gives five points.
    const double r = k % 2 == 0 ? outer : outer * 0.45;
    // The -kTau/4 term puts corner 0 straight above the centre when turn is 0, because screen y
    // grows downwards.
    const double a = turn + kTau * k / 10 - kTau / 4;
    corners.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  FillPolygon(f, corners, c);
}

// Our own 5 x 7 capitals for the title, one string per row, '#' set.
struct Glyph {
  char letter;
  std::array<std::string_view, 7> rows;
};
// Only these letters and the space exist; BlockText skips any other character.
constexpr std::array kGlyphs = {
    Glyph{'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    Glyph{'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    Glyph{'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    Glyph{'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    Glyph{'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    Glyph{' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};

// Each set glyph cell becomes a cell x cell block, and letters advance six cells: five columns
// plus a gap. Clipping is per pixel, so text may run partly off the frame.
void BlockText(Frame& f, std::string_view text, int left, int top, int cell, uint8_t c) {
  for (size_t n = 0; n < text.size(); ++n) {
    const auto glyph = std::find_if(kGlyphs.begin(), kGlyphs.end(), [&](const Glyph& g) { return g.letter == text[n]; });
    if (glyph == kGlyphs.end()) continue;
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (glyph->rows[size_t(row)][size_t(col)] != '#') continue;
        for (int y = 0; y < cell; ++y) {
          for (int x = 0; x < cell; ++x) {
            // For example, with cell 5, letter n = 2, col 1 and x 0, px = left + 60 + 5.
            const int px = left + int(n) * 6 * cell + col * cell + x;
            const int py = top + row * cell + y;
            if (px >= 0 && py >= 0 && px < f.width && py < f.height) f.pixels[size_t(py) * size_t(f.width) + size_t(px)] = c;
          }
        }
      }
    }
  }
}

}  // namespace

std::vector<Frame> TitleScene(int frameCount) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 200;
  // The rings never change: the palette turning under them makes them flow outwards.
  std::vector<uint8_t> rings(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Scaling the vertical distance by 1.2 squashes the rings so they are wider than tall.
      const double d = std::hypot(x - kWidth / 2.0, (y - kHeight / 2.0) * 1.2);
      // The angle term adds up to 6 pixels of radius in five periods around the centre, giving the
      // rings five lobes.
      const double wobble = 6 * std::sin(std::atan2(y - kHeight / 2.0, x - kWidth / 2.0) * 5);
      // Each 3 pixels of distance is one band, wrapping after 64 bands.
      const int band = static_cast<int>((d + wobble) / 3) % colour::kCycleCount;
      // The index counts down as the distance grows. Wheel position p lands on band 63 + n - p
      // (mod 64), which grows with the frame number n.
      rings[size_t(y) * kWidth + size_t(x)] = static_cast<uint8_t>(colour::kCycleFirst + colour::kCycleCount - 1 - band);
    }
  }
  std::vector<Frame> frames;
  for (int n = 0; n < frameCount; ++n) {
    // Rings and palette are copied fresh for each frame, so nothing drawn in one frame carries
    // into the next.
    Frame f{kWidth, kHeight, rings, BasePalette()};
    CycleBand(f.palette, n);
    // With frameCount 0 the loop never runs, so this division never sees zero.
    const double t = kTau * n / frameCount;  // one lap of every path per loop
    // The discs trace figure-eight paths, with y at twice the x frequency, and the second disc
    // runs a third of a lap ahead. The star's path uses triple frequency in y, and the star spins
    // at 2t.
    FillDisc(f, 160 + 120 * std::sin(t), 100 + 60 * std::sin(2 * t), 16, colour::kRed);
    FillDisc(f, 160 + 120 * std::sin(t + kTau / 3), 100 + 60 * std::sin(2 * t + kTau / 3), 12, colour::kGreen);
    Star(f, 160 + 110 * std::cos(t), 100 + 50 * std::sin(3 * t), 20, 2 * t, colour::kYellow);
    // 5 letters x 6 cells x 5 pixels is 150, so 160 - 75 centres the title. The shadow sits 3
    // pixels right and down and is drawn first, so the white letters cover it.
    BlockText(f, "QUARN", 160 - 5 * 6 * 5 / 2 + 3, 76, 5, colour::kShadow);
    BlockText(f, "QUARN", 160 - 5 * 6 * 5 / 2, 73, 5, colour::kWhite);
    frames.push_back(std::move(f));
  }
  return frames;
}

std::vector<Frame> StarSprite(int frameCount) {
  constexpr int kSize = 64;
  std::vector<Frame> frames;
  for (int n = 0; n < frameCount; ++n) {
    // Every pixel starts as kTransparent, so only the star's pixels are opaque.
    Frame f{kSize, kSize, std::vector<uint8_t>(size_t(kSize) * kSize, colour::kTransparent), BasePalette()};
    // The band is filled unrotated, so every sprite frame carries the same palette.
    CycleBand(f.palette, 0);
    const double turn = kTau * n / frameCount / 5;  // a fifth of a turn brings the star back
    // The outer radius swings between 22 and 30 over one loop, which keeps the stars inside the
    // 64-pixel frame.
    const double pulse = 26 + 4 * std::sin(kTau * n / frameCount);
    // Drawn in this order (shadow 2 pixels lower, yellow star, red half-size core), each layer
    // covers the one before.
    Star(f, kSize / 2.0, kSize / 2.0 + 2, pulse, turn, colour::kShadow);
    Star(f, kSize / 2.0, kSize / 2.0, pulse, turn, colour::kYellow);
    Star(f, kSize / 2.0, kSize / 2.0, pulse * 0.5, turn, colour::kRed);
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace demo
