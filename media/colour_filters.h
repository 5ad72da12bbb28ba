#pragma once
// The steps of the processing chain after scaling: deinterlacing, the point filters (gamma,
// threshold, levels, brightness) and the 3 x 3 median. Deinterlacing works on all four
// channels like scaling; the colour filters change blue, green and red and keep alpha.

#include <array>
#include <cstdint>

#include "media/work_frame.h"
#include "vocabulary/vector_code.h"

namespace media {

// Keeps the rows of one field (the first: rows 0, 2, 4 ...; the second: rows 1, 3, 5 ...) and
// makes every row between two kept rows their average, channel by channel (rounded down); a
// row with a kept row on one side only repeats it. With `blend` each kept row is first mixed
// 3 : 1 with the row below it (rounded down), and the rows between are averages of the mixed
// rows. `out` takes the size of `in`.
void Deinterlace(const WorkFrame& in, WorkFrame& out, bool secondField, bool blend);

// Gamma, threshold, levels and brightness in that order, as per-channel tables.
class PointFilters {
 public:
  // Neutral values switch a filter off: a gamma within 0.0001 of 1 (and a gamma that is not a
  // positive finite number, which is treated as 1), threshold 0, levels 0, brightness 100.
  PointFilters(float gamma, uint32_t threshold, uint32_t levels, int32_t brightness);

  bool Active() const { return active_; }
  void Apply(WorkFrame& frame) const;

  // The value of channel c through the filters alone (without threshold).
  uint8_t Gamma(uint8_t c) const { return gamma_[c]; }
  uint8_t LevelsAndBrightness(uint8_t c) const { return after_[c]; }

 private:
  std::array<uint8_t, 256> gamma_{};
  std::array<uint8_t, 256> after_{};  // levels, then brightness
  int threshold_ = -1;                // pixels whose channels are all at most this become black
  bool active_ = false;
};

// The median of each colour channel over the 3 x 3 neighbourhood; the first and last rows and
// columns are copied, alpha is copied.
void Median(const WorkFrame& in, WorkFrame& out);

struct MedianRows {
  // Pixels 1 to width - 2 of one row from the row itself and its neighbours above and below;
  // pixels 0 and width - 1 of `out` are left alone.
  void (*row)(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, int width);
};

const base::VectorTable<MedianRows>& MedianRowTable();
void FillMedianRowsSse2(MedianRows& rows);

}  // namespace media
