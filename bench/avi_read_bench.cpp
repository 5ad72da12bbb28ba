// AVI reading: frames per second of our reader on a 640 x 480 uncompressed 24-bit file (made
// by our writer) and an MJPEG file (made by GStreamer's jpegenc and avimux), against GStreamer
// reading the same files with gst-launch-1.0: demuxing only (avidemux ! fakesink), and
// demuxing and decoding to the 32-bit pixels our reader delivers (videoconvert or jpegdec).
// The GStreamer figures include starting gst-launch-1.0 (about 0.1 s, measured separately as
// the one-frame run). Skipped when gst-launch-1.0 or the plug-ins are missing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/avi_writer.h"
#include "media/frame_reader.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 100;

std::string TempName(const char* what) {
  return (std::filesystem::temp_directory_path() / ("avi-bench-" + std::to_string(::getpid()) + "-" + what + ".avi"))
      .string();
}

bool Gst(const std::string& pipeline) {
  return std::system(("gst-launch-1.0 -q " + pipeline + " >/dev/null 2>&1").c_str()) == 0;
}

// Moving diagonal bands, so no two frames are alike.
const std::string& UncompressedFile() {
  static const std::string name = [] {
    const std::string n = TempName("raw");
    std::string error;
    auto writer = media::AviWriter::Create(n, {media::AviVideoCoding::Rgb24, kWidth, kHeight, 25, 1}, error);
    std::vector<uint8_t> frame(size_t{kWidth} * kHeight * 4);
    for (int k = 0; k < kFrames && writer; ++k) {
      for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i / 4 % kWidth + i / 4 / kWidth + k * 3 + i % 4 * 40);
      writer->PutColour(frame, kWidth * 4);
    }
    if (writer) writer->Close();
    return n;
  }();
  return name;
}

const std::string& MjpegFile() {
  static const std::string name = [] {
    const std::string n = TempName("mjpeg");
    Gst("videotestsrc num-buffers=" + std::to_string(kFrames) + " pattern=ball ! video/x-raw,width=" +
        std::to_string(kWidth) + ",height=" + std::to_string(kHeight) + ",framerate=25/1 ! jpegenc quality=85 ! avimux ! "
        "filesink location=" + n);
    return n;
  }();
  return name;
}

void OurReader(benchmark::State& state, const std::string& name) {
  int64_t frames = 0;
  for (auto _ : state) {
    std::string error;
    auto reader = media::OpenFrameInput(name, media::NameMode::Literal, error);
    if (!reader) {
      state.SkipWithError(("our reader cannot open the file: " + error).c_str());
      return;
    }
    media::Picture picture;
    while (reader->Get(picture, error)) ++frames;
    benchmark::DoNotOptimize(picture.colour.data());
  }
  state.SetItemsProcessed(frames);  // items/s: frames per second
}

void GstPipeline(benchmark::State& state, const std::string& name, const std::string& afterDemuxer, int buffers) {
  if (std::system("gst-launch-1.0 --version >/dev/null 2>&1") != 0) {
    state.SkipWithError("gst-launch-1.0 is not installed");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    if (!Gst("filesrc location=" + name + " ! avidemux ! " + afterDemuxer + "fakesink num-buffers=" +
             std::to_string(buffers))) {
      state.SkipWithError("the pipeline failed");
      return;
    }
    frames += buffers;
  }
  state.SetItemsProcessed(frames);
}

void BM_OurReaderUncompressed(benchmark::State& state) { OurReader(state, UncompressedFile()); }
void BM_GstDemuxUncompressed(benchmark::State& state) { GstPipeline(state, UncompressedFile(), "", kFrames); }
void BM_GstDemuxConvertUncompressed(benchmark::State& state) {
  GstPipeline(state, UncompressedFile(), "videoconvert ! video/x-raw,format=BGRx ! ", kFrames);
}
void BM_GstStartOneFrame(benchmark::State& state) { GstPipeline(state, UncompressedFile(), "", 1); }
void BM_OurReaderMjpeg(benchmark::State& state) { OurReader(state, MjpegFile()); }
void BM_GstDemuxMjpeg(benchmark::State& state) { GstPipeline(state, MjpegFile(), "", kFrames); }
void BM_GstDemuxDecodeMjpeg(benchmark::State& state) {
  GstPipeline(state, MjpegFile(), "jpegdec ! videoconvert ! video/x-raw,format=BGRx ! ", kFrames);
}

BENCHMARK(BM_OurReaderUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GstDemuxUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GstDemuxConvertUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GstStartOneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OurReaderMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GstDemuxMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GstDemuxDecodeMjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(UncompressedFile());
  std::filesystem::remove(MjpegFile());
  return 0;
}
