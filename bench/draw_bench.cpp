// Megapixels per second of the rectangle copies that put bitmaps on the screen and into other
// bitmaps (a 640 x 480 block, the source a quarter key pixels), and of long lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "player/draw.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

base::Surface Noise(uint32_t seed) {
  base::Surface surface(kWidth, kHeight);
  std::mt19937 random(seed);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) surface.Row(y)[x] = static_cast<uint8_t>(random() & 3);
  }
  return surface;
}

enum Kind { kPlain, kTransparent, kMasked, kMerged };

void BM_CopyRect(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const base::Surface source = Noise(1);
  const base::Surface extra = Noise(2);
  base::Surface target = Noise(3);
  const base::Rect whole{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    switch (kind) {
      case kPlain: player::CopyRect(target, 0, 0, source, whole); break;
      case kTransparent: player::CopyRectTransparent(target, 0, 0, source, whole, 0); break;
      case kMasked: player::CopyRectMasked(target, 0, 0, source, whole, extra, 0); break;
      case kMerged: player::CopyRectMerged(target, 0, 0, source, whole, extra, 0); break;
    }
    benchmark::DoNotOptimize(target.Row(0));
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                                                  benchmark::Counter::kIsRate);
  state.SetLabel(kind == kPlain ? "plain" : kind == kTransparent ? "transparent" : kind == kMasked ? "masked" : "merged");
}
BENCHMARK(BM_CopyRect)->DenseRange(kPlain, kMerged);

// Diagonals across the screen, half of each line outside it.
void BM_DrawLine(benchmark::State& state) {
  base::Surface target(kWidth, kHeight);
  int64_t pixels = 0;
  for (auto _ : state) {
    player::DrawLine(target, -kWidth / 2, 0, kWidth + kWidth / 2, kHeight - 1, 7);
    pixels += kWidth;
    benchmark::DoNotOptimize(target.Row(0));
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawLine);

}  // namespace

BENCHMARK_MAIN();
