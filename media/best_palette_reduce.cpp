// The box reduction: the counted keys are one box, and the box whose best split lowers the
// perceptually weighted error most is split until the target number of boxes exists. A box's
// split is chosen among 512 threshold candidates; each part's error follows from the part's
// count, sums and sums of squares per channel, so trying all candidates costs a few passes
// over the box's keys instead of one pass per candidate.
#include <algorithm>
#include <cmath>

#include "media/best_palette.h"
#include "media/colour_keys.h"

namespace media {

namespace {

constexpr uint64_t kWeights[3] = {30, 58, 12};

uint32_t Channel(uint32_t key, int c) { return c == 0 ? KeyRed(key) : c == 1 ? KeyGreen(key) : KeyBlue(key); }

// What a set of keys adds up to.
struct Sums {
  uint64_t count = 0;
  uint64_t sum[3] = {};
  uint64_t squares[3] = {};
  uint32_t keys = 0;

  void Add(uint32_t key, uint64_t n) {
    count += n;
    for (int c = 0; c < 3; ++c) {
      const uint64_t v = Channel(key, c);
      sum[c] += n * v;
      squares[c] += n * v * v;
    }
    ++keys;
  }
  void Add(const Sums& o) {
    count += o.count;
    for (int c = 0; c < 3; ++c) {
      sum[c] += o.sum[c];
      squares[c] += o.squares[c];
    }
    keys += o.keys;
  }
  Sums Minus(const Sums& o) const {
    Sums r = *this;
    r.count -= o.count;
    for (int c = 0; c < 3; ++c) {
      r.sum[c] -= o.sum[c];
      r.squares[c] -= o.squares[c];
    }
    r.keys -= o.keys;
    return r;
  }
};

// The mean colour: 4 x sum / count per channel, truncated; a single key keeps its own colour.
base::Rgb MeanOf(const Sums& s) {
  uint8_t v[3];
  for (int c = 0; c < 3; ++c) {
    const uint64_t mean6x4 = s.count == 0 ? 0 : 4 * s.sum[c] / s.count;
    v[c] = s.keys == 1 ? base::Expand6(static_cast<uint8_t>(s.sum[c] / s.count)) : static_cast<uint8_t>(mean6x4);
  }
  return {v[0], v[1], v[2]};
}

// Sum of count x weight x (c6 - mean6)^2, the mean taken at 6 bits. Unsigned wrap-around of the
// intermediate terms cancels out: the true value is never negative.
uint64_t ErrorOf(const Sums& s, base::Rgb mean) {
  const uint64_t m[3] = {uint64_t{mean.red} >> 2, uint64_t{mean.green} >> 2, uint64_t{mean.blue} >> 2};
  uint64_t error = 0;
  for (int c = 0; c < 3; ++c) {
    error += kWeights[c] * (s.squares[c] - 2 * m[c] * s.sum[c] + m[c] * m[c] * s.count);
  }
  return error;
}

struct Box {
  uint32_t begin = 0;
  uint32_t end = 0;
  base::Rgb mean;
  uint64_t error = 0;
  // The best split.
  bool splittable = false;
  uint32_t candidate = 0;  // 0-511; the two-key split uses none
  base::Rgb means[2];
  uint64_t errors[2] = {};
  uint32_t firstKeys = 0;

  int64_t Gain() const {
    return splittable ? static_cast<int64_t>(error) - static_cast<int64_t>(errors[0] + errors[1]) : 0;
  }
};

// Whether `key` belongs to the second part of candidate i: its red exceeds the red threshold
// (63 when bit 6 is set, else i mod 64), or green (bit 7), or blue (bit 8).
bool InSecondPart(uint32_t key, uint32_t candidate) {
  const uint32_t t = candidate % 64;
  for (int c = 0; c < 3; ++c) {
    const uint32_t threshold = (candidate >> (6 + c)) & 1 ? 63 : t;
    if (Channel(key, c) > threshold) return true;
  }
  return false;
}

class Reducer {
 public:
  Reducer(std::span<const uint32_t> histogram, std::vector<uint32_t> keys)
      : histogram_(histogram), keys_(std::move(keys)), scratch_(keys_.size()) {}

