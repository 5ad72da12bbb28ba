// The best palette: the box reduction, the placement into slots, the nearest-colour map, and
// GFileBestPalette and the 8-bit output conversion over real inputs (counting runs, reserved
// system colours, palette method 2, cancels, two inputs converting at once).
#include <gtest/gtest.h>
#include <moxutil.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "media/best_palette.h"
#include "media/colour_keys.h"
#include "media/frame_share.h"
#include "media/gfile.h"
#include "media_files.h"
#include "temp_folder.h"

namespace media {
namespace {

using namespace media_test;

std::vector<std::pair<std::string, int>> g_messages;
std::function<bool(const std::string&)> g_cancel;

uint8_t Record(const char* text, int kind) {
  g_messages.emplace_back(text, kind);
  return g_cancel && g_cancel(text) ? 1 : 0;
}

// The messages other than the list's "Opening ..." texts.
std::vector<std::pair<std::string, int>> Messages() {
  std::vector<std::pair<std::string, int>> m;
  for (const auto& message : g_messages) {
    if (message.first.rfind("Opening ", 0) != 0) m.push_back(message);
  }
  return m;
}

int CountStartingWith(const std::string& prefix) {
  int n = 0;
  for (const auto& [t, k] : g_messages) n += t.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

std::vector<uint32_t> Histogram(std::initializer_list<std::pair<base::Rgb, uint32_t>> colours) {
  std::vector<uint32_t> h(kColourKeys, 0);
  for (const auto& [c, n] : colours) h[ColourKey(c.red, c.green, c.blue)] += n;
  return h;
}

base::Rgb Entry(const uint8_t* palette, size_t e) { return {palette[3 * e], palette[3 * e + 1], palette[3 * e + 2]}; }

class BestPaletteInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    g_cancel = nullptr;
  }
  void TearDown() override { g_cancel = nullptr; }

  // A true-colour (24-bit, top row first) TGA picture whose pixel (x, y) is colour(x, y).
  std::string Picture(const std::string& name, int width, int height,
                      const std::function<base::Rgb(int, int)>& colour) {
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, static_cast<uint32_t>(width));
    Put16(b, static_cast<uint32_t>(height));
    b.insert(b.end(), {24, 0x20});
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const base::Rgb c = colour(x, y);
        b.insert(b.end(), {c.blue, c.green, c.red});
      }
    }
    const std::string path = (dir_ / name).string();
    WriteFile(path, b);
    return path;
  }
  // A picture of many colours: 32 x 32 of a smooth red-green-blue ramp.
  std::string ManyColours(const std::string& name = "many.tga") {
    return Picture(name, 32, 32, [](int x, int y) {
      return base::Rgb{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), static_cast<uint8_t>((x + y) * 4)};
    });
  }
  // A raw frame file of 4 x 2 frames; frame k is all index k and brings palette `palettes[k]`
  // when it differs from the frame before (palette p: entry e is (e, 40 p, 255 - e)).
  std::string RawWithPalettes(const std::vector<int>& palettes) {
    Bytes b = {'R', 'A', 'W', 'B'};
    Put32(b, static_cast<uint32_t>(palettes.size()));
    Put32(b, 4);
    Put32(b, 2);
    Put32(b, static_cast<uint32_t>(-40));
    for (size_t k = 0; k < palettes.size(); ++k) {
      if (k == 0 || palettes[k] != palettes[k - 1]) {
        Put32(b, 0);
        for (int e = 0; e < 256; ++e) {
          b.insert(b.end(), {static_cast<uint8_t>(e), static_cast<uint8_t>(40 * palettes[k]), static_cast<uint8_t>(255 - e)});
        }
      }
      Put32(b, 1);
      b.insert(b.end(), 8, static_cast<uint8_t>(k));
    }
    const std::string path = (dir_ / "palettes.raw").string();
    WriteFile(path, b);
    return path;
  }

  struct Range {
    uint32_t flags = 1;
    uint32_t limit = 65536;
    uint32_t first = 0;
    uint32_t count = 256;
    uint32_t reserved = 0;
    uint32_t system = 0;
  };
  static GFilePtr Open(const std::string& name, Range r) {
    return GFilePtr(GFileOpen(name.c_str(), r.flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, r.limit, r.first, r.count,
                              r.reserved, r.system, 0, nullptr, nullptr, Record));
  }
  static uint32_t Best(GFileInput* analysis, uint8_t* palette) {
    return GFileBestPalette(analysis, palette, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 1.0f, 0);
  }

  quarn_test::TempFolder folder_{"best_palette"};
  const std::filesystem::path dir_ = folder_.Path();
};

