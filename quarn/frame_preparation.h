#pragma once
// Getting pictures ready for the Quarn writer.
//
// Sizes: the player draws whole 4 x 4 blocks only, so a picture whose width or height is not a
// multiple of 4 would lose its last columns or rows. FitToBlocks pads such a picture up to the
// next multiple of 4 by repeating its edge pixels, or crops it down to the last one.
//
// Palettes: pictures that each carry their own palette (GIF frames, palettised PNG or BMP
// sequences) often number the same colours differently from one picture to the next, and every
// pixel whose number changes costs bits although the picture did not change. PaletteMatcher
// renumbers each picture onto the colours already in the palette the player holds: a pixel
// keeps the number it had when its colour is unchanged, other colours take an entry that holds
// them already, and only new colours enter the palette, in entries no pixel of the picture
// needs. Colours are compared as the file stores them (6 bits a component), so nothing changes
// in what the player shows.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vocabulary/palette.h"

namespace quarn {

enum class BlockFit { Pad, Crop };

// The stored size of a width x height picture under `fit`: 0 for a side that cropping leaves
// empty (below 4).
uint32_t FittedSide(uint32_t side, BlockFit fit);

// `pixels` (width x height, rows top first) fitted to blocks into `out`; the fitted size is
// FittedSide of each side.
void FitToBlocks(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, BlockFit fit,
                 std::vector<uint8_t>& out);

class PaletteMatcher {
 public:
  // Renumbers `pixels` with `palette` onto the palette of the picture before; `out` and
  // `outPalette` receive the picture to write. The first picture is taken as it is, and so is a
  // picture whose colours do not fit beside the ones its pixels keep.
  void Match(std::span<const uint8_t> pixels, const base::Palette& palette, std::vector<uint8_t>& out,
             base::Palette& outPalette);

 private:
  bool started_ = false;
  std::vector<uint8_t> previous_;  // the last picture written
  base::Palette palette_;          // ... and its palette (8-bit)
  std::array<uint32_t, 256> keys_{};  // its colours as stored: 6-bit red, green, blue
  std::vector<uint8_t> pairs_;  // per (number before, number now): occurs, then the new number
};

}  // namespace quarn
