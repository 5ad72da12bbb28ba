// Encoding speed of the Quarn writer on cartoon-like and noisy pictures, and (with --export DIR)
// the same frames written as a Quarn file and as a plain animated GIF, so that
// bench/quarn_gif_compare.sh can compare sizes with an optimised GIF.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "quarn/writer.h"

namespace {

using Palette = std::array<uint8_t, 768>;

// A run of frames at one size that share one 768-byte palette of 256 RGB triples; each frame holds
// width*height palette indices, row by row.
struct Clip {
  uint32_t width;
  uint32_t height;
  Palette palette;
  std::vector<std::vector<uint8_t>> frames;
};

// The generator has a fixed seed, so every call builds the same palette; masking with 0xFC clears
// the low two bits of each channel.
Palette CartoonPalette() {
  Palette p{};
  std::mt19937 random(1);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) p[3 * i + c] = static_cast<uint8_t>(random() & 0xFC);
  }
  return p;
}

// Flat sky and ground, a few outlined shapes moving over them, and a scrolling strip of
// hatching: the flat colours and hard edges of drawn animation.
Clip Cartoon(uint32_t width, uint32_t height, int count) {
  Clip clip{width, height, CartoonPalette(), {}};
  struct Shape {
    int x, y, w, h, dx, dy;
    uint8_t colour;
    bool round;
  };
  // Seed 7 is fixed, so every call with the same size and count gives the same shapes and so the
  // same frames.
  std::mt19937 random(7);
  std::vector<Shape> shapes;
  for (int i = 0; i < 6; ++i) {
    // Each side runs from a tenth of the dimension to just under a tenth plus a sixth: for width
    // 320 that is 32 + (0..52), so 32 to 84 pixels.
    const int w = static_cast<int>(width / 10 + random() % (width / 6));
    const int h = static_cast<int>(height / 10 + random() % (height / 6));
    // Each shape starts anywhere on the frame and moves -3..3 pixels across and -2..2 down per
    // frame. The colour indices are 10, 17, 24, 31, 38 and 45, and every even-numbered shape is
    // round.
    shapes.push_back({static_cast<int>(random() % width), static_cast<int>(random() % height), w, h,
                      static_cast<int>(random() % 7) - 3, static_cast<int>(random() % 5) - 2,
                      static_cast<uint8_t>(10 + i * 7), i % 2 == 0});
  }
  for (int t = 0; t < count; ++t) {
    std::vector<uint8_t> px(size_t{width} * height);
    // The sky, index 1, ends at three fifths of the height (row 120 of 200), and the ground below
    // it is index 2.
    const uint32_t horizon = height * 3 / 5;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t c = y < horizon ? 1 : 2;
        // A 16-row band starting eight rows under the horizon gets index 5 on every third 6-pixel
        // diagonal stripe; the 2t term moves the stripes two pixels per frame.
        if (y >= horizon + 8 && y < horizon + 24 && ((x + y + static_cast<uint32_t>(t) * 2) / 6) % 3 == 0) c = 5;
        px[size_t{y} * width + x] = c;
      }
    }
    // Shapes are painted in order, so a later shape covers an earlier one where they overlap.
    for (Shape& s : shapes) {
      // Each position is computed from the start plus t steps and never stored back, so frame t
      // does not depend on the frames before it.
      const int x0 = s.x + s.dx * t;
      const int y0 = s.y + s.dy * t;
      for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
          // The double modulo also wraps negative coordinates. For x0 + x = -3 and width 320: -3 %
          // 320 is -3, plus 320 is 317, and 317 % 320 is 317.
          const int px0 = ((x0 + x) % static_cast<int>(width) + static_cast<int>(width)) % static_cast<int>(width);
          const int py0 = ((y0 + y) % static_cast<int>(height) + static_cast<int>(height)) % static_cast<int>(height);
          // u and v map the pixel centres of the shape's box onto -1..1.
          const double u = (x + 0.5) / s.w * 2 - 1;
          const double v = (y + 0.5) / s.h * 2 - 1;
          // Round shapes test the circle u²+v² ≤ 1 and the others the box max(u², v²) ≤ 1. Points
          // outside are skipped, and the band where r exceeds 0.8 is drawn in index 0 as the
          // outline.
          const double r = s.round ? u * u + v * v : std::max(u * u, v * v);
          if (r > 1) continue;
          const bool outline = r > 0.8;
          px[static_cast<size_t>(py0) * width + static_cast<size_t>(px0)] = outline ? 0 : s.colour;
        }
      }
    }
    clip.frames.push_back(std::move(px));
  }
  return clip;
}

Clip Noise(uint32_t width, uint32_t height, int count) {
  Clip clip{width, height, CartoonPalette(), {}};
  std::mt19937 random(9);
  for (int t = 0; t < count; ++t) {
    std::vector<uint8_t> px(size_t{width} * height);
    // Each pixel takes the low byte of a 32-bit draw from a fixed seed, so the noise frames are
    // the same on every run.
    for (auto& p : px) p = static_cast<uint8_t>(random());
    clip.frames.push_back(std::move(px));
  }
  return clip;
}

