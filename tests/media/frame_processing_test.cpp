// The processing chain of the frame input: the resampler's plans against hand-computed weights
// and pixels, its written rounding, shrinking and enlarging by odd factors, the vector rows
// against the scalar ones, deinterlacing, the colour filters, the median and the selective
// dither with its counter.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "media/colour_filters.h"
#include "media/frame_processing.h"
#include "media/resampler.h"
#include "media/selective_dither.h"
#include "vector_check.h"

namespace media {
namespace {

using Pixel = std::array<uint8_t, 4>;  // blue, green, red, alpha

Picture TrueColour(int w, int h, const std::function<Pixel(int, int)>& at) {
  Picture p;
  p.trueColour = true;
  p.colourWidth = w;
  p.colourHeight = h;
  p.colour.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Pixel px = at(x, y);
      std::copy(px.begin(), px.end(), p.colour.begin() + (static_cast<ptrdiff_t>(y) * w + x) * 4);
    }
  }
  return p;
}

Picture Grey(int w, int h, const std::function<int(int, int)>& at) {
  return TrueColour(w, h, [&](int x, int y) {
    const auto v = static_cast<uint8_t>(at(x, y));
    return Pixel{v, v, v, 0};
  });
}

ProcessingSettings Sized(int w, int h) {
  ProcessingSettings s;
  s.scaledWidth = w;
  s.scaledHeight = h;
  return s;
}

// Bytes of a row of 32-bit pixels (in 32 bits, so that no sign can make it huge).
size_t RowBytes(int pixels) { return size_t{static_cast<uint32_t>(pixels)} * 4; }

Pixel At(const WorkFrame& f, int x, int y) {
  const uint8_t* p = f.Row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// Blue of every pixel, rows top first.
std::vector<std::vector<int>> Blue(const WorkFrame& f) {
  std::vector<std::vector<int>> rows(static_cast<size_t>(f.height));
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) rows[static_cast<size_t>(y)].push_back(f.Row(y)[4 * x]);
  }
  return rows;
}

// The plan's weight of each source pixel for destination pixel i (mirrored taps added up).
std::vector<double> WeightsOf(const AxisPlan& plan, int i) {
  std::vector<double> w(static_cast<size_t>(plan.sourceSize), 0.0);
  for (uint32_t k = plan.first[i]; k < plan.first[i + 1]; ++k) w[static_cast<size_t>(plan.index[k])] += plan.weight[k];
  return w;
}

TEST(Resampler, KernelsHaveTheirWrittenShapes) {
  struct Case {
    ResamplingKernel kernel;
    double t;
    double want;
  };
  const Case cases[] = {
      {ResamplingKernel::Cubic, 0.0, 8.0 / 9},     {ResamplingKernel::Cubic, 0.5, 77.0 / 144},
      {ResamplingKernel::Cubic, -1.0, 1.0 / 18},   {ResamplingKernel::Cubic, 1.5, -5.0 / 144},
      {ResamplingKernel::Cubic, 2.0, 0.0},         {ResamplingKernel::Triangle, 0.25, 0.75},
      {ResamplingKernel::Triangle, -1.0, 0.0},     {ResamplingKernel::Box, 0.5, 1.0},
      {ResamplingKernel::Box, -0.5, 0.0},          {ResamplingKernel::Box, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kernel " << int(c.kernel) << " at " << c.t);
    EXPECT_NEAR(KernelWeight(c.kernel, c.t), c.want, 1e-12);
  }
}

TEST(Resampler, PlansHoldTheHandComputedWeights) {
  struct Case {
    ResamplingKernel kernel;
    int source, dest, pixel;
    std::vector<double> want;  // per source pixel
  };
  const Case cases[] = {
      // Enlarging: positions 0, 0.5, 1, 1.5, 2; the tap left of pixel 0 mirrors onto pixel 1.
      {ResamplingKernel::Cubic, 3, 5, 0, {8.0 / 9, 1.0 / 9, 0}},
      {ResamplingKernel::Cubic, 3, 5, 1, {77.0 / 144, 72.0 / 144, -5.0 / 144}},
      {ResamplingKernel::Cubic, 3, 5, 2, {1.0 / 18, 8.0 / 9, 1.0 / 18}},
      {ResamplingKernel::Cubic, 3, 5, 4, {0, 1.0 / 9, 8.0 / 9}},
      // Shrinking by 5/3 stretches the kernel: position 2 reaches 3.33 pixels either side.
      {ResamplingKernel::Cubic, 5, 3, 1, {-0.0084567, 0.244186, 0.5285412, 0.244186, -0.0084567}},
      {ResamplingKernel::Triangle, 5, 3, 0, {5.0 / 9, 4.0 / 9, 0, 0, 0}},
      {ResamplingKernel::Triangle, 5, 3, 1, {0, 2.0 / 9, 5.0 / 9, 2.0 / 9, 0}},
      // The box takes a tap at +0.5 and leaves the one at -0.5.
      {ResamplingKernel::Box, 2, 5, 2, {1, 0}},
      {ResamplingKernel::Box, 2, 5, 3, {0, 1}},
      {ResamplingKernel::Box, 6, 2, 0, {1.0 / 3, 2.0 / 3, 0, 0, 0, 0}},
      // A one-pixel destination sits at i x source / destination = 0.
      {ResamplingKernel::Triangle, 4, 1, 0, {0.25, 0.375, 0.25, 0.125}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kernel " << int(c.kernel) << ", " << c.source << " to " << c.dest
                                    << ", pixel " << c.pixel);
    const AxisPlan plan = PlanAxis(c.source, c.dest, c.kernel);
    const std::vector<double> got = WeightsOf(plan, c.pixel);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t j = 0; j < got.size(); ++j) EXPECT_NEAR(got[j], c.want[j], 1e-6) << "source pixel " << j;
  }
}

