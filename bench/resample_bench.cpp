// The frame input's resampling through the processing chain, in megapixels of the destination
// per second: a photograph-like 32-bit picture shrunk by 1.5 and by 3 and enlarged by 3, with
// each of the three kernels. `--export DIR` writes the two source pictures as DIR/large.ppm and
// DIR/small.ppm, so that bench/resample_vs_imagemagick.sh can time ImageMagick on the same ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "media/frame_processing.h"

namespace {

// Smooth gradients, soft shapes and a little grain, as in a photograph.
media::Picture Photo(int w, int h) {
  // Each pixel takes four bytes. WritePpm reads byte 2 as red, byte 1 as green and byte 0 as blue;
  // byte 3 is set to 0 and is never read in this file.
  media::Picture p;
  p.trueColour = true;
  p.colourWidth = w;
  p.colourHeight = h;
  p.colour.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // The fixed seed makes the grain, and so the whole picture, the same on every run.
  std::mt19937 random(3);
  uint8_t* out = p.colour.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, out += 4) {
      const double u = static_cast<double>(x) / w;
      const double v = static_cast<double>(y) / h;
      // The rings are a sine of 18 times the distance from (0.4, 0.6), scaled to 0..1.
      const double ring = 0.5 + 0.5 * std::sin(18 * std::hypot(u - 0.4, v - 0.6));
      const int grain = static_cast<int>(random() % 13) - 6;
      const auto channel = [&](double value) {
        // The value is scaled to 0..255, the grain of -6..6 is added, and the result is clamped.
        // For example, 0.5 gives 127, and grain -6 makes it 121.
        return static_cast<uint8_t>(std::clamp(static_cast<int>(value * 255) + grain, 0, 255));
      };
      out[0] = channel(0.2 + 0.6 * v * ring);
      out[1] = channel(0.3 + 0.5 * u);
      out[2] = channel(0.9 * ring * (1 - u));
      out[3] = 0;
    }
  }
  return p;
}

const media::Picture& Large() {
  // A function-local static builds the picture once, on first use. The benchmark lambdas call it
  // before Resample's timing loop starts, so generation is never timed, and the export writes the
  // same pixels.
  static const media::Picture picture = Photo(1920, 1080);
  return picture;
}
const media::Picture& Small() {
  static const media::Picture picture = Photo(640, 360);
  return picture;
}

void Resample(benchmark::State& state, const media::Picture& source, int w, int h, media::ResamplingKernel kernel) {
  media::ProcessingSettings settings;
  settings.scaledWidth = w;
  settings.scaledHeight = h;
  settings.kernel = kernel;
  media::FrameProcessor processor;
  for (auto _ : state) benchmark::DoNotOptimize(processor.Run(source, settings));
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(w) * h * static_cast<double>(state.iterations()) / 1e6,
                                               benchmark::Counter::kIsRate);
}

// The names are built at run time, so the benchmarks are registered by call. kernel is copied into
// each lambda because the kernels array is local and ends when Register returns.
void Register() {
  const struct {
    const char* name;
    media::ResamplingKernel kernel;
  } kernels[] = {{"cubic", media::ResamplingKernel::Cubic},
                 {"triangle", media::ResamplingKernel::Triangle},
                 {"box", media::ResamplingKernel::Box}};
  for (const auto& k : kernels) {
    const media::ResamplingKernel kernel = k.kernel;
    benchmark::RegisterBenchmark((std::string("Resample/") + k.name + "/1920x1080_to_1280x720").c_str(),
                                 [kernel](benchmark::State& s) { Resample(s, Large(), 1280, 720, kernel); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Resample/") + k.name + "/1920x1080_to_640x360").c_str(),
                                 [kernel](benchmark::State& s) { Resample(s, Large(), 640, 360, kernel); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Resample/") + k.name + "/640x360_to_1920x1080").c_str(),
                                 [kernel](benchmark::State& s) { Resample(s, Small(), 1920, 1080, kernel); })
        ->Unit(benchmark::kMillisecond);
  }
}

bool WritePpm(const std::string& path, const media::Picture& p) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // This is the binary PPM header: width, height and a maximum of 255, followed by three bytes per
  // pixel.
  std::fprintf(f, "P6\n%d %d\n255\n", p.colourWidth, p.colourHeight);
  for (size_t i = 0; i < p.colour.size(); i += 4) {
    const uint8_t rgb[3] = {p.colour[i + 2], p.colour[i + 1], p.colour[i]};
    std::fwrite(rgb, 1, 3, f);
  }
  // fclose's result also reports a failure of the final flush.
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--export") == 0) {
    const std::string dir = argv[2];
    // The export returns 0 only if both files are written; the small picture is not attempted
    // after the large one fails.
    return WritePpm(dir + "/large.ppm", Large()) && WritePpm(dir + "/small.ppm", Small()) ? 0 : 1;
  }
  // Registration has to happen before RunSpecifiedBenchmarks, because these benchmarks exist only
  // once registered.
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