TEST(BoxReduction, GivesTheCountedColoursOrSplitsWhereTheErrorDropsMost) {
  struct Case {
    const char* what;
    std::vector<uint32_t> histogram;
    int target;
    std::set<std::array<int, 3>> colours;
  };
  const Case cases[] = {
      {"nothing counted", std::vector<uint32_t>(kColourKeys, 0), 8, {}},
      {"one colour, kept exactly", Histogram({{{255, 0, 4}, 7}}), 8, {{255, 0, 4}}},
      {"two colours into two", Histogram({{{0, 0, 0}, 1}, {{252, 252, 252}, 1}}), 2, {{0, 0, 0}, {255, 255, 255}}},
      {"three colours into eight: the gains reach 0", Histogram({{{255, 0, 0}, 5}, {{0, 255, 0}, 3}, {{0, 0, 255}, 1}}),
       8, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
      // Two clusters: one box each, the mean 4 x sum / count truncated at 6 bits.
      {"two clusters into two",
       Histogram({{{0, 0, 0}, 1}, {{8, 0, 0}, 1}, {{200, 200, 200}, 3}, {{208, 200, 200}, 1}}), 2,
       {{4, 0, 0}, {202, 200, 200}}},
      {"one box when the target is one", Histogram({{{0, 0, 0}, 1}, {{8, 0, 0}, 3}}), 1, {{6, 0, 0}}},
  };
  for (const Case& c : cases) {
    std::set<std::array<int, 3>> got;
    for (const base::Rgb rgb : ReduceColours(c.histogram, c.target)) got.insert({rgb.red, rgb.green, rgb.blue});
    EXPECT_EQ(got, c.colours) << c.what;
  }
}

TEST(BoxReduction, RefinementMovesColoursTowardTheirKeysAndKeepsTheirNumber) {
  const std::vector<uint32_t> h = Histogram({{{0, 0, 0}, 10}, {{100, 100, 100}, 10}, {{104, 100, 100}, 10}});
  std::vector<base::Rgb> colours = {{0, 0, 0}, {60, 60, 60}};
  RefineColours(h, colours);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0], (base::Rgb{2, 2, 2}));  // the middle of the values key 0 stands for
  EXPECT_EQ(colours[1], (base::Rgb{104, 102, 102}));
}

TEST(Placement, TheCheapestChangeGoesFirstAndABusySlotKeepsItsColourWhenItCan) {
  // Slot 5 holds (100, 100, 100) and every pixel of the frame on screen uses it.
  std::array<uint32_t, 256> usage{};
  usage[5] = 1000;
  struct Case {
    const char* what;
    std::vector<base::Rgb> colours;
    int slot5;  // the colour slot 5 gets, or -1 to keep its own
  };
  const Case cases[] = {
      // The exact colour costs nothing there, and the larger usage wins the tie: placed first.
      {"the old colour comes back", {{0, 0, 200}, {100, 100, 100}, {0, 200, 0}}, 1},
      // No exact match: every pair with an unused slot costs 0 and goes first, so the busy slot
      // is left as it was while unused slots remain.
      {"no exact match", {{0, 0, 200}, {104, 100, 100}}, -1},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 768> palette{};
    for (size_t e = 0; e < 8; ++e) palette[3 * e] = static_cast<uint8_t>(20 * e);
    palette[15] = palette[16] = palette[17] = 100;
    PlaceColours(c.colours, palette, {0, 8}, usage);
    const base::Rgb expected = c.slot5 < 0 ? base::Rgb{100, 100, 100} : c.colours[static_cast<size_t>(c.slot5)];
    EXPECT_EQ(Entry(palette.data(), 5), expected) << c.what;
    std::set<std::array<int, 3>> placed;
    for (size_t e = 0; e < 8; ++e) placed.insert({palette[3 * e], palette[3 * e + 1], palette[3 * e + 2]});
    for (const base::Rgb rgb : c.colours) EXPECT_TRUE(placed.count({rgb.red, rgb.green, rgb.blue})) << c.what;
  }
}