  Box Whole() {
    Box box;
    box.end = static_cast<uint32_t>(keys_.size());
    const Sums s = SumsOf(box.begin, box.end);
    box.mean = MeanOf(s);
    box.error = ErrorOf(s, box.mean);
    FindSplit(box);
    return box;
  }

  // Splits `box` by its best split: it keeps the first part, the second part is returned.
  Box Split(Box& box) {
    if (box.end - box.begin > 2) Partition(box);
    Box second;
    second.begin = box.begin + box.firstKeys;
    second.end = box.end;
    second.mean = box.means[1];
    second.error = box.errors[1];
    box.end = second.begin;
    box.mean = box.means[0];
    box.error = box.errors[0];
    FindSplit(box);
    FindSplit(second);
    return second;
  }

 private:
  Sums SumsOf(uint32_t begin, uint32_t end) const {
    Sums s;
    for (uint32_t k = begin; k < end; ++k) s.Add(keys_[k], histogram_[keys_[k]]);
    return s;
  }

  void FindSplit(Box& box) const {
    const uint32_t n = box.end - box.begin;
    box.splittable = false;
    if (n < 2) return;
    if (n == 2) {
      // The two keys themselves.
      box.splittable = true;
      for (int p = 0; p < 2; ++p) {
        const uint32_t key = keys_[box.begin + static_cast<uint32_t>(p)];
        box.means[p] = {base::Expand6(static_cast<uint8_t>(KeyRed(key))),
                        base::Expand6(static_cast<uint8_t>(KeyGreen(key))),
                        base::Expand6(static_cast<uint8_t>(KeyBlue(key)))};
        box.errors[p] = 0;
      }
      box.firstKeys = 1;
      return;
    }
    // For each choice of the channels held at 63 (bits 6-8 of the candidate), a key falls in
    // the second part exactly when its largest free channel exceeds the shared threshold t: so
    // the keys are bucketed by that value and the second part of t is the buckets above t.
    const Sums total = SumsOf(box.begin, box.end);
    uint64_t bestError = 0;
    bool found = false;
    for (uint32_t held = 0; held < 7; ++held) {
      Sums buckets[64];
      for (uint32_t k = box.begin; k < box.end; ++k) {
        const uint32_t key = keys_[k];
        uint32_t top = 0;
        for (int c = 0; c < 3; ++c) {
          if (!((held >> c) & 1)) top = std::max(top, Channel(key, c));
        }
        buckets[top].Add(key, histogram_[key]);
      }
      Sums second;
      Sums seconds[64];  // seconds[t]: keys whose value exceeds t
      for (int t = 63; t >= 0; --t) {
        seconds[t] = second;
        second.Add(buckets[t]);
      }
      for (uint32_t t = 0; t < 64; ++t) {
        const Sums& b = seconds[t];
        if (b.count == 0 || b.count == total.count) continue;
        const Sums a = total.Minus(b);
        const base::Rgb meanA = MeanOf(a);
        const base::Rgb meanB = MeanOf(b);
        const uint64_t errorA = ErrorOf(a, meanA);
        const uint64_t errorB = ErrorOf(b, meanB);
        const uint64_t error = errorA + errorB;
        if (!found || error < bestError) {
          found = true;
          bestError = error;
          box.candidate = held * 64 + t;
          box.means[0] = meanA;
          box.means[1] = meanB;
          box.errors[0] = errorA;
          box.errors[1] = errorB;
          box.firstKeys = a.keys;
        }
      }
    }
    box.splittable = found;
  }

