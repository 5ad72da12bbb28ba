// ANIMATIONPLAY on the headless screen: frames per second of decode plus presentation for a
// 640x480 animation of 1,000 frames played with "no wait", and the share of one core a paced
// 30 fps playback takes. The content is cartoon-like: a still background with a few flat
// shapes moving over it. The animations are written by the encoder once per run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "player/machine.h"
#include "quarn/writer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

void FillRect(std::vector<uint8_t>& pixels, int x, int y, int w, int h, uint8_t colour) {
  for (int row = std::max(y, 0); row < std::min(y + h, kHeight); ++row) {
    for (int column = std::max(x, 0); column < std::min(x + w, kWidth); ++column) {
      pixels[static_cast<size_t>(row * kWidth + column)] = colour;
    }
  }
}

void FillCircle(std::vector<uint8_t>& pixels, int cx, int cy, int r, uint8_t colour) {
  for (int row = std::max(cy - r, 0); row < std::min(cy + r, kHeight); ++row) {
    for (int column = std::max(cx - r, 0); column < std::min(cx + r, kWidth); ++column) {
      if ((row - cy) * (row - cy) + (column - cx) * (column - cx) <= r * r) {
        pixels[static_cast<size_t>(row * kWidth + column)] = colour;
      }
    }
  }
}

// Frame k: sky and ground bands, a house, and four shapes moving along their own paths.
void CartoonFrame(int k, std::vector<uint8_t>& pixels) {
  for (int y = 0; y < kHeight; ++y) {
    const auto band = static_cast<uint8_t>(y < 320 ? 16 + y / 40 : 40 + (y - 320) / 40);
    std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y * kWidth), kWidth, band);
  }
  FillRect(pixels, 400, 220, 160, 100, 60);
  FillRect(pixels, 430, 260, 30, 60, 61);
  const double t = k * 0.05;
  FillCircle(pixels, static_cast<int>(320 + 250 * std::sin(t)), static_cast<int>(120 + 40 * std::cos(2 * t)), 36, 80);
  FillRect(pixels, (k * 3) % (kWidth + 120) - 120, 360, 120, 50, 90);
  FillRect(pixels, kWidth - (k * 2) % (kWidth + 80), 300, 80, 30, 100);
  FillCircle(pixels, 100 + (k * 5) % 440, static_cast<int>(250 + 60 * std::sin(3 * t)), 20, 110);
}

std::array<uint8_t, 768> CartoonPalette() {
  std::array<uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i * 7);
    palette[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(i * 3);
    palette[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(255 - i);
  }
  return palette;
}

// Writes the animation once per process; its path.
std::string Animation(int frames, int32_t frameRate) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("quarn-play-bench-" + std::to_string(frames) + ".qrn");
  quarn::WriterOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.frameRate = frameRate;
  auto writer = quarn::QuarnWriter::Create(path.string(), options);
  if (!writer) return {};
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth * kHeight));
  const auto palette = CartoonPalette();
  for (int k = 0; k < frames; ++k) {
    CartoonFrame(k, pixels);
    if (!writer->AddFrame(pixels, palette)) return {};
  }
  return writer->Close() ? path.string() : std::string();
}

void Play(player::Machine& machine, const std::string& path, int flags) {
  machine.RunScriptText("bench.ss", "ANIMATIONPLAY R 0 0 1 " + std::to_string(flags) + " \"" + path + "\"\n");
}

// Decode plus presentation, no waiting between frames.
void BM_PlayNoWait(benchmark::State& state) {
  static const std::string path = Animation(1000, 33);
  if (path.empty()) return state.SkipWithError("the animation could not be written");
  player::Machine machine;
  machine.RunScriptText("bench.ss", "SCREENGRAPHICS W 640 480\n");
  for (auto _ : state) Play(machine, path, 5);  // no wait, and never skip a late frame
  state.counters["frames_per_second"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayNoWait)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Paced at 30 frames per second by the clock: the process's processor time over the wall time.
void BM_PlayPaced30(benchmark::State& state) {
  static const std::string path = Animation(90, -3333);
  if (path.empty()) return state.SkipWithError("the animation could not be written");
  player::Machine machine;
  machine.RunScriptText("bench.ss", "SCREENGRAPHICS W 640 480\n");
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    Play(machine, path, 0);
    cpu += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }
  state.counters["cpu_share_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
  state.counters["frames_per_second"] = wall > 0 ? 90.0 * static_cast<double>(state.iterations()) / wall : 0;
}
BENCHMARK(BM_PlayPaced30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