TEST(Placement, WithoutAFrameOnScreenColoursGoNearTheirNumberAndDistance) {
  // All slots unused and black: costs and usages tie, distances tie, so |j - k| decides.
  std::array<uint8_t, 768> palette{};
  const std::array<uint32_t, 256> usage{};
  const std::vector<base::Rgb> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  PlaceColours(colours, palette, {100, 8}, usage);
  EXPECT_EQ(Entry(palette.data(), 100), colours[2]);
  EXPECT_EQ(Entry(palette.data(), 101), colours[1]);
  EXPECT_EQ(Entry(palette.data(), 102), colours[0]);
  EXPECT_EQ(Entry(palette.data(), 103), (base::Rgb{}));
}

TEST(NearestColourMap, SearchesTheRangeFromTheSameIndexAndPrefersItOnTies) {
  std::array<uint8_t, 768> source{};
  std::array<uint8_t, 768> output{};
  for (size_t e = 0; e < 256; ++e) {
    source[3 * e] = output[3 * e] = static_cast<uint8_t>(e);
  }
  output[3 * 20] = 19;  // entries 19 and 20 are equal: each source index keeps its own
  const auto same = NearestColourMap(source, output, 0, 256);
  EXPECT_EQ(same[7], 7);
  EXPECT_EQ(same[19], 19);
  EXPECT_EQ(same[20], 20);
  const auto range = NearestColourMap(source, output, 16, 32);
  EXPECT_EQ(range[3], 16);    // below the range: its nearest entry
  EXPECT_EQ(range[30], 30);   // inside: itself
  EXPECT_EQ(range[200], 47);  // above: the range's top
}

