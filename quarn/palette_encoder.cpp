#include "quarn/palette_encoder.h"

#include <algorithm>
#include <cstdlib>

#include "quarn/palette.h"

namespace quarn {

namespace {

constexpr int kEntries = 256;
constexpr int kMaxKeep = 128;
constexpr int kMaxCopy = 64;
constexpr int kKeepCost = 1;
constexpr int kCopyCost = 2;
constexpr int kNewCost = 3;

bool SameEntry(const Palette6& a, int i, const Palette6& b, int j) {
  return a[3 * i] == b[3 * j] && a[3 * i + 1] == b[3 * j + 1] && a[3 * i + 2] == b[3 * j + 2];
}

enum class Command : uint8_t { Keep, Copy, New };

struct Step {
  int cost = 0;
  Command command = Command::New;
  int count = 1;
  int source = 0;
};

}  // namespace

uint8_t Round6(uint8_t v) {
  uint8_t best = 0;
  int bestError = 256;
  for (int c = 0; c < 64; ++c) {
    const int error = std::abs(int{Expand6(static_cast<uint8_t>(c))} - int{v});
    if (error < bestError) {
      bestError = error;
      best = static_cast<uint8_t>(c);
    }
  }
  return best;
}

Palette6 RoundPalette(std::span<const uint8_t, 768> palette8) {
  static const auto kTable = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) table[v] = Round6(static_cast<uint8_t>(v));
    return table;
  }();
  Palette6 out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = kTable[palette8[i]];
  return out;
}

std::array<uint8_t, 768> ExpandPalette(const Palette6& palette) {
  std::array<uint8_t, 768> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = Expand6(palette[i]);
  return out;
}

std::vector<uint8_t> EncodePaletteChunk(const Palette6& previous, const Palette6& next) {
  if (previous == next) return {};

  // match[s] while scanning n downwards: how many entries from n on equal the previous
  // palette's entries from s on.
  std::array<int, kEntries + 1> match{};
  std::array<Step, kEntries + 1> best{};
  for (int n = kEntries - 1; n >= 0; --n) {
    int longestCopy = 0;
    int copySource = 0;
    for (int s = 0; s < kEntries; ++s) {
      match[s] = SameEntry(next, n, previous, s) ? 1 + match[s + 1] : 0;
      if (match[s] > longestCopy) {
        longestCopy = match[s];
        copySource = s;
      }
    }
    Step step{kNewCost + best[n + 1].cost, Command::New, 1, 0};
    // Any shorter run of a keep or copy is also available, so try every length; on equal cost
    // the longest run wins.
    const int keepLength = std::min(match[n], kMaxKeep);
    for (int k = keepLength; k >= 1; --k) {
      if (kKeepCost + best[n + k].cost < step.cost) step = {kKeepCost + best[n + k].cost, Command::Keep, k, 0};
    }
    const int copyLength = std::min(longestCopy, kMaxCopy);
    for (int k = copyLength; k >= 1; --k) {
      if (kCopyCost + best[n + k].cost < step.cost) step = {kCopyCost + best[n + k].cost, Command::Copy, k, copySource};
    }
    best[n] = step;
  }
  std::vector<uint8_t> chunk{0};
  for (int n = 0; n < kEntries;) {
    const Step& step = best[n];
    switch (step.command) {
      case Command::Keep:
        chunk.push_back(static_cast<uint8_t>(0x80 | (step.count - 1)));
        break;
      case Command::Copy:
        chunk.push_back(static_cast<uint8_t>(0x40 | (step.count - 1)));
        chunk.push_back(static_cast<uint8_t>(step.source));
        break;
      case Command::New:
        chunk.push_back(next[3 * n]);
        chunk.push_back(next[3 * n + 1]);
        chunk.push_back(next[3 * n + 2]);
        break;
    }
    n += step.count;
  }
  while (chunk.size() % 4 != 0) chunk.push_back(0);
  chunk[0] = static_cast<uint8_t>(chunk.size() / 4);
  return chunk;
}

}  // namespace quarn
