// Animated GIFs from elsewhere (gdk-pixbuf-tests): every frame composed as Pillow composes it
// (placement, transparency, disposal, local colour tables), delivered in 8 bits when the colours
// fit one palette, at the rate that keeps the animation's duration. Skipped when the package or
// python3-pil is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/frame_reader.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Folder holding the animations; the test skips unless aero.gif is found here and Python can
// import PIL.
const char* const kAnimations = "/usr/libexec/installed-tests/gdk-pixbuf";

// Pillow's frames of one animation as red, green, blue bytes, in one run of Python.
std::vector<std::vector<uint8_t>> PillowFrames(const fs::path& path, uint32_t& width, uint32_t& height) {
  // The Python script first prints width, height and frame count on one text line and flushes,
  // then writes every frame, converted to RGB, as raw bytes; stderr is discarded so that only this
  // output reaches the pipe.
  const std::string command =
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image, ImageSequence\nim = Image.open(sys.argv[1])\n"
      "frames = [f.convert('RGB').tobytes() for f in ImageSequence.Iterator(im)]\n"
      "sys.stdout.write('%d %d %d\\n' % (im.size[0], im.size[1], len(frames))); sys.stdout.flush()\n"
      "for f in frames: sys.stdout.buffer.write(f)\nsys.stdout.buffer.flush()\" '" +
      path.string() + "' 2>/dev/null";
  std::vector<std::vector<uint8_t>> frames;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return frames;
  uint32_t count = 0;
  // The header must parse as three numbers followed by its newline before the binary data starts,
  // and a count of 10000 or more is refused. A short read stops the loop, so fewer frames come
  // back and the test's size assertion fails.
  if (std::fscanf(pipe, "%u %u %u", &width, &height, &count) == 3 && std::fgetc(pipe) == '\n' && count < 10000) {
    for (uint32_t f = 0; f < count; ++f) {
      std::vector<uint8_t> rgb(size_t{width} * height * 3);
      if (std::fread(rgb.data(), 1, rgb.size(), pipe) != rgb.size()) break;
      frames.push_back(std::move(rgb));
    }
  }
  pclose(pipe);
  return frames;
}

TEST(GifAnimation, FramesAreComposedAsPillowComposesThem) {
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0 ||
      !fs::exists(fs::path(kAnimations) / "aero.gif")) {
    GTEST_SKIP() << "gdk-pixbuf-tests or python3-pil missing";
  }
  struct Case {
    const char* file;
    uint32_t frames;
    uint32_t rateNumerator, rateDenominator;
  };
  // Each rate keeps the animation's length: for example, 45 frames at 125/17 per second last 45 ×
  // 17 / 125 = 6.12 seconds.
  for (const Case& c : {Case{"1_partyanimsm2.gif", 45, 125, 17}, Case{"aero.gif", 56, 560, 59},
                        Case{"circular-table.gif", 9, 20, 1}}) {
    SCOPED_TRACE(c.file);
    const fs::path path = fs::path(kAnimations) / c.file;
    uint32_t width = 0, height = 0;
    const auto expected = PillowFrames(path, width, height);
    ASSERT_EQ(expected.size(), c.frames);
    std::string error;
    const FrameReaderKind* kind = nullptr;
    auto reader = OpenFrameInput(path.string(), NameMode::Literal, error, &kind);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(kind->code, 34);
    const FrameFacts facts = reader->Facts();
    EXPECT_EQ(facts.frames, c.frames);
    EXPECT_EQ(facts.bits, 8u);
    EXPECT_EQ(static_cast<uint32_t>(facts.width), width);
    EXPECT_EQ(static_cast<uint32_t>(facts.height), height);
    EXPECT_EQ(facts.rateNumerator, c.rateNumerator);
    EXPECT_EQ(facts.rateDenominator, c.rateDenominator);
    // The second pass checks that Reset rewinds to the first frame and that the same frames come
    // back.
    for (int pass = 0; pass < 2; ++pass) {  // again after a reset
      Picture picture;
      for (uint32_t f = 0; f < c.frames; ++f) {
        ASSERT_TRUE(reader->Get(picture, error)) << f << ": " << error;
        ASSERT_FALSE(picture.trueColour);
        size_t differing = 0;
        for (uint32_t y = 0; y < height; ++y) {
          for (uint32_t x = 0; x < width; ++x) {
            // Each pixel is an index into the picture's palette, which is why true-colour pictures
            // are rejected just above.
            const base::Rgb shown = picture.palette[picture.pixels.Row(static_cast<int>(y))[x]];
            const uint8_t* want = &expected[f][(size_t{y} * width + x) * 3];
            differing += shown.red != want[0] || shown.green != want[1] || shown.blue != want[2];
          }
        }
        // A single pixel that differs from Pillow's fails that frame.
        EXPECT_EQ(differing, 0u) << "frame " << f;
      }
      // After the last frame, Get must report the end instead of wrapping around.
      EXPECT_FALSE(reader->Get(picture, error));
      ASSERT_TRUE(reader->Reset(error));
    }
  }
}

}  // namespace
}  // namespace media
