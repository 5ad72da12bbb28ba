// Building the palette of a 1024x768 true-colour picture and mapping it to 8 bits, in process
// (no picture files written): the written box method and the high palette quality. The side by
// side comparison with other quantisers, with PSNR, is bench/palette_compare.sh.
#include <benchmark/benchmark.h>
#include <moxutil.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/gfile.h"

namespace {

// A smooth photo-like picture: overlapping soft gradients and blobs, as a 24-bit TGA.
const std::string& Picture() {
  static const std::string path = [] {
    const int w = 1024;
    const int h = 768;
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w & 255, w >> 8, h & 255, h >> 8, 24, 0x20};
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double u = x / double(w);
        const double v = y / double(h);
        const double blob = std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.6) * (v - 0.6)) * 12);
        const double wave = 0.5 + 0.5 * std::sin(u * 9 + std::cos(v * 7) * 2);
        const auto c = [](double t) { return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255)); };
        b.push_back(c(0.2 + 0.6 * v * wave));                 // blue
        b.push_back(c(0.15 + 0.5 * wave * (1 - v) + 0.3 * blob));  // green
        b.push_back(c(0.1 + 0.8 * blob + 0.2 * u));            // red
      }
    }
    const std::string p = (std::filesystem::temp_directory_path() / "palette_bench.tga").string();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }();
  return path;
}

void BuildAndMap(benchmark::State& state, media::PaletteQuality quality) {
  media::GFileRequest request;
  request.name = Picture();
  request.flags = 1;
  request.systemColours = 2;  // all 256 entries
  request.paletteQuality = quality;
  for (auto _ : state) {
    std::string reason;
    media::GFilePtr input(media::OpenGFile(request, reason));
    if (!input || !GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0)) {
      state.SkipWithError("cannot convert the picture");
      return;
    }
    benchmark::DoNotOptimize(input->output[0]);
  }
  state.counters["Mpx/s"] = benchmark::Counter(1024.0 * 768.0 * static_cast<double>(state.iterations()) / 1e6,
                                               benchmark::Counter::kIsRate);
}

void BM_WrittenPalette(benchmark::State& state) { BuildAndMap(state, media::PaletteQuality::Written); }
void BM_HighQualityPalette(benchmark::State& state) { BuildAndMap(state, media::PaletteQuality::High); }

BENCHMARK(BM_WrittenPalette)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighQualityPalette)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