TEST_F(BestPaletteInputs, ThreeColoursIntoEightHoldForOneFrameOrToTheEnd) {
  const auto colour = [](int x, int) {
    return x % 3 == 0 ? base::Rgb{255, 0, 0} : x % 3 == 1 ? base::Rgb{0, 255, 0} : base::Rgb{0, 0, 255};
  };
  Picture("rgb1.tga", 6, 2, colour);
  Picture("rgb2.tga", 6, 2, colour);
  GFilePtr analysis = Open((dir_ / "rgb?.tga*1-2").string(), {.limit = 1, .first = 100, .count = 8, .system = 2});
  ASSERT_NE(analysis, nullptr);
  uint8_t palette[768] = {};
  EXPECT_EQ(Best(analysis.get(), palette), 1u);
  std::set<std::array<int, 3>> placed;
  for (size_t e = 100; e < 103; ++e) placed.insert({palette[3 * e], palette[3 * e + 1], palette[3 * e + 2]});
  EXPECT_EQ(placed, (std::set<std::array<int, 3>>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
  for (size_t e = 0; e < 256; ++e) {
    if (e < 100 || e >= 103) {
      EXPECT_EQ(Entry(palette, e), (base::Rgb{})) << e;
    }
  }
  EXPECT_EQ(Messages().front(), (std::pair<std::string, int>{"Processing frame 1 of 3...", 1}));
  EXPECT_EQ(Messages()[1], (std::pair<std::string, int>{"Reducing the number of colors (1%)...", 1}));
  EXPECT_EQ(Messages().back(), (std::pair<std::string, int>{"Minimizing palette changes...", 1}));
  g_messages.clear();
  EXPECT_EQ(Best(analysis.get(), palette), 65536u);  // the second frame is the last
  EXPECT_EQ(Messages().front(), (std::pair<std::string, int>{"Processing frame 2 of 3...", 1}));
}

TEST_F(BestPaletteInputs, SystemColoursTakeTwentySlotsAndTheOther236AreNew) {
  GFilePtr analysis = Open(ManyColours(), {});
  ASSERT_NE(analysis, nullptr);
  uint8_t palette[768] = {};
  EXPECT_EQ(Best(analysis.get(), palette), 65536u);
  for (uint32_t e : {0u, 7u, 9u, 246u, 250u, 255u}) EXPECT_EQ(Entry(palette, e), SystemColourOf(e)) << e;
  std::set<std::array<int, 3>> fresh;
  for (size_t e = 10; e < 246; ++e) fresh.insert({palette[3 * e], palette[3 * e + 1], palette[3 * e + 2]});
  EXPECT_EQ(fresh.size(), 236u);
  EXPECT_EQ(CountStartingWith("Reducing the number of colors"), 235);  // one step per box after the first
  EXPECT_EQ(g_messages[g_messages.size() - 2].first, "Reducing the number of colors (100%)...");
}

TEST_F(BestPaletteInputs, PaletteMethodTwoEndsTheRunWhereTheSourcePaletteChanges) {
  GFilePtr analysis = Open(RawWithPalettes({0, 0, 0, 1, 1, 1}), {.flags = 3, .system = 2});
  ASSERT_NE(analysis, nullptr);
  uint8_t palette[768] = {};
  EXPECT_EQ(Best(analysis.get(), palette), 3u);
  EXPECT_EQ(Entry(palette, 0), (base::Rgb{0, 0, 255}));  // index 0 of palette 0, counted in frame 1
  g_messages.clear();
  // The fourth frame, fetched and held back, starts the next run.
  EXPECT_EQ(Best(analysis.get(), palette), 65536u);
  EXPECT_EQ(g_messages.front(), (std::pair<std::string, int>{"Processing frame 4 of 7...", 1}));
  std::set<std::array<int, 3>> colours;
  for (size_t e = 0; e < 256; ++e) colours.insert({palette[3 * e], palette[3 * e + 1], palette[3 * e + 2]});
  EXPECT_TRUE(colours.count({0, 40, 255}));  // frame 4's index 3 through palette 1, at 6 bits
}

TEST_F(BestPaletteInputs, CancelsKeepThePaletteWhileCountingAndTheBoxesMadeWhileReducing) {
  struct Case {
    const char* cancelAt;
    int nth;
    uint32_t result;
    size_t changed;  // entries that differ from the marker afterwards
  };
  const Case cases[] = {
      {"Processing frame", 1, 0u, 0},
      {"Reducing the number of colors", 3, 65536u, 3},  // two steps done: three boxes
  };
  const std::string many = ManyColours();
  for (const Case& c : cases) {
    g_messages.clear();
    int seen = 0;
    g_cancel = [&](const std::string& text) { return text.rfind(c.cancelAt, 0) == 0 && ++seen == c.nth; };
    GFilePtr analysis = Open(many, {.count = 16, .system = 2});
    ASSERT_NE(analysis, nullptr);
    uint8_t palette[768];
    std::memset(palette, 0x11, sizeof palette);
    EXPECT_EQ(Best(analysis.get(), palette), c.result) << c.cancelAt;
    size_t changed = 0;
    for (size_t e = 0; e < 256; ++e) changed += Entry(palette, e) == base::Rgb{0x11, 0x11, 0x11} ? 0 : 1;
    EXPECT_EQ(changed, c.changed) << c.cancelAt;
  }
}

TEST_F(BestPaletteInputs, EightBitSourcesKeepOrMapTheirPalette) {
  const std::string raw = (dir_ / "frames.raw").string();
  WriteFile(raw, Raw(2));  // palette bytes 0, 1, 2, ...; frame k all index k + 1
  struct Case {
    Range range;
    uint8_t index;  // of the first frame's pixels
    bool ownPalette;
  };
  const Case cases[] = {
      {{}, 1, true},
      {{.first = 16, .count = 32}, 16, false},  // entry 1 mapped into the range: its nearest is 16
  };
  for (const Case& c : cases) {
    GFilePtr input = Open(raw, c.range);
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
    EXPECT_EQ(input->output[0], c.index);
    EXPECT_EQ(std::memcmp(input->outputPalette, input->sourcePalette, 768) == 0, c.ownPalette);
  }
}

TEST_F(BestPaletteInputs, TrueColourFramesMapToTheNearestEntryOfTheBuiltPalette) {
  const std::string path = Picture("two.tga", 4, 1, [](int x, int) {
    return x < 2 ? base::Rgb{200, 40, 40} : base::Rgb{40, 40, 200};
  });
  GFilePtr input = Open(path, {});
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
  const uint8_t* out = input->output;
  EXPECT_EQ(out[0], out[1]);
  EXPECT_NE(out[1], out[2]);
  // Each colour is a box of one key: its 6-bit components expanded.
  EXPECT_EQ(Entry(input->outputPalette, out[0]), (base::Rgb{203, 40, 40}));
  EXPECT_EQ(Entry(input->outputPalette, out[3]), (base::Rgb{40, 40, 203}));
  EXPECT_GE(out[0], 10);  // new colours avoid the system colours' slots
  EXPECT_LT(out[0], 246);
}

TEST_F(BestPaletteInputs, APaletteFileGivesItsPaletteAndPixelsMapIntoIt) {
  const std::string raw = (dir_ / "palette.raw").string();
  WriteFile(raw, Raw(1));  // entry e is (3e, 3e + 1, 3e + 2), bytes wrapping at 256
  const std::string path = Picture("grey.tga", 2, 1, [](int x, int) {
    return x == 0 ? base::Rgb{30, 31, 32} : base::Rgb{61, 61, 61};
  });
  GFilePtr input(GFileOpen(path.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, raw.c_str(),
                           nullptr, Record));
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
  for (size_t e = 0; e < 256; ++e) {
    EXPECT_EQ(Entry(input->outputPalette, e), (base::Rgb{uint8_t(3 * e), uint8_t(3 * e + 1), uint8_t(3 * e + 2)}));
  }
  EXPECT_EQ(input->output[0], 10);  // (30, 31, 32) exactly
  EXPECT_EQ(input->output[1], 20);  // (60, 61, 62): the same 6-bit key as (61, 61, 61)
}

TEST_F(BestPaletteInputs, AMissingPaletteFileFailsTheFrame) {
  GFilePtr input(GFileOpen(ManyColours().c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0,
                           (dir_ / "missing.tga").string().c_str(), nullptr, Record));
  ASSERT_NE(input, nullptr);
  EXPECT_FALSE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
  EXPECT_EQ(g_messages.back(), (std::pair<std::string, int>{"Error opening palette graphics file.", 2}));
  EXPECT_EQ(CountStartingWith("Error opening palette graphics file."), 1);
}

// Every delivered frame's indices and palette.
std::vector<std::vector<uint8_t>> Convert(const std::string& name, uint32_t limit) {
  GFilePtr input(GFileOpen(name.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, limit, 0, 256, 20, 0, 0, nullptr,
                           nullptr, nullptr));
  std::vector<std::vector<uint8_t>> frames;
  while (input && !input->atEnd && frames.size() < 100) {
    if (!GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0)) break;
    std::vector<uint8_t> f(input->output, input->output + input->outputPitch * uint32_t(input->windowHeight));
    f.insert(f.end(), input->outputPalette, input->outputPalette + 768);
    frames.push_back(std::move(f));
  }
  return frames;
}

TEST_F(BestPaletteInputs, TwoInputsConvertAtOnceOnTwoThreadsAsOneAtATime) {
  for (int k = 1; k <= 4; ++k) {
    Picture("seq" + std::to_string(k) + ".tga", 24, 16, [k](int x, int y) {
      return base::Rgb{static_cast<uint8_t>(x * 10 + k * 7), static_cast<uint8_t>(y * 15), static_cast<uint8_t>(k * 50)};
    });
  }
  const std::string a = (dir_ / "seq?.tga*1-4").string();
  const std::string b = ManyColours();
  const auto aAlone = Convert(a, 2);
  const auto bAlone = Convert(b, 2);
  ASSERT_EQ(aAlone.size(), 4u);
  ASSERT_EQ(bAlone.size(), 1u);
  EXPECT_NE(aAlone[0], aAlone[2]);  // a new palette every second frame, at the other place
  std::vector<std::vector<uint8_t>> aTogether;
  std::vector<std::vector<uint8_t>> bTogether;
  std::thread first([&] { aTogether = Convert(a, 2); });
  std::thread second([&] { bTogether = Convert(b, 2); });
  first.join();
  second.join();
  EXPECT_EQ(aTogether, aAlone);
  EXPECT_EQ(bTogether, bAlone);
}

}  // namespace
}  // namespace media

