// Presenting the screen buffer to an SDL window (on SDL's dummy video driver, so the figures are
// the conversion and the texture upload, not a graphics card): a whole 640 x 480 buffer and a
// small rectangle, through the palette directly, on the accelerated path (16-bit 1x) and
// smoothed (16-bit 2x). Megapixels per second of buffer presented.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/sdl_display.h"

namespace {

void Present(benchmark::State& state, bool accelerated, bool smooth, int side) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::WindowOptions options;
  options.scale = smooth ? 2 : 1;
  options.smooth = smooth;
  platform::SdlDisplay display(nullptr, options);
  platform::DisplayConfig config;
  config.width = 640;
  config.height = 480;
  config.accelerated = accelerated;
  if (!display.Usable() || !display.Open(config)) {
    state.SkipWithError("SDL's dummy video driver is missing");
    return;
  }
  std::vector<platform::Rgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i)};
  display.SetPalette(0, palette);
  std::vector<uint8_t> pixels(640 * 480);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 640);
  const platform::Surface buffer = platform::Surface::Over(std::span<const uint8_t>(pixels), 640, 480, 640);
  const platform::Rect rect = side == 0 ? platform::Rect{0, 0, 640, 480} : platform::Rect{100, 100, side, side};
  for (auto _ : state) {
    benchmark::DoNotOptimize(display.Present(buffer, rect));
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(rect.Area()) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}

void PaletteWhole(benchmark::State& state) { Present(state, false, false, 0); }
void AcceleratedWhole(benchmark::State& state) { Present(state, true, false, 0); }
void SmoothedWhole(benchmark::State& state) { Present(state, false, true, 0); }
void PaletteRect64(benchmark::State& state) { Present(state, false, false, 64); }
void AcceleratedRect64(benchmark::State& state) { Present(state, true, false, 64); }
void SmoothedRect64(benchmark::State& state) { Present(state, false, true, 64); }

BENCHMARK(PaletteWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(AcceleratedWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmoothedWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaletteRect64)->Unit(benchmark::kMicrosecond);
BENCHMARK(AcceleratedRect64)->Unit(benchmark::kMicrosecond);
BENCHMARK(SmoothedRect64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