// Returns the size in bytes of the written file, or 0 when the writer cannot be created or closed;
// Export treats 0 as failure.
uint64_t Encode(const Clip& clip, const std::string& path, quarn::Version version) {
  quarn::WriterOptions options;
  options.width = clip.width;
  options.height = clip.height;
  options.frameRate = 40;
  options.version = version;
  auto writer = quarn::QuarnWriter::Create(path, options);
  if (!writer) return 0;
  for (const auto& f : clip.frames) writer->AddFrame(f, clip.palette);
  if (!writer->Close()) return 0;
  return std::filesystem::file_size(path);
}

bool WriteGif(const Clip& clip, const std::string& path) {
  int error = 0;
  // Passing false lets giflib overwrite a file that already exists.
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {clip.palette[3 * i], clip.palette[3 * i + 1], clip.palette[3 * i + 2]};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  // The colour resolution is 8 bits and the background is index 0. From here on, ok gates every
  // write, so the first failure stops further output while the file is still closed below.
  bool ok = EGifPutScreenDesc(gif, static_cast<int>(clip.width), static_cast<int>(clip.height), 8, 0, map) == GIF_OK;
  for (const auto& f : clip.frames) {
    // The graphic control block holds packed flags, then the delay in hundredths of a second as a
    // little-endian 16-bit value, then the transparent index.
    const unsigned char control[4] = {0, 4, 0, 0};  // 40 ms, no transparency
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    // There is no interlacing and no local colour map, so each image uses the global map set
    // above.
    ok = ok && EGifPutImageDesc(gif, 0, 0, static_cast<int>(clip.width), static_cast<int>(clip.height), false, nullptr) == GIF_OK;
    for (uint32_t y = 0; y < clip.height && ok; ++y) {
      // giflib takes a non-const line pointer, hence the cast; rows go top to bottom, one width of
      // indices each.
      ok = EGifPutLine(gif, const_cast<GifPixelType*>(f.data() + size_t{y} * clip.width), static_cast<int>(clip.width)) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return ok;
}

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The clip is built before the timing loop, so only creating, encoding and closing the file are
// timed; size keeps the file size from the last iteration.
void BM_EncodeCartoon(benchmark::State& state) {
  const Clip clip = Cartoon(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)), 50);
  const std::string path = TempPath("quarn_bench_cartoon.qrn");
  uint64_t size = 0;
  for (auto _ : state) size = Encode(clip, path, quarn::Version::V4);
  // Items are frames, 50 per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(clip.frames.size()));
  // For example, 50 frames in a 100000-byte file give 2000 bytes/frame.
  state.counters["bytes/frame"] = static_cast<double>(size) / static_cast<double>(clip.frames.size());
  std::filesystem::remove(path);
}
BENCHMARK(BM_EncodeCartoon)->Args({320, 200})->Args({640, 480})->Unit(benchmark::kMillisecond);

void BM_EncodeNoise(benchmark::State& state) {
  // This is the same measurement as BM_EncodeCartoon, on 20 noise frames.
  const Clip clip = Noise(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)), 20);
  const std::string path = TempPath("quarn_bench_noise.qrn");
  uint64_t size = 0;
  for (auto _ : state) size = Encode(clip, path, quarn::Version::V4);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(clip.frames.size()));
  state.counters["bytes/frame"] = static_cast<double>(size) / static_cast<double>(clip.frames.size());
  std::filesystem::remove(path);
}
BENCHMARK(BM_EncodeNoise)->Args({320, 200})->Args({640, 480})->Unit(benchmark::kMillisecond);

// Writes NAME.qrn and NAME.gif for each clip into `directory`.
int Export(const std::string& directory) {
  std::filesystem::create_directories(directory);
  struct Named {
    const char* name;
    Clip clip;
  };
  // Each clip is generated here in full: 100 cartoon frames at each size and 20 noise frames.
  const Named clips[] = {{"cartoon_320x200", Cartoon(320, 200, 100)},
                         {"cartoon_640x480", Cartoon(640, 480, 100)},
                         {"noise_320x200", Noise(320, 200, 20)}};
  for (const Named& n : clips) {
    // base is DIR/NAME without an extension, and the .qrn and .gif files share it.
    const std::string base = directory + "/" + n.name;
    // The first clip that fails stops the export with status 1, and the clips after it are not
    // written.
    if (Encode(n.clip, base + ".qrn", quarn::Version::V4) == 0 || !WriteGif(n.clip, base + ".gif")) {
      std::fprintf(stderr, "export of %s failed\n", n.name);
      return 1;
    }
    // Each exported base path is printed on its own line.
    std::printf("%s\n", base.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --export is checked before benchmark::Initialize, which takes only its own flags. With exactly
  // these two arguments, no benchmark runs.
  if (argc == 3 && std::strcmp(argv[1], "--export") == 0) return Export(argv[2]);
  benchmark::Initialize(&argc, argv);
  // Any argument the library does not recognise ends the run with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
