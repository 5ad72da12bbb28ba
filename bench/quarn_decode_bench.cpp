// Decoding speed of synthetic Quarn frames, in megapixels per second, next to memcpy of the
// same frame size. Content kinds: mostly skip and solid runs, mixed two-colour blocks, and
// mostly full blocks; 8- and 16-bit targets; vector routines on and off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "quarn/quarn.h"
#include "quarn/video.h"
#include "quarn/quarn_helpers.h"

namespace {

using quarn::testing::BitWriter;
using quarn::testing::FileSpec;
using quarn::testing::FrameRecord;
using quarn::testing::TypeValue;

enum Content { kSkipSolid, kTwoColour, kFull };

struct Size {
  uint32_t width;
  uint32_t height;
};
// Decode selects from this table with range(1), and Memcpy with range(0).
constexpr Size kSizes[] = {{320, 200}, {640, 480}, {1280, 720}};

std::vector<uint8_t> BuildContent(Content content, Size size) {
  // The fixed seed means each content and size combination produces the same file on every run.
  std::mt19937 rng(42);
  FileSpec recipe;
  recipe.signature = "QRN4";
  recipe.width = size.width;
  recipe.height = size.height;
  std::vector<uint16_t> types;
  for (unsigned run = 0; run < 64; ++run) {
    // Builds 256 type values, 4 types for each of 64 run indices. Type 3 carries 17 + run % 8 as
    // its third argument. Encoding below uses the same formula, so every symbol it writes is
    // present in the tree.
    for (unsigned type = 0; type < 4; ++type) types.push_back(TypeValue(type, run, type == 3 ? 17 + run % 8 : 0));
  }
  std::vector<uint16_t> pairs;
  for (int i = 0; i < 64; ++i) pairs.push_back(static_cast<uint16_t>(rng()));
  std::vector<uint16_t> patterns;
  for (int i = 0; i < 256; ++i) patterns.push_back(static_cast<uint16_t>(rng()));
  std::vector<uint16_t> fulls;
  for (int i = 0; i < 1024; ++i) fulls.push_back(static_cast<uint16_t>(rng()));
  recipe.trees = quarn::testing::SimpleTrees(types, pairs, patterns, fulls);

  BitWriter s;
  // Counts units of width/4 by height/4. At 640 x 480 that is 160 x 120 = 19200.
  uint32_t blocks = (size.width / 4) * (size.height / 4);
  auto pick = [&](const std::vector<uint16_t>& v) { return v[rng() % v.size()]; };
  while (blocks > 0) {
    unsigned type;
    unsigned runIndex;
    const unsigned roll = rng() % 100;
    switch (content) {
      case kSkipSolid:
        // roll 0-59 gives type 2, 60-94 gives type 3, and 95-99 gives type 0. Types 2 and 3 take
        // the long run indices 20 to 63.
        type = roll < 60 ? 2 : roll < 95 ? 3 : 0;
        runIndex = type == 0 ? rng() % 4 : 20 + rng() % 44;
        break;
      case kTwoColour:
        type = roll < 70 ? 0 : roll < 85 ? 2 : 3;
        runIndex = type == 0 ? rng() % 30 : rng() % 10;
        break;
      default:
        type = roll < 85 ? 1 : roll < 95 ? 0 : 2;
        runIndex = rng() % 20;
        break;
    }
    const uint16_t t = TypeValue(type, runIndex, type == 3 ? 17 + runIndex % 8 : 0);
    recipe.trees.type.Encode(s, t);
    // kRunLengths turns the run index into a length. That length is clipped to the blocks left, so
    // the runs add up exactly to the frame.
    const uint32_t run = std::min<uint32_t>(quarn::kRunLengths[runIndex], blocks);
    for (uint32_t b = 0; b < run; ++b) {
      // Type 0 writes a colour pair and a pattern for each block, and type 1 writes a prefix plus
      // values. Types 2 and 3 write nothing beyond their type symbol.
      if (type == 0) {
        recipe.trees.colourPair.Encode(s, pick(pairs));
        recipe.trees.pattern.Encode(s, pick(patterns));
      } else if (type == 1) {
        // sub 0 or 1 writes bit 1 and 2 values. sub 2 writes bits 0,1 and 4 values. sub 3 writes
        // bits 0,0 and 8 values.
        const unsigned sub = rng() % 4;  // half double, a quarter half, a quarter plain
        const int values = sub < 2 ? 2 : sub == 2 ? 4 : 8;
        if (sub < 2) {
          s.PutBit(true);
        } else {
          s.PutBit(false);
          s.PutBit(sub == 2);
        }
        for (int v = 0; v < values; ++v) recipe.trees.full.Encode(s, pick(fulls));
      }
    }
    blocks -= run;
  }
  FrameRecord frame;
  frame.palette = std::vector<uint8_t>{0x20, 0x10, 0x30, 0xFF, 0xFE};
  frame.video = s.Bytes();
  recipe.frames.push_back(frame);
  return quarn::testing::BuildFile(recipe);
}

void Decode(benchmark::State& state) {
  const auto content = static_cast<Content>(state.range(0));
  const Size size = kSizes[state.range(1)];
  const bool sixteen = state.range(2) != 0;
  const bool simd = state.range(3) != 0;
  const auto file = BuildContent(content, size);
  // The file is opened from memory, so no disk access is timed.
  QuarnAnim* anim = QuarnOpenImage(file, 0, 0);
  if (anim == nullptr) {
    state.SkipWithError("open failed");
    return;
  }
  const uint32_t bytes = sixteen ? 2 : 1;
  std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * bytes);
  // The stride is the width times the bytes per pixel. A 16-bit target uses kQuarnTarget565, and
  // an 8-bit target uses 0.
  QuarnSetTarget(anim, 0, 0, size.width * bytes, size.height, pixels.data(), sixteen ? uint32_t{kQuarnTarget565} : 0u);
  // The vector switch is set back to 1 after timing, so the next case starts with it on.
  QuarnUseMMX(simd ? 1 : 0);
  for (auto _ : state) {
    // The file holds a single frame, and each iteration calls QuarnDecodeFrame on the same anim.
    QuarnDecodeFrame(anim);
    benchmark::DoNotOptimize(pixels.data());
    // ClobberMemory makes the decoder's writes to pixels count as observable.
    benchmark::ClobberMemory();
  }
  QuarnUseMMX(1);
  QuarnClose(anim);
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(size.width) * size.height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(std::string(content == kSkipSolid ? "skip+solid" : content == kTwoColour ? "two-colour" : "full") +
                 (sixteen ? " 16-bit" : " 8-bit") + (simd ? " simd" : " scalar"));
}

void Memcpy(benchmark::State& state) {
  const Size size = kSizes[state.range(0)];
  // range(1) is the bytes per pixel, 1 or 2, matching the 8- and 16-bit decode targets.
  const size_t bytes = static_cast<size_t>(size.width) * size.height * static_cast<size_t>(state.range(1));
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(size.width) * size.height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(state.range(1) == 1 ? "8-bit frame" : "16-bit frame");
}

}  // namespace

// This runs 3 x 3 x 2 x 2 = 36 decode cases. The memcpy line below adds 3 x 2 = 6 more.
BENCHMARK(Decode)->ArgsProduct({{kSkipSolid, kTwoColour, kFull}, {0, 1, 2}, {0, 1}, {0, 1}});
BENCHMARK(Memcpy)->ArgsProduct({{0, 1, 2}, {1, 2}});

BENCHMARK_MAIN();
