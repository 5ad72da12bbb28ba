/*
 * Frame steps on 4-byte blue, green, red, alpha pixels. Deinterlace writes one field's rows,
 * optionally mixed with the row below, then fills the other rows from those written rows.
 * PointFilters builds a gamma table and a levels-then-brightness table up front, and Apply tests
 * the threshold between the two lookups. Median copies the frame, then rewrites its inner rows
 * through the row function MedianRowTable picks.
 */
#include "media/colour_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

// A kept row, mixed 3 : 1 with the row below it when blending.
void KeptRow(const WorkFrame& in, int y, bool blend, uint8_t* out) {
  const uint8_t* row = in.Row(y);
  // The last row has no row below, so it is copied even when blending; otherwise 200 over 100
  // gives (600 + 100) / 4 = 175.
  if (!blend || y + 1 >= in.height) {
    std::memcpy(out, row, in.Pitch());
    return;
  }
  const uint8_t* below = in.Row(y + 1);
  for (size_t i = 0; i < in.Pitch(); ++i) out[i] = static_cast<uint8_t>((3 * row[i] + below[i]) / 4);
}

void MedianRowScalar(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out, int width) {
  // Only inner pixels are computed: at = 4 x + c addresses colour byte c of pixel x, and
  // nth_element puts the fifth smallest of the nine, the median, at v[4].
  for (int x = 1; x + 1 < width; ++x) {
    for (int c = 0; c < 3; ++c) {
      const int at = 4 * x + c;
      std::array<uint8_t, 9> v = {above[at - 4], above[at], above[at + 4], row[at - 4], row[at],
                                  row[at + 4],   below[at - 4], below[at], below[at + 4]};
      std::nth_element(v.begin(), v.begin() + 4, v.end());
      out[at] = v[4];
    }
    out[4 * x + 3] = row[4 * x + 3];
  }
}

void FillMedian(MedianRows& rows, base::VectorLevel level) {
  switch (level) {
    case base::VectorLevel::Scalar:
      rows = {MedianRowScalar};
      break;
    case base::VectorLevel::Sse2:
      FillMedianRowsSse2(rows);
      break;
    case base::VectorLevel::Neon:
      break;
  }
}

}  // namespace

void Deinterlace(const WorkFrame& in, WorkFrame& out, bool secondField, bool blend) {
  out.Resize(in.width, in.height);
  const int kept = secondField ? 1 : 0;
  const size_t pitch = in.Pitch();
  // Kept rows go first because the rows between read them back from out, so with blend they
  // average the mixed rows, not the input.
  for (int y = kept; y < in.height; y += 2) KeptRow(in, y, blend, out.Row(y));
  for (int y = 1 - kept; y < in.height; y += 2) {
    const bool hasAbove = y > 0;
    const bool hasBelow = y + 1 < in.height;
    uint8_t* row = out.Row(y);
    if (hasAbove && hasBelow) {
      const uint8_t* above = out.Row(y - 1);
      const uint8_t* below = out.Row(y + 1);
      for (size_t i = 0; i < pitch; ++i) row[i] = static_cast<uint8_t>((above[i] + below[i]) / 2);
    } else {
      std::memcpy(row, out.Row(hasAbove ? y - 1 : y + 1), pitch);
    }
  }
}

PointFilters::PointFilters(float gamma, uint32_t threshold, uint32_t levels, int32_t brightness) {
  const bool gammaOn = std::isfinite(gamma) && gamma > 0 && std::fabs(gamma - 1.0f) > 0.0001f;
  const uint32_t b = std::min(levels, 128u);
  for (int c = 0; c < 256; ++c) {
    int g = c;
    // Rounded to nearest: gamma 2 takes 128 to floor(255 x 0.2520 + 0.5) = 64.
    if (gammaOn) g = static_cast<int>(std::min(255.0, std::floor(255.0 * std::pow(c / 255.0, double{gamma}) + 0.5)));
    gamma_[c] = static_cast<uint8_t>(g);
    int v = c;
    if (b != 0) {
      const int bi = static_cast<int>(b);
      if (v >= 255 - bi) {
        v = 255;
      } else if (v <= bi) {
        v = 0;
      } else {
        // Stretches the range between the cut-offs; levels 10 takes 100 to 90 x 255 / 235 = 97.
        // The cap of 128 on b means this division is only reached with a divisor of at least 1.
        v = (v - bi) * 255 / (255 - 2 * bi);
      }
    }
    // The 64-bit product keeps large brightness values from overflowing before the clamp; 150
    // takes 200 to 255.
    if (brightness != 100) v = static_cast<int>(std::clamp<int64_t>(int64_t{v} * brightness / 100, 0, 255));
    after_[c] = static_cast<uint8_t>(v);
  }
  threshold_ = threshold == 0 ? -1 : static_cast<int>(std::min(threshold, 255u));
  active_ = gammaOn || threshold != 0 || b != 0 || brightness != 100;
}

void PointFilters::Apply(WorkFrame& frame) const {
  uint8_t* p = frame.pixels.data();
  const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
  for (size_t i = 0; i < count; ++i, p += 4) {
    // The threshold looks at the gamma-corrected values, and after_ is indexed by them, so gamma
    // always comes first; p[3], alpha, is not touched.
    const uint8_t blue = gamma_[p[0]];
    const uint8_t green = gamma_[p[1]];
    const uint8_t red = gamma_[p[2]];
    if (blue <= threshold_ && green <= threshold_ && red <= threshold_) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    p[0] = after_[blue];
    p[1] = after_[green];
    p[2] = after_[red];
  }
}

void Median(const WorkFrame& in, WorkFrame& out) {
  out.Resize(in.width, in.height);
  // The copy supplies the border pixels and alpha that the row function leaves alone; frames under
  // 3 x 3 have no inner pixel.
  out.pixels = in.pixels;
  if (in.width < 3 || in.height < 3) return;
  const MedianRows& rows = MedianRowTable().Active();
  for (int y = 1; y + 1 < in.height; ++y) rows.row(in.Row(y - 1), in.Row(y), in.Row(y + 1), out.Row(y), in.width);
}

const base::VectorTable<MedianRows>& MedianRowTable() {
  static const base::VectorTable<MedianRows> table(FillMedian);
  return table;
}

}  // namespace media