TEST(Resampler, StoresChannelsWithTheWrittenRounding) {
  const std::pair<double, int> cases[] = {{-3.0, 0},    {0.0, 0},       {0.5, 0},     {0.5000011, 1},
                                          {1.4999, 1},  {254.49, 254},  {254.5, 255}, {300.0, 255}};
  for (const auto& [value, want] : cases) EXPECT_EQ(StoreChannel(value), want) << value;
}

// One row (or, with `down`, one column) resampled by a plan.
std::vector<int> ResampleLine(const std::vector<int>& line, int dest, ResamplingKernel kernel, bool down) {
  const int n = static_cast<int>(line.size());
  const Picture p = down ? Grey(1, n, [&](int, int y) { return line[static_cast<size_t>(y)]; })
                         : Grey(n, 1, [&](int x, int) { return line[static_cast<size_t>(x)]; });
  ProcessingSettings s = down ? Sized(1, dest) : Sized(dest, 1);
  s.kernel = kernel;
  FrameProcessor processor;
  const WorkFrame* f = processor.Run(p, s);
  std::vector<int> out;
  if (f == nullptr) return out;
  for (int i = 0; i < dest; ++i) out.push_back(down ? At(*f, 0, i)[0] : At(*f, i, 0)[0]);
  return out;
}

TEST(Resampler, SmallPicturesGiveTheHandComputedPixels) {
  struct Case {
    ResamplingKernel kernel;
    std::vector<int> source;
    std::vector<int> want;
  };
  const Case cases[] = {
      // (-5 x 72 + 77 x 0 + 77 x 72 - 5 x 144) / 144 = 31 and so on.
      {ResamplingKernel::Cubic, {0, 72, 144}, {8, 31, 72, 113, 136}},
      {ResamplingKernel::Triangle, {0, 90, 180, 90, 0}, {40, 140, 40}},
      // 1.5 lies below the 0.500001 the written rounding needs to go up.
      {ResamplingKernel::Triangle, {1, 2}, {1, 1, 2}},
      {ResamplingKernel::Box, {10, 20}, {10, 10, 10, 20, 20}},
      {ResamplingKernel::Box, {0, 30, 60, 90, 120, 150}, {20, 130}},
  };
  for (const Case& c : cases) {
    for (const bool down : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kernel " << int(c.kernel) << (down ? " down" : " across") << ", "
                                      << c.source.size() << " to " << c.want.size());
      EXPECT_EQ(ResampleLine(c.source, static_cast<int>(c.want.size()), c.kernel, down), c.want);
    }
  }
}

