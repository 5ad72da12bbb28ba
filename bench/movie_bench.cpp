// Movie reading through the media framework: frames per second of a 640 x 480 Theora clip read
// with GFileGet (true-colour output), against GStreamer's own command-line pipeline decoding the
// same clip into a fakesink (filesrc ! oggdemux ! theoradec ! fakesink). Both rates count the
// whole run: opening, decoding and closing. The clip is made with gst-launch-1.0 when the
// benchmark starts.
#include <benchmark/benchmark.h>
#include <moxutil.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kFrames = 300;

const std::string& Clip() {
  static const std::string name = [] {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("movie-bench-" + std::to_string(::getpid()) + ".ogv")).string();
    const std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(kFrames) +
                                " pattern=smpte horizontal-speed=3 ! video/x-raw,format=I420,width=640,height=480,framerate=30/1 ! "
                                "theoraenc ! oggmux ! filesink location=" + path + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? path : std::string();
  }();
  return name;
}

void BM_GFileGetTheora640x480(benchmark::State& state) {
  if (Clip().empty()) {
    state.SkipWithError("gst-launch-1.0 could not make the Theora clip");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    GFileInput* input = GFileOpen(Clip().c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr,
                                  nullptr, nullptr);
    if (input == nullptr) {
      state.SkipWithError("GFileOpen refused the clip");
      return;
    }
    while (!input->atEnd && GFileGet(input, 0, 0, 0, 100, 1.0f, 0)) ++frames;
    benchmark::DoNotOptimize(input->output);
    GFileClose(input);
  }
  state.SetItemsProcessed(frames);  // items/s: frames per second
}
BENCHMARK(BM_GFileGetTheora640x480)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_GstLaunchTheora640x480(benchmark::State& state) {
  if (Clip().empty()) {
    state.SkipWithError("gst-launch-1.0 could not make the Theora clip");
    return;
  }
  const std::string command =
      "gst-launch-1.0 -q filesrc location=" + Clip() + " ! oggdemux ! theoradec ! fakesink >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gst-launch-1.0 failed");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_GstLaunchTheora640x480)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same with the conversion into the 32-bit pixels the library hands out, for the share
// of the difference that colour conversion takes.
void BM_GstLaunchTheoraToBgrx640x480(benchmark::State& state) {
  if (Clip().empty()) {
    state.SkipWithError("gst-launch-1.0 could not make the Theora clip");
    return;
  }
  const std::string command = "gst-launch-1.0 -q filesrc location=" + Clip() +
                              " ! oggdemux ! theoradec ! videoconvert ! video/x-raw,format=BGRx ! fakesink "
                              ">/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gst-launch-1.0 failed");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_GstLaunchTheoraToBgrx640x480)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!Clip().empty()) std::filesystem::remove(Clip());
  return 0;
}
