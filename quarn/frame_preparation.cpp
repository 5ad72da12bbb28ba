#include "quarn/frame_preparation.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace quarn {

namespace {

constexpr uint32_t kNoEntry = 0xFFFF;

// A colour as the file stores it.
std::array<uint32_t, 256> StoredKeys(const base::Palette& palette) {
  const base::Palette rounded = palette.Rounded6();
  std::array<uint32_t, 256> keys{};
  for (size_t i = 0; i < keys.size(); ++i) {
    const base::Rgb c = rounded[i];
    keys[i] = uint32_t{c.red} << 12 | uint32_t{c.green} << 6 | c.blue;
  }
  return keys;
}

}  // namespace

uint32_t FittedSide(uint32_t side, BlockFit fit) { return fit == BlockFit::Pad ? (side + 3) / 4 * 4 : side / 4 * 4; }

void FitToBlocks(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, BlockFit fit,
                 std::vector<uint8_t>& out) {
  const uint32_t outWidth = FittedSide(width, fit);
  const uint32_t outHeight = FittedSide(height, fit);
  out.resize(size_t{outWidth} * outHeight);
  if (width == 0 || height == 0) return;
  const uint32_t copied = std::min(width, outWidth);
  for (uint32_t y = 0; y < outHeight; ++y) {
    const uint8_t* row = pixels.data() + size_t{std::min(y, height - 1)} * width;
    uint8_t* target = out.data() + size_t{y} * outWidth;
    std::memcpy(target, row, copied);
    std::fill(target + copied, target + outWidth, row[width - 1]);
  }
}

void PaletteMatcher::Match(std::span<const uint8_t> pixels, const base::Palette& palette, std::vector<uint8_t>& out,
                           base::Palette& outPalette) {
  const std::array<uint32_t, 256> source = StoredKeys(palette);
  auto takeAsItIs = [&] {
    out.assign(pixels.begin(), pixels.end());
    outPalette = palette;
    started_ = true;
    previous_ = out;
    palette_ = palette;
    keys_ = source;
  };
  if (!started_ || previous_.size() != pixels.size()) {
    takeAsItIs();
    return;
  }

  // A pixel's new number depends only on its number before and its number now, so the
  // pixels are read twice, once to note which pairs occur and once to look each pair's result
  // up; everything between works on the pairs and the 256 entries.
  pairs_.assign(size_t{256} * 256, 0);
  for (size_t p = 0; p < pixels.size(); ++p) pairs_[size_t{previous_[p]} << 8 | pixels[p]] = 1;
  // 1. Pixels whose colour is the one their number already shows keep their number.
  std::array<bool, 256> needed{};
  std::array<bool, 256> seen{};  // source numbers of the other pixels
  for (uint32_t before = 0; before < 256; ++before) {
    const uint8_t* now = &pairs_[size_t{before} << 8];
    for (uint32_t s = 0; s < 256; ++s) {
      if (now[s] == 0) continue;
      if (keys_[before] == source[s]) {
        needed[before] = true;
      } else {
        seen[s] = true;
      }
    }
  }
  // 2. The other pixels of colours the palette holds take the first entry holding them.
  std::unordered_map<uint32_t, uint32_t> held;
  for (uint32_t e = 0; e < 256; ++e) held.emplace(keys_[e], e);
  std::array<uint32_t, 256> entryOf;  // per source number: its entry, or kNoEntry for a new colour
  entryOf.fill(kNoEntry);
  for (uint32_t s = 0; s < 256; ++s) {
    if (!seen[s]) continue;
    const auto found = held.find(source[s]);
    if (found != held.end()) {
      entryOf[s] = found->second;
      needed[found->second] = true;
    }
  }
  // 3. New colours take entries no pixel needs, their source number's first when it is free.
  base::Palette next = palette_;
  std::array<uint32_t, 256> keys = keys_;
  std::unordered_map<uint32_t, uint32_t> added;
  uint32_t scan = 0;
  for (uint32_t s = 0; s < 256; ++s) {
    if (!seen[s] || entryOf[s] != kNoEntry) continue;
    if (const auto same = added.find(source[s]); same != added.end()) {
      entryOf[s] = same->second;
      continue;
    }
    uint32_t entry = s;
    if (needed[entry]) {
      while (scan < 256 && needed[scan]) ++scan;
      if (scan == 256) {  // more colours than free entries: number the picture afresh
        takeAsItIs();
        return;
      }
      entry = scan;
    }
    needed[entry] = true;
    next.Set(entry, palette[s]);
    keys[entry] = source[s];
    entryOf[s] = entry;
    added.emplace(source[s], entry);
  }
  for (uint32_t before = 0; before < 256; ++before) {
    uint8_t* now = &pairs_[size_t{before} << 8];
    for (uint32_t s = 0; s < 256; ++s) {
      now[s] = static_cast<uint8_t>(keys_[before] == source[s] ? before : entryOf[s]);
    }
  }
  out.resize(pixels.size());
  for (size_t p = 0; p < pixels.size(); ++p) out[p] = pairs_[size_t{previous_[p]} << 8 | pixels[p]];
  outPalette = next;
  previous_ = out;
  palette_ = next;
  keys_ = keys;
}

}  // namespace quarn
