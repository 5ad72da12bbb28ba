/*
 * Finds the cheapest command list that turns one palette into the next, using dynamic programming
 * from entry 255 down, then writes that list front to back. best[n] holds the cheapest encoding of
 * entries n to 255. Each cost is the number of bytes the command takes, and the commands are the
 * ones ApplyPaletteCommands reads.
 */
#include "quarn/palette_encoder.h"

#include <algorithm>
#include <cstdlib>

#include "quarn/palette.h"

namespace quarn {

namespace {

constexpr int kEntries = 256;
// The run limits are what the 7-bit count field of a keep and the 6-bit count field of a copy can
// hold.
constexpr int kMaxKeep = 128;
constexpr int kMaxCopy = 64;
constexpr int kKeepCost = 1;
constexpr int kCopyCost = 2;
constexpr int kNewCost = 3;

bool SameEntry(const base::Palette& a, int i, const base::Palette& b, int j) {
  return a[static_cast<size_t>(i)] == b[static_cast<size_t>(j)];
}

enum class Command : uint8_t { Keep, Copy, New };

struct Step {
  int cost = 0;
  Command command = Command::New;
  int count = 1;
  int source = 0;
};

}  // namespace

std::vector<uint8_t> EncodePaletteChunk(const base::Palette& previous, const base::Palette& next) {
  if (previous == next) return {};

  // match[s] while scanning n downwards: how many entries from n on equal the previous
  // palette's entries from s on.
  std::array<int, kEntries + 1> match{};
  // best[256] stays at cost 0 and ends every run; match[256] stays 0, so no run passes the end.
  std::array<Step, kEntries + 1> best{};
  for (int n = kEntries - 1; n >= 0; --n) {
    int longestCopy = 0;
    int copySource = 0;
    for (int s = 0; s < kEntries; ++s) {
      match[s] = SameEntry(next, n, previous, s) ? 1 + match[s + 1] : 0;
      // Strict > keeps the lowest source among equal runs. A run from s never exceeds 256 - s, so
      // the decoder never clips it.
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
        chunk.push_back(next[static_cast<size_t>(n)].red);
        chunk.push_back(next[static_cast<size_t>(n)].green);
        chunk.push_back(next[static_cast<size_t>(n)].blue);
        break;
    }
    n += step.count;
  }
  while (chunk.size() % 4 != 0) chunk.push_back(0);
  // The length counts 4-byte units including itself. At worst 256 new colours give 769 bytes,
  // padded to 772, so 193 fits in a byte.
  chunk[0] = static_cast<uint8_t>(chunk.size() / 4);
  return chunk;
}

}  // namespace quarn