TEST(Resampler, OddFactorsKeepFlatAreasAndRamps) {
  for (const auto kernel : {ResamplingKernel::Cubic, ResamplingKernel::Triangle, ResamplingKernel::Box}) {
    for (const auto& [source, dest] : {std::pair{7, 19}, std::pair{19, 7}, std::pair{5, 25}, std::pair{25, 5}}) {
      SCOPED_TRACE(testing::Message() << "kernel " << int(kernel) << ", " << source << " to " << dest);
      // Normalised weights keep a flat picture flat, the negative lobes of the cubic included.
      EXPECT_EQ(ResampleLine(std::vector<int>(static_cast<size_t>(source), 201), dest, kernel, false),
                std::vector<int>(static_cast<size_t>(dest), 201));
      if (dest < source) {
        // Shrinking by 3 or 6 centres every pixel on a source pixel, where symmetric taps keep a
        // ramp; only pixels that reach past the ends (mirrored taps) differ.
        const int factor = (source - 1) / (dest - 1);
        const double reach = (kernel == ResamplingKernel::Cubic ? 2.0 : kernel == ResamplingKernel::Triangle ? 1.0 : 0.5) *
                             source / dest;
        std::vector<int> ramp;
        for (int i = 0; i < source; ++i) ramp.push_back(10 * i);
        const std::vector<int> got = ResampleLine(ramp, dest, kernel, true);
        int checked = 0;
        for (int i = 0; i < dest; ++i) {
          if (factor * i - reach < 0 || factor * i + reach > source - 1) continue;
          EXPECT_EQ(got[static_cast<size_t>(i)], 10 * factor * i) << i;
          ++checked;
        }
        EXPECT_GT(checked, 0);
      }
    }
  }
  // The triangle enlarging by 3 interpolates a ramp exactly: 0, 30, 60 ... becomes 0, 10, 20 ...
  std::vector<int> ramp;
  std::vector<int> want;
  for (int i = 0; i < 7; ++i) ramp.push_back(30 * i);
  for (int i = 0; i < 19; ++i) want.push_back(10 * i);
  EXPECT_EQ(ResampleLine(ramp, 19, ResamplingKernel::Triangle, false), want);
}

TEST(Resampler, VectorRowsStoreTheScalarBytes) {
  std::mt19937 random(14);
  const auto& table = ResampleRowTable();
  quarn_test::ForEachVectorLevel(table, [&](const ResampleRows& candidate, const ResampleRows& scalar) {
    for (const auto kernel : {ResamplingKernel::Cubic, ResamplingKernel::Triangle, ResamplingKernel::Box}) {
      for (const auto& [source, dest] :
           {std::pair{2, 3}, std::pair{3, 2}, std::pair{3, 5}, std::pair{3, 7}, std::pair{37, 101},
            std::pair{101, 37}, std::pair{640, 97}, std::pair{96, 64}, std::pair{5, 1}, std::pair{1, 9},
            std::pair{64, 64}}) {
        SCOPED_TRACE(testing::Message() << "kernel " << int(kernel) << ", " << source << " to " << dest);
        const AxisPlan plan = PlanAxis(source, dest, kernel);
        // Few distinct values make sums that land exactly on half steps, where only the
        // double sum decides.
        const int spread = std::uniform_int_distribution<int>(0, 1)(random) ? 4 : 256;
        std::vector<uint8_t> row(static_cast<size_t>(source) * 4);
        for (auto& b : row) b = static_cast<uint8_t>(random() % static_cast<unsigned>(spread));
        std::vector<float> floats(row.size());
        quarn_test::GuardedPicture got(RowBytes(dest), 1, 16, 0);
        quarn_test::GuardedPicture want(RowBytes(dest), 1, 16, 0);
        candidate.horizontal(row.data(), got.Row(0), plan, floats.data());
        scalar.horizontal(row.data(), want.Row(0), plan, floats.data());
        EXPECT_EQ(got.StrayWrite(), "");
        EXPECT_EQ(quarn_test::FirstDifference(got.Bytes(), want.Bytes()), "");

        // The plan down: `source` rows of 37 pixels (a width that leaves a remainder).
        const int bytes = 37 * 4;
        std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(source), std::vector<uint8_t>(bytes));
        for (auto& r : rows) {
          for (auto& b : r) b = static_cast<uint8_t>(random() % static_cast<unsigned>(spread));
        }
        for (int i = 0; i < dest; ++i) {
          const uint32_t begin = plan.first[i];
          const int taps = static_cast<int>(plan.first[i + 1] - begin);
          std::vector<const uint8_t*> taken;
          for (int k = 0; k < taps; ++k) taken.push_back(rows[static_cast<size_t>(plan.index[begin + k])].data());
          quarn_test::GuardedPicture down(bytes, 1, 16, 0);
          quarn_test::GuardedPicture reference(bytes, 1, 16, 0);
          std::vector<float> sums(bytes);
          const bool exact = plan.exact[static_cast<size_t>(i)] != 0;
          candidate.vertical(taken.data(), plan.weight.data() + begin, plan.weightSingle.data() + begin, taps,
                             plan.guard, exact, down.Row(0), bytes, sums.data());
          scalar.vertical(taken.data(), plan.weight.data() + begin, plan.weightSingle.data() + begin, taps,
                          plan.guard, exact, reference.Row(0), bytes, sums.data());
          ASSERT_EQ(down.StrayWrite(), "") << "row " << i;
          ASSERT_EQ(quarn_test::FirstDifference(down.Bytes(), reference.Bytes()), "") << "row " << i;
        }
      }
    }
  });
}

