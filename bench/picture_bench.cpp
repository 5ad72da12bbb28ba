// Our own picture readers (BMP, PCX, TGA) decoding a 640x480 8-bit picture, in megapixels per
// second: plain and run-length coded, on content with short runs like a dithered photograph.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "media/pictures.h"
#include "vocabulary/little_endian.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// Runs of 1 to 4 equal pixels.
std::vector<uint8_t> Content() {
  std::mt19937 random(4);
  std::vector<uint8_t> pixels;
  while (pixels.size() < kWidth * kHeight) pixels.insert(pixels.end(), 1 + random() % 4, static_cast<uint8_t>(random()));
  pixels.resize(kWidth * kHeight);
  return pixels;
}

// Writes the low byte first, which is the little-endian order.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> Bmp(const std::vector<uint8_t>& pixels) {
  // The BMP header is a 14-byte file header plus a 40-byte info header, followed by a 1024-byte
  // colour table (256 four-byte entries) that stays zeroed. The pixel data begins at offset 54 +
  // 1024.
  std::vector<uint8_t> b(54 + 1024, 0);
  b[0] = 'B';
  b[1] = 'M';
  base::StoreLe32(&b[10], 54 + 1024);
  base::StoreLe32(&b[14], 40);
  base::StoreLe32(&b[18], kWidth);
  base::StoreLe32(&b[22], kHeight);
  base::StoreLe16(&b[26], 1);
  base::StoreLe16(&b[28], 8);
  // A positive height means bottom-up rows, so the rows are appended from last to first. A
  // 640-byte row is already a multiple of 4, so no padding is needed.
  for (uint32_t y = kHeight; y-- > 0;) b.insert(b.end(), pixels.begin() + y * kWidth, pixels.begin() + (y + 1) * kWidth);
  return b;
}

std::vector<uint8_t> Pcx(const std::vector<uint8_t>& pixels, bool runLength) {
  std::vector<uint8_t> b(128, 0);
  // The PCX header holds the marker 0x0A, version 5, the encoding flag, 8 bits per pixel, the
  // maximum coordinates (size minus one), 1 plane, and 640 bytes per line.
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = runLength ? 1 : 0;
  b[3] = 8;
  base::StoreLe16(&b[8], kWidth - 1);
  base::StoreLe16(&b[10], kHeight - 1);
  b[65] = 1;
  base::StoreLe16(&b[66], kWidth);
  for (size_t i = 0; i < pixels.size();) {
    size_t run = 1;
    while (runLength && i + run < pixels.size() && run < 63 && (i + run) % kWidth && pixels[i + run] == pixels[i]) ++run;
    // A lone pixel below 0xC0 is stored bare. A run, or any pixel of 0xC0 or above, needs the
    // count byte 0xC0 | run first, because two high bits mark a count. A lone 0xD0 becomes C1 D0.
    if (runLength && (run > 1 || pixels[i] >= 0xC0)) b.push_back(static_cast<uint8_t>(0xC0 | run));
    b.push_back(pixels[i]);
    i += run;
  }
  // The 0x0C marker is followed by a 768-byte palette, with every entry set to 0x80.
  b.push_back(0x0C);
  b.insert(b.end(), 768, 0x80);
  return b;
}

std::vector<uint8_t> Tga(const std::vector<uint8_t>& pixels, bool runLength) {
  // This TGA header has colour-map type 1 and image type 9 (run-length) or 1 (plain). The map
  // starts at 0 and its length bytes 0,1 give 256 entries of 24 bits. The origin is zero.
  std::vector<uint8_t> b = {0, 1, static_cast<uint8_t>(runLength ? 9 : 1), 0, 0, 0, 1, 24, 0, 0, 0, 0};
  Put16(b, kWidth);
  Put16(b, kHeight);
  b.push_back(8);
  b.push_back(0x20);
  // The colour map is 256 entries of 3 bytes each, all 0x80.
  b.insert(b.end(), 768, 0x80);
  for (size_t i = 0; i < pixels.size();) {
    if (!runLength) {
      b.push_back(pixels[i++]);
      continue;
    }
    size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    if (run > 1) {
      b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
      b.push_back(pixels[i]);
    } else {
      size_t raw = 1;
      while (i + raw < pixels.size() && raw < 128 && pixels[i + raw] != pixels[i + raw - 1]) ++raw;
      b.push_back(static_cast<uint8_t>(raw - 1));
      b.insert(b.end(), pixels.begin() + static_cast<ptrdiff_t>(i), pixels.begin() + static_cast<ptrdiff_t>(i + raw));
      run = raw;
    }
    i += run;
  }
  return b;
}

void Read(benchmark::State& state) {
  const std::vector<uint8_t> pixels = Content();
  // range(0) picks BMP (0), PCX (1) or TGA (any other value). BMP ignores range(1).
  const bool runLength = state.range(1) != 0;
  std::vector<uint8_t> file;
  std::string name;
  switch (state.range(0)) {
    case 0:
      file = Bmp(pixels);
      name = "BMP";
      break;
    case 1:
      file = Pcx(pixels, runLength);
      name = "PCX";
      break;
    default:
      file = Tga(pixels, runLength);
      name = "TGA";
      break;
  }
  media::Picture picture;
  std::string error;
  for (auto _ : state) {
    // The file is built before the loop, so only parsing is timed. picture and error are reused
    // across iterations.
    if (!media::ParsePicture(file, picture, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(picture.pixels.Row(0));
  }
  // Reports 0.3072 Mpx per iteration. The framework multiplies by iterations and divides by the
  // elapsed time.
  state.counters["Mpx/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(name + (runLength ? " run-length" : " plain"));
}

}  // namespace

// Five cases: BMP plain only, and both PCX and TGA, each plain and run-length.
BENCHMARK(Read)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
