// The blitter presenting a whole 640x480 screen buffer in each mode, in source megapixels per
// second, vector routines on and off; and the time the smoothing tables take to build.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "blit/blitter.h"
#include "vocabulary/vector_code.h"

namespace {

// Sizes of the screen buffer being presented; the target surface grows with the blitter's scale.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Indexed by the first benchmark argument (0 to 7); the last four are the first four with the two
// top bits set.
constexpr uint32_t kModeFlags[] = {0, 0x2, 0x8, 0x4, 0xC0000000u, 0xC0000002u, 0xC0000008u, 0xC0000004u};

// Same seed, same bytes on every run: the low 8 bits of each Mersenne Twister output.
std::vector<uint8_t> Random(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

void Present(benchmark::State& state) {
  auto blitter = blit::Blitter::Create(kModeFlags[state.range(0)]);
  const bool vector = state.range(1) != 0;
  blitter->SetPalette(Random(768, 1), 0);
  const std::vector<uint8_t> screen = Random(static_cast<size_t>(kWidth) * kHeight, 2);
  const int scale = blitter->Scale();
  // A source row becomes `scale` target rows of kWidth * scale pixels; at scale 2 and 4 bytes per
  // pixel the pitch is 5120 and the surface 5120 * 960 bytes.
  const ptrdiff_t pitch = static_cast<ptrdiff_t>(kWidth) * scale * blitter->BytesPerPixel();
  std::vector<uint8_t> surface(static_cast<size_t>(pitch) * kHeight * scale);
  // The switch is process-wide, so it is set before timing and restored to the default on after
  // the loop.
  base::AllowVectorCode(vector);
  for (auto _ : state) {
    blitter->Blit(surface.data(), pitch, 0, 0, screen.data(), kWidth, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  base::AllowVectorCode(true);
  // Iteration-invariant rate: 0.3072 megapixels per presentation, times iterations, over time.
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
  base::AllowVectorCode(false);
  state.SetLabel(blitter->Name() + (vector ? " vector" : " scalar"));
  base::AllowVectorCode(true);
}

// A new palette each time, so that every call rebuilds the table.
void SmoothingTable(benchmark::State& state) {
  const bool sixteen = state.range(0) != 0;
  const bool greys = state.range(1) != 0;
  auto blitter = blit::Blitter::Create(sixteen ? 0xC0000004u : 0x4u);
  std::vector<uint8_t> palette = Random(768, 3);
  if (greys) {
    // Entry e gets e in all three components, a grey ramp.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i / 3);
  }
  uint8_t change = 0;
  for (auto _ : state) {
    // Each call differs from the previous in the last byte; 256 values wrap, yet neighbours never
    // repeat.
    palette[767] = ++change;
    blitter->SetPalette(palette, 0);
    benchmark::DoNotOptimize(blitter->PaletteVersion());
  }
  state.SetLabel(std::string(sixteen ? "16-bit" : "8-bit") + (greys ? " grey ramp" : " random palette"));
}

}  // namespace

// Eight modes times vector off and on: 16 runs.
BENCHMARK(Present)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(SmoothingTable)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
