// Placing new colours into palette slots, and mapping an 8-bit source palette into an output
// range. The placement keeps the frame on screen steady: a slot many of its pixels use gets the
// new colour nearest to its old one before anything else is placed.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media/best_palette.h"

namespace media {

namespace {

base::Rgb At(std::span<const uint8_t, 768> palette, uint32_t entry) {
  return {palette[3 * entry], palette[3 * entry + 1], palette[3 * entry + 2]};
}

// How good giving a slot a colour is: smaller cost, then larger usage, then smaller distance,
// then the colour's number closer to the slot's index.
struct PairRank {
  uint64_t cost;
  uint32_t usage;
  uint32_t distance;
  uint32_t gap;

  bool BetterThan(const PairRank& o) const {
    if (cost != o.cost) return cost < o.cost;
    if (usage != o.usage) return usage > o.usage;
    if (distance != o.distance) return distance < o.distance;
    return gap < o.gap;
  }
};

class Matcher {
 public:
  Matcher(std::span<const base::Rgb> colours, std::span<const uint8_t, 768> palette, Placement placement,
          std::span<const uint32_t, 256> usage)
      : colours_(colours.size()), slots_(placement.slots), placement_(placement), usage_(usage) {
    // The colour-by-slot distance table is filled once and then serves both matchings and
    // TotalChange. It is stored row by row per colour, so entry (j, k) sits at j × slots_ + k.
    distance_.resize(colours_ * slots_);
    for (size_t j = 0; j < colours_; ++j) {
      for (size_t k = 0; k < slots_; ++k) {
        distance_[j * slots_ + k] = PlacementDistance(colours[j], At(palette, Slot(k)));
      }
    }
  }

  // slotColour[k]: the colour given to slot k, or -1. `bySlot` picks the second matching.
  std::vector<int> Match(bool bySlot) const {
    std::vector<int> slotColour(slots_, -1);
    std::vector<bool> colourUsed(colours_, false);
    // For each free item of the outer kind, its best free partner (the first best found).
    const size_t outer = bySlot ? slots_ : colours_;
    const size_t inner = bySlot ? colours_ : slots_;
    auto rank = [&](size_t o, size_t i) { return bySlot ? Rank(i, o) : Rank(o, i); };
    auto innerFree = [&](size_t i) { return bySlot ? !colourUsed[i] : slotColour[i] < 0; };
    auto bestFor = [&](size_t o) {
      // A value of `inner` means no free partner has been found yet. It is also what comes back
      // when every inner item is taken.
      size_t best = inner;
      for (size_t i = 0; i < inner; ++i) {
        if (innerFree(i) && (best == inner || rank(o, i).BetterThan(rank(o, best)))) best = i;
      }
      return best;
    };
    std::vector<size_t> partner(outer);
    std::vector<bool> outerFree(outer, true);
    for (size_t o = 0; o < outer; ++o) partner[o] = bestFor(o);
    // Each step fixes the pair that ranks best among all free outer items' best partners. PairRank
    // puts smaller usage × distance first, so zero-cost pairs are fixed before others. Among
    // those, a used slot matched exactly beats an unused slot.
    const size_t pairs = std::min(colours_, slots_);
    for (size_t step = 0; step < pairs; ++step) {
      size_t chosen = outer;
      for (size_t o = 0; o < outer; ++o) {
        if (!outerFree[o]) continue;
        if (chosen == outer || rank(o, partner[o]).BetterThan(rank(chosen, partner[chosen]))) chosen = o;
      }
      const size_t taken = partner[chosen];
      outerFree[chosen] = false;
      const size_t j = bySlot ? taken : chosen;
      const size_t k = bySlot ? chosen : taken;
      slotColour[k] = static_cast<int>(j);
      colourUsed[j] = true;
      // Only those whose best partner was just taken need a new one.
      if (step + 1 < pairs) {
        for (size_t o = 0; o < outer; ++o) {
          // Taking one inner item changes the best free partner only for outer items that had
          // picked it. Every other cached partner stays valid.
          if (outerFree[o] && partner[o] == taken) partner[o] = bestFor(o);
        }
      }
    }
    return slotColour;
  }

  // Slots left without a colour add nothing. For example, a slot used by 10 pixels that gets a
  // colour at distance 500 adds 5000.
  uint64_t TotalChange(const std::vector<int>& slotColour) const {
    uint64_t total = 0;
    for (size_t k = 0; k < slots_; ++k) {
      if (slotColour[k] >= 0) total += uint64_t{Distance(static_cast<size_t>(slotColour[k]), k)} * Usage(k);
    }
    return total;
  }