// A 1 x 5 frame of the given rows, through the chain with `deinterlace` flags.
std::vector<int> DeinterlacedColumn(const std::vector<int>& rows, uint32_t deinterlace) {
  const Picture p = Grey(1, static_cast<int>(rows.size()), [&](int, int y) { return rows[static_cast<size_t>(y)]; });
  ProcessingSettings s = Sized(1, static_cast<int>(rows.size()));
  s.deinterlace = deinterlace;
  FrameProcessor processor;
  const WorkFrame* f = processor.Run(p, s);
  std::vector<int> out;
  if (f != nullptr) {
    for (int y = 0; y < f->height; ++y) out.push_back(At(*f, 0, y)[0]);
  }
  return out;
}

TEST(FrameChain, DeinterlacesEitherFieldWithAndWithoutBlending) {
  const std::vector<int> rows = {0, 100, 40, 200, 80};
  struct Case {
    uint32_t flags;
    std::vector<int> want;
  };
  const Case cases[] = {
      {GFILE_FIELD_1, {0, 20, 40, 60, 80}},
      // The first row has a kept row below only and repeats it; so does the last above.
      {GFILE_FIELD_2, {100, 100, 150, 200, 200}},
      // Kept rows mixed 3 : 1 with the row below: 25, 80 and the last row as it is.
      {GFILE_FIELD_1 | GFILE_BLEND_FIELDS, {25, 52, 80, 80, 80}},
      {GFILE_FIELD_2 | GFILE_BLEND_FIELDS, {85, 85, 127, 170, 170}},
  };
  for (const Case& c : cases) EXPECT_EQ(DeinterlacedColumn(rows, c.flags), c.want) << std::hex << c.flags;
  // One row has nothing to deinterlace.
  EXPECT_EQ(DeinterlacedColumn({7}, GFILE_FIELD_1), std::vector<int>{});
}

TEST(FrameChain, BlendingAloneSoftensVerticallyByHalf) {
  // Stripes across: blending alone softens them; columns stay as they were.
  const Picture stripes = Grey(6, 8, [](int x, int y) { return (y % 2 ? 200 : 0) + x; });
  ProcessingSettings blendOnly = Sized(6, 8);
  blendOnly.deinterlace = GFILE_BLEND_FIELDS;
  ProcessingSettings softened = Sized(6, 8);
  softened.soften = 12800u << 16;
  FrameProcessor a;
  FrameProcessor b;
  const WorkFrame* blended = a.Run(stripes, blendOnly);
  const WorkFrame* soft = b.Run(stripes, softened);
  ASSERT_NE(blended, nullptr);
  ASSERT_NE(soft, nullptr);
  EXPECT_EQ(blended->pixels, soft->pixels);
  const auto blue = Blue(*blended);
  for (int y = 1; y < 7; ++y) {
    EXPECT_GT(blue[y][0], 0) << y;
    EXPECT_LT(blue[y][0], 200) << y;
    for (int x = 1; x < 6; ++x) EXPECT_EQ(blue[y][x] - blue[y][0], x) << x << "," << y;  // no horizontal change
  }
  // With a field chosen, blending mixes the fields instead.
  blendOnly.deinterlace = GFILE_FIELD_1 | GFILE_BLEND_FIELDS;
  EXPECT_NE(a.Run(stripes, blendOnly)->pixels, soft->pixels);
}

