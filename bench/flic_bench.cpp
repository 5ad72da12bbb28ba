// FLIC throughput: frames per second decoded from the outside sample a.fli (mostly line deltas
// at 320 x 200), and written and decoded at 640 x 480 where every pixel changes every frame.
#include <benchmark/benchmark.h>
#include <moxutil.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Frames written to the file for the decode benchmark. The write benchmark instead cycles through
// 8 frames for as long as the framework runs it.
constexpr int kFrames = 30;

// Frame k: diagonal bands that move by one pixel per frame, so every pixel changes.
std::vector<uint8_t> FullChangeFrame(int k) {
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    // The value is (x + y + k) / 3 * 2 + k, truncated to 8 bits. From one frame to the next it
    // rises by 1 or 3, so it never repeats. At x = y = 0, frames 0 to 3 give 0, 1, 2 and 5.
    for (int x = 0; x < kWidth; ++x) frame[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>((x + y + k) / 3 * 2 + k);
  }
  return frame;
}

std::string TempName() {
  // The process id keeps two runs that share the temporary folder from using the same file.
  return (std::filesystem::temp_directory_path() / ("flic-bench-" + std::to_string(::getpid()) + ".flc")).string();
}

void WriteFullChange(const std::string& name) {
  std::vector<uint8_t> palette(768, 0);
  MoxOFlic* writer = MoxOFlicCreate(name.c_str(), kWidth, kHeight, 40);
  // Each frame is generated before it is written, and all of this happens before any timed loop,
  // so generation never counts toward the decode rate.
  for (int k = 0; k < kFrames; ++k) MoxOFlicPutNext(writer, FullChangeFrame(k).data(), palette.data());
  MoxOFlicClose(writer);
}

void DecodeAll(benchmark::State& state, const std::string& name) {
  MoxFlic* flic = MoxFlicOpen(name.c_str());
  if (flic == nullptr) {
    state.SkipWithError("cannot open the animation");
    return;
  }
  // The buffer is sized from the opened animation's pitch and roundedHeight rather than kWidth and
  // kHeight, so the same helper fits a.fli at its own 320 x 200.
  std::vector<uint8_t> buffer(static_cast<size_t>(flic->pitch) * static_cast<size_t>(flic->roundedHeight));
  int64_t frames = 0;
  // Each iteration decodes one frame into the same buffer.
  for (auto _ : state) {
    MoxFlicGetNext(flic, buffer.data());
    ++frames;
  }
  benchmark::DoNotOptimize(buffer.data());
  state.SetItemsProcessed(frames);  // items/s: frames per second
  MoxFlicClose(flic);
}

void BM_DecodeAFli(benchmark::State& state) { DecodeAll(state, std::string(QUARN_TEST_DATA_DIR) + "/flic/a.fli"); }
BENCHMARK(BM_DecodeAFli);

void BM_Decode640x480FullChange(benchmark::State& state) {
  const std::string name = TempName();
  WriteFullChange(name);
  DecodeAll(state, name);
  // The temporary file is removed only after decoding has finished with it.
  std::filesystem::remove(name);
}
BENCHMARK(BM_Decode640x480FullChange);

void BM_Write640x480FullChange(benchmark::State& state) {
  const std::string name = TempName();
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < 8; ++k) frames.push_back(FullChangeFrame(k));
  std::vector<uint8_t> palette(768, 0);
  MoxOFlic* writer = MoxOFlicCreate(name.c_str(), kWidth, kHeight, 40);
  int64_t k = 0;
  // The 8 frames are built before timing, so only MoxOFlicPutNext is measured. k counts the calls
  // and picks the frames in turn: 0 to 7, then 0 again.
  for (auto _ : state) MoxOFlicPutNext(writer, frames[static_cast<size_t>(k++ % 8)].data(), palette.data());
  MoxOFlicClose(writer);
  std::filesystem::remove(name);
  // The item count is the number of frames written, so items/s reads as frames per second.
  state.SetItemsProcessed(k);
}
BENCHMARK(BM_Write640x480FullChange);

}  // namespace
BENCHMARK_MAIN();