 private:
  uint32_t Slot(size_t k) const { return placement_.firstSlot + static_cast<uint32_t>(k); }
  uint32_t Usage(size_t k) const { return usage_[Slot(k)]; }
  uint32_t Distance(size_t j, size_t k) const { return distance_[j * slots_ + k]; }
  PairRank Rank(size_t j, size_t k) const {
    const uint32_t usage = Usage(k);
    const uint32_t distance = Distance(j, k);
    // The gap is measured between the colour's position in `colours` and the slot's palette entry
    // number, not its offset from firstSlot. Colour 5 against entry 12 gives a gap of 7.
    const auto gap = static_cast<uint32_t>(std::abs(static_cast<int64_t>(j) - static_cast<int64_t>(Slot(k))));
    return {uint64_t{usage} * distance, usage, distance, gap};
  }

  size_t colours_;
  size_t slots_;
  Placement placement_;
  std::span<const uint32_t, 256> usage_;
  std::vector<uint32_t> distance_;
};

}  // namespace

uint32_t PlacementDistance(base::Rgb a, base::Rgb b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  // Scaling by 10000 before the square root keeps two decimals. Colours (0,0,0) and (3,4,0) give
  // sqrt(250000), which is 500.
  return static_cast<uint32_t>(std::lround(std::sqrt(10000.0 * (dr * dr + dg * dg + db * db))));
}

void PlaceColours(std::span<const base::Rgb> colours, std::span<uint8_t, 768> palette, Placement placement,
                  std::span<const uint32_t, 256> usage) {
  // This limits the placement so firstSlot + slots never passes 256. With firstSlot 250 and 20
  // slots, 6 remain. A firstSlot of 256 or more leaves none, and nothing is changed.
  placement.slots = std::min(placement.slots, 256 - std::min(placement.firstSlot, 256u));
  if (colours.empty() || placement.slots == 0) return;
  const Matcher matcher(colours, palette, placement, usage);
  const std::vector<int> byColour = matcher.Match(false);
  const std::vector<int> bySlot = matcher.Match(true);
  // On equal totals the slot-led matching is written.
  const std::vector<int>& chosen = matcher.TotalChange(byColour) < matcher.TotalChange(bySlot) ? byColour : bySlot;
  for (size_t k = 0; k < chosen.size(); ++k) {
    if (chosen[k] < 0) continue;
    const base::Rgb c = colours[static_cast<size_t>(chosen[k])];
    const size_t e = placement.firstSlot + k;
    palette[3 * e] = c.red;
    palette[3 * e + 1] = c.green;
    palette[3 * e + 2] = c.blue;
  }
}

std::array<uint8_t, 256> NearestColourMap(std::span<const uint8_t, 768> source, std::span<const uint8_t, 768> output,
                                          uint32_t first, uint32_t count) {
  std::array<uint8_t, 256> map{};
  first = std::min(first, 255u);
  // The range is forced to hold at least one entry and to end by 255. With first 250, a count of 0
  // becomes 1 and a count of 10 becomes 6.
  count = std::clamp(count, 1u, 256 - first);
  for (uint32_t j = 0; j < 256; ++j) {
    const base::Rgb s = At(source, j);
    // The search begins at the source index itself when that index lies in the range, so an
    // unchanged entry maps to itself at once. It then wraps around the range.
    const uint32_t start = j >= first && j < first + count ? j : first;
    uint64_t bestScore = UINT64_MAX;
    uint32_t best = start;
    for (uint32_t n = 0; n < count; ++n) {
      const uint32_t e = first + (start - first + n) % count;
      const base::Rgb o = At(output, e);
      const int dr = s.red - o.red;
      const int dg = s.green - o.green;
      const int db = s.blue - o.blue;
      // The squared distance is multiplied by 256 while the index gap is at most 255. So the gap
      // only chooses among entries at equal colour distance, preferring the one numbered closest
      // to j.
      const uint64_t score = 256 * static_cast<uint64_t>(dr * dr + dg * dg + db * db) +
                             static_cast<uint64_t>(std::abs(static_cast<int>(j) - static_cast<int>(e)));
      if (score < bestScore) {
        bestScore = score;
        best = e;
        // A score of 0 is possible only for entry j itself with an identical colour, and no later
        // entry can beat it.
        if (score == 0) break;
      }
    }
    map[j] = static_cast<uint8_t>(best);
  }
  return map;
}

}  // namespace media