TEST(FrameChain, SofteningSkipsADirectionThatAlreadyChangesThatMuch) {
  const Picture p = Grey(8, 100, [](int x, int y) { return (x * 31 + y * 17) % 256; });
  const auto run = [&](uint32_t soften) {
    ProcessingSettings s = Sized(8, 50);
    s.soften = soften << 16;
    FrameProcessor processor;
    return processor.Run(p, s)->pixels;
  };
  // Halving the height is a change of 12800 in 1/256 percent.
  EXPECT_EQ(run(12800), run(0));
  EXPECT_NE(run(12801), run(0));
}

struct FilterCase {
  const char* name;
  Pixel in;
  std::function<void(ProcessingSettings&)> set;
  Pixel want;
};

TEST(FrameChain, ColourFiltersOfThePart) {
  const FilterCase cases[] = {
      {"brightness 200", {200, 100, 50, 77}, [](auto& s) { s.brightness = 200; }, {255, 200, 100, 77}},
      {"brightness 50", {201, 100, 1, 77}, [](auto& s) { s.brightness = 50; }, {100, 50, 0, 77}},
      {"gamma 2", {128, 255, 0, 77}, [](auto& s) { s.gamma = 2.0f; }, {64, 255, 0, 77}},
      {"gamma 0.5", {64, 1, 254, 77}, [](auto& s) { s.gamma = 0.5f; }, {128, 16, 254, 77}},
      {"levels 10", {10, 245, 128, 77}, [](auto& s) { s.levels = 10; }, {0, 255, 128, 77}},
      {"levels 10 near the ends", {11, 244, 9, 77}, [](auto& s) { s.levels = 10; }, {1, 253, 0, 77}},
      {"levels 128", {126, 127, 128, 77}, [](auto& s) { s.levels = 128; }, {0, 255, 255, 77}},
      {"threshold 20, at most 20", {0, 10, 20, 77}, [](auto& s) { s.threshold = 20; }, {0, 0, 0, 77}},
      {"threshold 20, red 21", {0, 0, 21, 77}, [](auto& s) { s.threshold = 20; }, {0, 0, 21, 77}},
      // Gamma comes before the threshold: 40 becomes 6.
      {"gamma then threshold", {40, 40, 40, 77},
       [](auto& s) {
         s.gamma = 2.0f;
         s.threshold = 20;
       },
       {0, 0, 0, 77}},
      // Levels come before brightness: 128 stays 128, then halves.
      {"levels then brightness", {128, 0, 255, 77},
       [](auto& s) {
         s.levels = 10;
         s.brightness = 50;
       },
       {64, 0, 127, 77}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = TrueColour(1, 1, [&](int, int) { return c.in; });
    ProcessingSettings s = Sized(1, 1);
    s.keepAlpha = true;
    c.set(s);
    FrameProcessor processor;
    const WorkFrame* f = processor.Run(p, s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(At(*f, 0, 0), c.want);
  }
}

TEST(FrameChain, NeutralSettingsLeaveTheFrameUntouched) {
  const Picture p = Grey(4, 4, [](int x, int y) { return x * 9 + y; });
  // Gamma within 0.0001 of 1 is skipped; gammas that are no positive finite number count as 1.
  for (const float gamma : {1.0f, 1.00005f, 0.99995f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()}) {
    ProcessingSettings s = Sized(4, 4);
    s.gamma = gamma;
    FrameProcessor processor;
    EXPECT_EQ(processor.Run(p, s), nullptr) << gamma;
  }
  // An 8-bit frame with no step keeps its indices: the chain gives nothing back.
  Picture indexed;
  indexed.pixels = base::Surface(4, 4, 5);
  FrameProcessor processor;
  EXPECT_EQ(processor.Run(indexed, Sized(4, 4)), nullptr);
}

TEST(FrameChain, EightBitFramesAreReadThroughTheirPalette) {
  Picture indexed;
  indexed.pixels = base::Surface(2, 1, 0);
  indexed.pixels.Row(0)[1] = 7;
  indexed.palette.Set(0, {10, 20, 30});
  indexed.palette.Set(7, {200, 100, 50});
  ProcessingSettings s = Sized(2, 1);
  s.brightness = 50;
  FrameProcessor processor;
  const WorkFrame* f = processor.Run(indexed, s);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(At(*f, 0, 0), (Pixel{15, 10, 5, 0}));
  EXPECT_EQ(At(*f, 1, 0), (Pixel{25, 50, 100, 0}));
}

TEST(FrameChain, AlphaIsScaledWhenKeptAndClearedOtherwise) {
  const Picture p = TrueColour(2, 1, [](int x, int) { return Pixel{0, 0, 0, static_cast<uint8_t>(x ? 200 : 100)}; });
  ProcessingSettings s = Sized(3, 1);
  s.kernel = ResamplingKernel::Triangle;
  s.keepAlpha = true;
  FrameProcessor processor;
  EXPECT_EQ(At(*processor.Run(p, s), 1, 0)[3], 150);
  s.keepAlpha = false;
  EXPECT_EQ(At(*processor.Run(p, s), 1, 0)[3], 0);
}

TEST(FrameChain, MedianOfEachChannel) {
  // The centre pixel's channels each take the median of their nine values; the border and
  // alpha are copied.
  const int blue[9] = {9, 1, 8, 2, 7, 3, 6, 4, 5};
  const Picture p = TrueColour(3, 3, [&](int x, int y) {
    const int i = y * 3 + x;
    return Pixel{static_cast<uint8_t>(blue[i]), static_cast<uint8_t>(i == 4 ? 255 : 10), static_cast<uint8_t>(200 - i),
                 static_cast<uint8_t>(i)};
  });
  ProcessingSettings s = Sized(3, 3);
  s.median = 1;
  s.keepAlpha = true;
  FrameProcessor processor;
  const WorkFrame* f = processor.Run(p, s);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(At(*f, 1, 1), (Pixel{5, 10, 196, 4}));
  EXPECT_EQ(At(*f, 0, 0), (Pixel{9, 10, 200, 0}));
  EXPECT_EQ(At(*f, 2, 2), (Pixel{5, 10, 192, 8}));
}

TEST(FrameChain, VectorMedianRowsMatchTheScalarOnes) {
  std::mt19937 random(5);
  quarn_test::ForEachVectorLevel(MedianRowTable(), [&](const MedianRows& candidate, const MedianRows& scalar) {
    for (int width = 3; width < 40; ++width) {
      std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>(static_cast<size_t>(width) * 4));
      for (auto& r : rows) {
        for (auto& b : r) b = static_cast<uint8_t>(random());
      }
      quarn_test::GuardedPicture got(RowBytes(width), 1, 16, 0);
      quarn_test::GuardedPicture want(RowBytes(width), 1, 16, 0);
      candidate.row(rows[0].data(), rows[1].data(), rows[2].data(), got.Row(0), width);
      scalar.row(rows[0].data(), rows[1].data(), rows[2].data(), want.Row(0), width);
      ASSERT_EQ(got.StrayWrite(), "") << width;
      ASSERT_EQ(quarn_test::FirstDifference(got.Bytes(), want.Bytes()), "") << width;
    }
  });
}

TEST(SelectiveDither, TheCounterWalksTheTable) {
  // Blue varies by up to 10 around 96..106 and green and red are flat at 100: every inner pixel
  // lies in a low-contrast area, and its blue goes up to the next multiple of 16 when the
  // table's threshold at the counter is below blue mod 16. Eleven rows take the counter
  // past a multiple of 8 at a row start twice; nine pixels a row wrap it within the row.
  const Picture p = TrueColour(11, 11, [](int x, int y) {
    return Pixel{static_cast<uint8_t>(96 + (x * 3 + y * 5) % 11), 100, 100, 9};
  });
  const std::vector<std::vector<int>> want = {
      {96, 99, 102, 105, 97, 100, 103, 106, 98, 101, 104}, {101, 96, 96, 96, 112, 96, 96, 96, 112, 96, 98},
      {106, 96, 112, 96, 96, 96, 112, 96, 96, 96, 103},    {100, 96, 112, 96, 96, 96, 96, 96, 112, 96, 97},
      {105, 96, 112, 96, 112, 96, 112, 96, 96, 96, 102},   {99, 96, 112, 96, 96, 96, 112, 96, 96, 96, 96},
      {104, 96, 96, 96, 112, 96, 112, 96, 112, 96, 101},   {98, 96, 112, 96, 96, 96, 112, 96, 96, 96, 106},
      {103, 96, 96, 96, 112, 96, 112, 96, 112, 96, 100},   {97, 96, 96, 96, 96, 96, 112, 96, 96, 96, 105},
      {102, 105, 97, 100, 103, 106, 98, 101, 104, 96, 99},
  };
  ProcessingSettings s = Sized(11, 11);
  s.ditherMode = 1;
  s.keepAlpha = true;
  FrameProcessor processor;
  const WorkFrame* f = processor.Run(p, s);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Blue(*f), want);
  EXPECT_EQ(At(*f, 5, 5)[1], 96);  // green 100 (mod 16 = 4) stays below every threshold here
  EXPECT_EQ(At(*f, 5, 5)[3], 0);   // the dithered frame is 24-bit
}

