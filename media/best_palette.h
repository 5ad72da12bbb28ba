#pragma once
// The steps of building a best palette, apart from where the colours come from: the box
// reduction of a colour histogram, an optional refinement of its colours, the placement of new
// colours into palette slots so the frame on screen changes least, and the nearest-colour map
// of an 8-bit source palette into an output range. GFileBestPalette (gfile_best_palette.cpp)
// feeds them frames of an analysis input.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "vocabulary/palette.h"

namespace media {

// Told the percentage done before each reduction step (`first` on the first); true stops the
// reduction with the boxes made so far.
using ReductionProgress = std::function<bool(int percent, bool first)>;

// At most `target` colours (at least one when any key is counted) for the non-zero counters of
// `histogram` (one per colour key), in box order. Boxes are split while fewer than `target`
// exist and a split still lowers the error. Empty when nothing is counted.
std::vector<base::Rgb> ReduceColours(std::span<const uint32_t> histogram, int target,
                                     const ReductionProgress& progress = {});

// A few k-means passes over the histogram starting at `colours` (moves each colour to the mean
// of the keys nearest to it); the count and order of the colours stay.
void RefineColours(std::span<const uint32_t> histogram, std::vector<base::Rgb>& colours, int passes = 10);

// Where new colours go: `slots` consecutive entries from `firstSlot`, compared against the
// palette's current colours there; `usage` counts each entry's pixels in the frame on screen.
struct Placement {
  uint32_t firstSlot = 0;
  uint32_t slots = 0;
};

// Places `colours` into the palette: each of two greedy matchings gives the slot with the
// costliest change (usage x distance) its nearest colour first; the one changing the frame on
// screen less is written. Slots given no colour keep theirs.
void PlaceColours(std::span<const base::Rgb> colours, std::span<uint8_t, 768> palette, Placement placement,
                  std::span<const uint32_t, 256> usage);

// The output entry of [first, first + count) nearest to each source palette entry.
std::array<uint8_t, 256> NearestColourMap(std::span<const uint8_t, 768> source, std::span<const uint8_t, 768> output,
                                          uint32_t first, uint32_t count);

// 100 x the Euclidean distance of two 8-bit colours, rounded.
uint32_t PlacementDistance(base::Rgb a, base::Rgb b);

}  // namespace media