namespace media {
namespace {

TEST_F(BestPaletteInputs, FramesTheAnalysisReadAheadStandInForTheInputsOwn) {
  // Twelve flat frames of twelve colours, a palette every five frames: each delivered frame
  // must show its own colour, as a conversion of that picture alone does, also after a reset.
  const auto colourOf = [](int k) {
    return base::Rgb{static_cast<uint8_t>(20 * k), static_cast<uint8_t>(240 - 20 * k), static_cast<uint8_t>(100 + k)};
  };
  std::vector<base::Rgb> alone;
  for (int k = 1; k <= 12; ++k) {
    const std::string path = Picture("flat" + std::to_string(100 + k) + ".tga", 8, 4, [&](int, int) {
      return colourOf(k);
    });
    GFilePtr single = Open(path, {});
    ASSERT_NE(single, nullptr);
    ASSERT_TRUE(GFileGet(single.get(), 0, 0, 0, 100, 1.0f, 0));
    alone.push_back(Entry(single->outputPalette, single->output[0]));
  }
  GFilePtr input = Open((dir_ / "flat???.tga*101-112").string(), {.limit = 5});
  ASSERT_NE(input, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < alone.size(); ++k) {
      ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
      EXPECT_EQ(Entry(input->outputPalette, input->output[0]), alone[k]) << "pass " << pass << ", frame " << k;
      EXPECT_EQ(input->output[0], input->output[8 * 4 - 1]);
    }
    EXPECT_TRUE(input->atEnd);
    GFileReset(input.get());
  }
}

TEST(FrameShare, HandsOverKeptFramesInOrderAndOnlyForTheSameProcessing) {
  std::vector<uint8_t> pixels(2 * 4 * 4);
  FrameView view;
  view.width = 2;
  view.height = 2;  // 2 x 2, 16 bytes
  view.colour = pixels.data();
  ProcessingSettings settings;
  settings.framesInRange = 20;
  FrameShare share;
  for (uint8_t index = 3; index < 6; ++index) {
    pixels[0] = index;
    share.Keep(index, settings, view);
  }
  share.Keep(4, settings, view);  // already kept: not again
  EXPECT_TRUE(share.Reached(5));
  EXPECT_FALSE(share.Reached(6));
  WorkFrame taken;
  ProcessingSettings otherRange = settings;
  otherRange.framesInRange = 10;  // the same frames: the automatic dither runs for both
  ASSERT_TRUE(share.Take(4, otherRange, taken));  // frame 3 is dropped on the way
  EXPECT_EQ(taken.pixels[0], 4);
  EXPECT_EQ(taken.width, 2);
  EXPECT_FALSE(share.Take(3, settings, taken));
  ProcessingSettings brighter = settings;
  brighter.brightness = 120;
  EXPECT_FALSE(share.Take(5, brighter, taken));
  otherRange.framesInRange = 9;  // no automatic dither: other frames
  EXPECT_FALSE(share.Take(5, otherRange, taken));
  ASSERT_TRUE(share.Take(5, settings, taken));
  EXPECT_EQ(taken.pixels[0], 5);
  EXPECT_FALSE(share.Take(6, settings, taken));
}

}  // namespace
}  // namespace media
