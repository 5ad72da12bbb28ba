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

  // 1. Pixels whose colour is the one their number already shows keep their number.
  out.assign(pixels.size(), 0);
  std::vector<bool> open(pixels.size(), false);
  std::array<bool, 256> needed{};
  for (size_t p = 0; p < pixels.size(); ++p) {
    const uint8_t before = previous_[p];
    if (keys_[before] == source[pixels[p]]) {
      out[p] = before;
      needed[before] = true;
    } else {
      open[p] = true;
    }
  }
  // 2. The other pixels of colours the palette holds take the first entry holding them.
  std::unordered_map<uint32_t, uint32_t> held;
  for (uint32_t e = 0; e < 256; ++e) held.emplace(keys_[e], e);
  std::array<uint32_t, 256> entryOf;  // per source number: its entry, or kNoEntry for a new colour
  entryOf.fill(kNoEntry);
  std::array<bool, 256> seen{};
  for (size_t p = 0; p < pixels.size(); ++p) {
    if (!open[p] || seen[pixels[p]]) continue;
    seen[pixels[p]] = true;
    const auto found = held.find(source[pixels[p]]);
    if (found != held.end()) {
      entryOf[pixels[p]] = found->second;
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
  for (size_t p = 0; p < pixels.size(); ++p) {
    if (open[p]) out[p] = static_cast<uint8_t>(entryOf[pixels[p]]);
  }
  outPalette = next;
  previous_ = out;
  palette_ = next;
  keys_ = keys;
}

}  // namespace quarn
