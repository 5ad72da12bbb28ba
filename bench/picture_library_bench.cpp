// Picture loading through our image layer (the file read whole, its format found by content,
// decoded into our picture types) against each library's own decode of the same file (libjpeg-
// turbo to RGB rows, libpng's simplified reader to RGB, libtiff's RGBA reader from its own
// mapped file), in megapixels per second. The pictures are 1920 x 1080 photographs' worth of
// smooth shading with fine noise, written by our own encoders.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "media/picture_formats.h"
#include "media/picture_jpeg.h"
#include "media/picture_tiff.h"

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
// 1920 x 1080 / 1e6 = 2.0736 megapixels per decode.
constexpr double kMegapixels = kWidth * kHeight / 1e6;

media::TrueColourPicture Photograph() {
  std::mt19937 random(7);
  // Each pixel is four bytes: three shaded channels followed by 255.
  media::TrueColourPicture picture{kWidth, kHeight, {}};
  picture.pixels.reserve(size_t{kWidth} * kHeight * 4);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      // The noise is -4 to 4 from the fixed seed 7 and is shared by a pixel's three channels.
      // shade wraps the gradient modulo 256, then adds the noise clamped to 0..255. For example,
      // 300 becomes 44, and with noise -4 it becomes 40.
      const auto noise = static_cast<int>(random() % 9) - 4;
      const auto shade = [noise](uint32_t v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v % 256) + noise, 0, 255)); };
      picture.pixels.insert(picture.pixels.end(), {shade(x / 8 + y / 5), shade(y / 4), shade((x + y) / 15), 255});
    }
  }
  return picture;
}

// The test files, written once into the temporary folder.
struct Files {
  std::string jpeg, png, tiff;

  Files() {
    const media::TrueColourPicture picture = Photograph();
    const auto folder = std::filesystem::temp_directory_path();
    const std::string stem = "picture-bench-" + std::to_string(::getpid());
    // The process id in the stem keeps simultaneous runs from overwriting each other's files.
    jpeg = (folder / (stem + ".jpg")).string();
    png = (folder / (stem + ".png")).string();
    tiff = (folder / (stem + ".tif")).string();
    media::DecodedPicture decoded;
    decoded.trueColour = picture;
    std::string error;
    Write(jpeg, media::EncodeJpeg(picture, 90));
    std::vector<uint8_t> bytes;
    media::EncodePicture(png, decoded, false, bytes, error);
    Write(png, bytes);
    Write(tiff, media::EncodeTiff(picture));
  }
  ~Files() {
    std::remove(jpeg.c_str());
    std::remove(png.c_str());
    std::remove(tiff.c_str());
  }
  // Copying is disabled, so only the single static instance removes the three files.
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  static void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // If the file cannot be opened, nothing is written and no error is reported.
    if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
};

const Files& TestFiles() {
  // The first call writes all three files, and they are removed at program exit. BM_OurJpeg is
  // registered first and makes this call before its timed loop.
  static const Files files;
  return files;
}

void Rate(benchmark::State& state) {
  // The framework multiplies 2.0736 Mpx by the iterations and divides by the elapsed time.
  state.counters["Mpx/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void OurLayer(benchmark::State& state, const std::string& name) {
  media::DecodedPicture picture;
  media::PictureInfo info;
  std::string error;
  for (auto _ : state) {
    // Each iteration reads and decodes the whole file again into the same picture.
    if (!media::LoadPictureFile(name, media::NameMode::Literal, picture, info, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(picture.trueColour.pixels.data());
  }
  Rate(state);
}

void BM_OurJpeg(benchmark::State& state) { OurLayer(state, TestFiles().jpeg); }
void BM_OurPng(benchmark::State& state) { OurLayer(state, TestFiles().png); }
void BM_OurTiff(benchmark::State& state) { OurLayer(state, TestFiles().tiff); }

// libjpeg-turbo as its own example program uses it: a stdio source, RGB rows.
void BM_LibjpegTurbo(benchmark::State& state) {
  // The buffer is allocated once outside the loop. Each row is kWidth * 3 bytes.
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  for (auto _ : state) {
    std::FILE* file = std::fopen(TestFiles().jpeg.c_str(), "rb");
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // The output colour space must be set after jpeg_read_header and before jpeg_start_decompress,
    // or the header's default is used.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      // output_scanline is the index of the next row, so each call writes one row in place.
      JSAMPROW row = &rgb[size_t{info.output_scanline} * kWidth * 3];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    benchmark::DoNotOptimize(rgb.data());
  }
  Rate(state);
}

void BM_Libpng(benchmark::State& state) {
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  for (auto _ : state) {
    png_image image;
    // The simplified reader requires a zeroed image with its version set before it begins reading.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&image, TestFiles().png.c_str());
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng derive the stride from the width and format. No background or
    // colour map is passed.
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    png_image_free(&image);
    benchmark::DoNotOptimize(rgb.data());
  }
  Rate(state);
}

void BM_Libtiff(benchmark::State& state) {
  std::vector<uint32_t> raster(size_t{kWidth} * kHeight);
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(TestFiles().tiff.c_str(), "r");
    // ORIENTATION_TOPLEFT returns the top row first. The final 1 asks the reader to stop at the
    // first error.
    TIFFReadRGBAImageOriented(tif, kWidth, kHeight, raster.data(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tif);
    benchmark::DoNotOptimize(raster.data());
  }
  Rate(state);
}

}  // namespace

// Each of our decoders is registered next to its library counterpart, so the report lists them in
// pairs.
BENCHMARK(BM_OurJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libtiff)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