TEST(SelectiveDither, OnlyLowContrastAreasThatAreNotDark) {
  struct Case {
    const char* name;
    Pixel centre, around;
    Pixel want;
  };
  // The counter's first pixel reads threshold 13.
  const Case cases[] = {
      {"spread 7, rounds up past 255", {255, 100, 100, 0}, {248, 100, 100, 0}, {255, 96, 96, 0}},
      {"spread 5 across channels", {110, 62, 45, 0}, {108, 61, 43, 0}, {112, 64, 32, 0}},
      {"flat", {110, 110, 110, 0}, {110, 110, 110, 0}, {110, 110, 110, 0}},
      {"spread 4", {110, 110, 110, 0}, {106, 110, 110, 0}, {110, 110, 110, 0}},
      {"spread 16", {110, 110, 110, 0}, {110, 94, 110, 0}, {110, 110, 110, 0}},
      {"dark", {31, 20, 20, 0}, {25, 20, 20, 0}, {31, 20, 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = TrueColour(3, 3, [&](int x, int y) { return x == 1 && y == 1 ? c.centre : c.around; });
    ProcessingSettings s = Sized(3, 3);
    s.ditherMode = 1;
    FrameProcessor processor;
    EXPECT_EQ(At(*processor.Run(p, s), 1, 1), c.want);
  }
}

TEST(SelectiveDither, RunsAutomaticallyOnlyForEightBitOutputOfLongColourInputs) {
  struct Case {
    uint32_t mode;
    bool output8Bit;
    uint32_t sourceBits;
    uint32_t frames;
    bool runs;
  };
  const Case cases[] = {
      {0, true, 32, 10, true},  {0, true, 32, 9, false}, {0, false, 32, 10, false}, {0, true, 8, 10, false},
      {1, false, 8, 1, true},   {2, true, 32, 10, false},
  };
  // An 8-bit frame, so that sourceBits alone says whether it counts as colour.
  Picture indexed;
  indexed.pixels = base::Surface(3, 3, 0);
  indexed.pixels.Row(1)[1] = 1;
  indexed.palette.Set(0, {100, 100, 100});
  indexed.palette.Set(1, {103, 104, 105});
  for (const Case& c : cases) {
    ProcessingSettings s = Sized(3, 3);
    s.ditherMode = c.mode;
    s.output8Bit = c.output8Bit;
    s.sourceBits = c.sourceBits;
    s.framesInRange = c.frames;
    FrameProcessor processor;
    EXPECT_EQ(processor.Run(indexed, s) != nullptr, c.runs)
        << "mode " << c.mode << ", 8-bit output " << c.output8Bit << ", bits " << c.sourceBits << ", frames "
        << c.frames;
  }
}

}  // namespace
}  // namespace media