  // The box's keys reordered so the first part comes first, each part keeping the keys' order.
  void Partition(const Box& box) {
    uint32_t a = box.begin;
    uint32_t b = 0;
    for (uint32_t k = box.begin; k < box.end; ++k) {
      const uint32_t key = keys_[k];
      if (InSecondPart(key, box.candidate)) {
        scratch_[b++] = key;
      } else {
        keys_[a++] = key;
      }
    }
    std::copy_n(scratch_.begin(), b, keys_.begin() + a);
  }

  std::span<const uint32_t> histogram_;
  std::vector<uint32_t> keys_;
  std::vector<uint32_t> scratch_;
};

}  // namespace

std::vector<base::Rgb> ReduceColours(std::span<const uint32_t> histogram, int target,
                                     const ReductionProgress& progress) {
  std::vector<uint32_t> keys;
  for (uint32_t k = 0; k < histogram.size(); ++k) {
    if (histogram[k] != 0) keys.push_back(k);
  }
  if (keys.empty()) return {};
  Reducer reducer(histogram, std::move(keys));
  std::vector<Box> boxes;
  boxes.reserve(static_cast<size_t>(std::max(target, 256)));
  boxes.push_back(reducer.Whole());
  for (int steps = 0; static_cast<int>(boxes.size()) < target; ++steps) {
    if (progress && progress(static_cast<int>(100LL * steps / target + 1), steps == 0)) break;
    size_t best = 0;
    int64_t bestGain = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      const int64_t gain = boxes[b].Gain();
      if (gain > bestGain) {
        bestGain = gain;
        best = b;
      }
    }
    if (bestGain <= 0) break;
    Box second = reducer.Split(boxes[best]);
    boxes.push_back(second);
  }
  std::vector<base::Rgb> colours;
  colours.reserve(boxes.size());
  for (const Box& b : boxes) colours.push_back(b.mean);
  return colours;
}

void RefineColours(std::span<const uint32_t> histogram, std::vector<base::Rgb>& colours, int passes) {
  if (colours.empty()) return;
  struct Entry {
    int v[3];
    uint32_t count;
  };
  std::vector<Entry> entries;
  for (uint32_t k = 0; k < histogram.size(); ++k) {
    if (histogram[k] == 0) continue;
    // The middle of the 8-bit values the key stands for, in quarter steps (x 4 + 6 = 16c + 6).
    entries.push_back({{static_cast<int>(KeyRed(k) * 16 + 6), static_cast<int>(KeyGreen(k) * 16 + 6),
                        static_cast<int>(KeyBlue(k) * 16 + 6)},
                       histogram[k]});
  }
  const size_t n = colours.size();
  std::vector<int> centres(3 * n);
  std::vector<double> sums(4 * n);
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t j = 0; j < n; ++j) {
      centres[3 * j] = colours[j].red * 4;
      centres[3 * j + 1] = colours[j].green * 4;
      centres[3 * j + 2] = colours[j].blue * 4;
    }
    std::fill(sums.begin(), sums.end(), 0.0);
    for (const Entry& e : entries) {
      int64_t best = INT64_MAX;
      size_t chosen = 0;
      for (size_t j = 0; j < n; ++j) {
        const int64_t dr = e.v[0] - centres[3 * j];
        const int64_t dg = e.v[1] - centres[3 * j + 1];
        const int64_t db = e.v[2] - centres[3 * j + 2];
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < best) {
          best = d;
          chosen = j;
        }
      }
      const double w = e.count;
      sums[4 * chosen] += w;
      for (int c = 0; c < 3; ++c) sums[4 * chosen + 1 + static_cast<size_t>(c)] += w * e.v[c];
    }
    for (size_t j = 0; j < n; ++j) {
      if (sums[4 * j] == 0) continue;  // a colour no key chose stays where it is
      uint8_t v[3];
      for (int c = 0; c < 3; ++c) {
        const double mean = sums[4 * j + 1 + static_cast<size_t>(c)] / sums[4 * j] / 4.0;
        v[c] = static_cast<uint8_t>(std::clamp(std::lround(mean), 0L, 255L));
      }
      colours[j] = {v[0], v[1], v[2]};
    }
  }
}

}  // namespace media
