// The generic frame input: the choice of reader, the record's facts, frame ranges, rates,
// the window, lists and sequences, the command-line switches and damaged inputs.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/gfile.h"
#include "media/gfile_geometry.h"
#include "media/picture_jpeg.h"
#include "media/picture_tiff.h"
#include "media/pictures.h"
#include "media_files.h"
#include "temp_folder.h"

namespace media {
namespace {

using namespace media_test;

std::vector<std::pair<std::string, int>> g_messages;

uint8_t Record(const char* text, int kind) {
  g_messages.emplace_back(text, kind);
  return 0;
}

const std::string kFlic = std::string(QUARN_TEST_DATA_DIR) + "/flic/";

// A grey JPEG of `width` x `height`: a smooth ramp, or noise (which compresses badly).
Bytes GreyJpeg(uint32_t width, uint32_t height, bool noise = false) {
  Bytes grey(size_t{width} * height);
  uint32_t seed = 12345;
  for (size_t i = 0; i < grey.size(); ++i) {
    seed = seed * 1103515245 + 12345;
    grey[i] = static_cast<uint8_t>(noise ? seed >> 24 : i % width);
  }
  return EncodeJpeg(JpegSourceRows{grey, width, height, width, 1, false}, 100);
}

// A palette TIFF of `width` x `height`.
Bytes PaletteTiff(int width, int height) {
  Picture picture;
  picture.pixels = base::Surface(width, height, 3);
  return EncodeTiff(picture);
}

class GFile : public ::testing::Test {
 protected:
  void SetUp() override { g_messages.clear(); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), bytes);
    return path.string();
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    return Write(name, Bytes(text.begin(), text.end()));
  }
  GFilePtr Open(const std::string& name, uint32_t flags = 1, uint32_t first = 0, uint32_t last = 0,
                uint32_t outN = 0, uint32_t outD = 0) {
    return GFilePtr(GFileOpen(name.c_str(), flags, 0, 0, outN, outD, 0, 0, 0, 0, 0, 0, first, last, 0, 0, 256, 0, 0, 0,
                              nullptr, nullptr, Record));
  }
  // The first pixel of every frame delivered.
  static std::vector<int> FirstPixels(GFileInput* input) {
    std::vector<int> pixels;
    while (!input->atEnd && pixels.size() < 1000) {
      if (!GFileGet(input, 0, 0, 0, 100, 1.0f, 0)) break;
      pixels.push_back(input->output[0]);
    }
    return pixels;
  }
  bool Said(const std::string& text, int kind) const {
    for (const auto& [t, k] : g_messages) {
      if (t == text && k == kind) return true;
    }
    return false;
  }

  quarn_test::TempFolder folder_{"gfile"};
  const std::filesystem::path dir_ = folder_.Path();
};

TEST_F(GFile, KindsAreChosenInTheTablesOrderWithTheirFacts) {
  struct Case {
    std::string name;
    Bytes content;
    int kind;  // 0: no reader takes it
    const char* kindName;
    uint32_t frames;
    int width, height;
    uint32_t rateN, rateD;
    int sound;
  };
  const Bytes quarn = Quarn(3);
  ASSERT_FALSE(quarn.empty());
  Picture picture;
  picture.pixels = base::Surface(5, 3, 1);
  const Bytes png = EncodePng(picture);
  const Case cases[] = {
      // Animated GIFs are left to the movie attempts, where a reader of our own composes them.
      {"two.gif", Gif(2), GFILE_DIRECTSHOW, "DirectShow", 2, 1, 1, 10, 1, 0},
      {"scan.tif", PaletteTiff(6, 5), GFILE_TIF, "TIF still image", 1, 6, 5, 15, 1, 0},
      {"photo.jpg", GreyJpeg(7, 3), GFILE_JPEG, "JPEG still image", 1, 7, 3, 15, 1, 0},
      {"photo.dat", GreyJpeg(7, 3), GFILE_JPEG, "JPEG still image", 1, 7, 3, 15, 1, 0},
      // Large JPEGs are left to the movie readers, and so are JPEGs named as QuickTime movies.
      {"big.jpg", GreyJpeg(2048, 2048, true), 0, "", 0, 0, 0, 0, 0, 0},
      {"wide.jpg", GreyJpeg(8193, 2), 0, "", 0, 0, 0, 0, 0, 0},
      {"photo.mov", GreyJpeg(7, 3), 0, "", 0, 0, 0, 0, 0, 0},
      {"one.gif", Gif(1), GFILE_GIF, "GIF still image", 1, 1, 1, 15, 1, 0},
      {"sound.wav", Wave(8000, 8000), GFILE_SOUND_ONLY, "Sound-only", 16, 4, 4, 15, 1, 1},
      {"frames.raw", Raw(3), GFILE_RAW, "", 3, 4, 2, 25, 1, 0},
      {"picture.bmp", Bmp(5, 3), GFILE_BMP, "BMP still image", 1, 5, 3, 15, 1, 0},
      {"picture.png", png, GFILE_PNG, "PNG still image", 1, 5, 3, 15, 1, 0},
      // Named as a GIF, a PNG by content.
      {"png.gif", png, GFILE_PNG, "PNG still image", 1, 5, 3, 15, 1, 0},
      {"anim.qrn", quarn, GFILE_QUARN, "Quarn", 3, 8, 8, 25, 1, 0},
      {"show.exe", ProgramWith(quarn), GFILE_QUARN, "Quarn", 3, 8, 8, 25, 1, 0},
      {"plain.scr", ProgramWith({}), 0, "", 0, 0, 0, 0, 0, 0},  // a program without an animation
      {"list.lst", {}, GFILE_LIST, "List", 4, 5, 3, 25, 1, 0},
      {"text.txt", {'h', 'i'}, 0, "", 0, 0, 0, 0, 0, 0},
      // Without an extension each reader's own is tried: here the raw frame file's.
      {"clip", {}, GFILE_RAW, "", 3, 4, 2, 25, 1, 0},
  };
  ASSERT_GE(cases[4].content.size(), 3'500'000u);
  Write("clip.raw", Raw(3));
  Write("members/a.raw", Raw(3));
  Write("members/b.bmp", Bmp(5, 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (dir_ / c.name).string();
    if (c.name == "list.lst") {
      path = WriteText(c.name, "members/a.raw\nmembers/b.bmp\n");
      // Members are found from the current folder, as scripts find theirs.
      std::filesystem::current_path(dir_);
    } else if (c.name != "clip") {
      Write(c.name, c.content);
    }
    g_messages.clear();
    GFilePtr input = Open(path);
    if (c.kind == 0) {
      EXPECT_EQ(input, nullptr);
      EXPECT_TRUE(Said("Error opening: " + path, 2));
      continue;
    }
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->kind, c.kind);
    EXPECT_STREQ(input->kindName, c.kindName);
    EXPECT_EQ(input->totalFrames, c.frames);
    EXPECT_EQ(input->sourceWidth, c.width);
    EXPECT_EQ(input->sourceHeight, c.height);
    EXPECT_EQ(input->nativeRateNumerator, c.rateN);
    EXPECT_EQ(input->nativeRateDenominator, c.rateD);
    EXPECT_EQ(input->hasSound, c.sound);
    EXPECT_EQ(input->outputFrameCount, c.frames);
    EXPECT_EQ(FirstPixels(input.get()).size(), c.frames);
  }
  // A FLIC from outside the project: its frames without the ring frame, at its own rate.
  GFilePtr flic = Open(kFlic + "2422.flc");
  ASSERT_NE(flic, nullptr);
  EXPECT_EQ(flic->kind, GFILE_FLIC);
  EXPECT_STREQ(flic->kindName, "Flic");
  EXPECT_EQ(flic->totalFrames, 27u);
  EXPECT_EQ(flic->outputRateValue, -17100);
  EXPECT_EQ(FirstPixels(flic.get()).size(), 27u);
  EXPECT_EQ(flic->outputPitch, 320u);
}

// Pictures of the image layer report 8 or 24 bits and their alpha; BMP and PNG pictures wider
// or taller than 8192 are left to the readers after theirs.
TEST_F(GFile, PicturesReportBitsAndAlpha) {
  Picture indexed;
  indexed.pixels = base::Surface(3, 2, 7);
  TrueColourPicture colour{3, 2, Bytes(24, 0x80)};
  Bytes tooWide = Bmp(9000, 1);
  struct Case {
    const char* name;
    Bytes content;
    int kind;  // 0: no reader takes it
    uint32_t bits;
    int alpha;
  };
  const Case cases[] = {
      {"indexed.bmp", EncodeBmp(indexed), GFILE_BMP, 8, 0},
      {"colour.bmp", EncodeBmp(colour), GFILE_BMP, 24, 0},
      {"indexed.png", EncodePng(indexed), GFILE_PNG, 8, 0},
      {"colour.png", EncodePng(colour, false), GFILE_PNG, 24, 0},
      {"alpha.png", EncodePng(colour, true), GFILE_PNG, 24, 1},
      {"wide.bmp", tooWide, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.content);
    GFilePtr input = Open(path, 0);
    if (c.kind == 0) {
      EXPECT_EQ(input, nullptr);
      continue;
    }
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->kind, c.kind);
    EXPECT_EQ(input->readerBits, c.bits);
    EXPECT_EQ(input->hasAlpha, c.alpha);
    EXPECT_EQ(input->sourceWidth, 3);
    EXPECT_EQ(FirstPixels(input.get()).size(), 1u);
  }
}

TEST_F(GFile, FrameRangesAndRateConversionChooseTheSourceFrames) {
  struct Case {
    uint32_t first, last, outN, outD;
    std::vector<int> pixels;  // frame k of the input is all k + 1
  };
  // Ten frames at 25 per second.
  const std::string raw = Write("ten.raw", Raw(10));
  const Case cases[] = {
      {0, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {3, 5, 0, 0, {3, 4, 5}},
      {12, 0, 0, 0, {10}},          // a first frame beyond the total is the last
      {0, 0, 50, 1, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10}},
      {0, 0, 25, 2, {1, 3, 5, 7, 9}},
      {0, 0, 5, 1, {1, 6}},
      {2, 9, 5, 1, {2}},
      {0, 0, 1, 1000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // no output frame at that rate: the source rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last << " at " << c.outN << "/" << c.outD);
    GFilePtr input = Open(raw, 1, c.first, c.last, c.outN, c.outD);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->outputFrameCount, c.pixels.size());
    EXPECT_EQ(FirstPixels(input.get()), c.pixels);
    EXPECT_EQ(input->atEnd, 1);
  }
  // A still picture at 30 per second: two frames of the same picture.
  GFilePtr still = Open(Write("p.bmp", Bmp(5, 3, 7)), 1, 0, 0, 30, 1);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(FirstPixels(still.get()), (std::vector<int>{7, 7}));
  EXPECT_EQ(still->outputRateValue, -3333);
  // 100 frames at 30 per second to 15: 50 frames, each after two source frames.
  GFilePtr fast(GFileOpen(Write("fast.raw", Raw(100)).c_str(), 1, 30, 1, 15, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0,
                          0, nullptr, nullptr, nullptr));
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->sourceRateNumerator, 30u);
  EXPECT_EQ(fast->outputFrameCount, 50u);
  ASSERT_TRUE(GFileGet(fast.get(), 0, 0, 0, 100, 1.0f, 0));
  ASSERT_TRUE(GFileGet(fast.get(), 0, 0, 0, 100, 1.0f, 0));
  EXPECT_EQ(fast->sourceFramesFetched, 3u);
  EXPECT_EQ(fast->output[0], 3);
}

TEST_F(GFile, ProgressCountsOutputFramesAndACancelStopsTheFetch) {
  static int answered = 0;
  GFilePtr input(GFileOpen(Write("r.raw", Raw(4)).c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 256, 0, 0, 0,
                           nullptr, "Converting", [](const char* text, int kind) -> uint8_t {
                             g_messages.emplace_back(text, kind);
                             return ++answered == 3 ? 1 : 0;
                           }));
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
  EXPECT_TRUE(Said("Converting frame 2 of 5...", 0));
  EXPECT_TRUE(Said("Skipping frame 1...", 1));
  EXPECT_FALSE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));  // the third answer cancels
  EXPECT_EQ(input->outputFramesDelivered, 1u);
}

TEST_F(GFile, SizesAndTheWindowFollowTheArguments) {
  struct Case {
    int32_t width, height;
    uint32_t flags;
    int32_t scaledWidth, scaledHeight;
  };
  const Case cases[] = {
      {-1, 240, 1, 320, 240}, {-1500, 0, 1, 320, 480},  {-2, -1, 1, 1280, 960},
      {0, 0, 1 | GFILE_HALF_WIDTH | GFILE_HALF_HEIGHT, 320, 240}, {-1, -1, 1, 640, 480}, {100, -1, 1, 100, 75},
  };
  for (const Case& c : cases) {
    GFileInput input{};
    input.sourceWidth = 640;
    input.sourceHeight = 480;
    input.requestedWidth = c.width;
    input.requestedHeight = c.height;
    input.flags = c.flags;
    ASSERT_TRUE(ApplySizes(input, 0, 0));
    EXPECT_EQ(input.scaledWidth, c.scaledWidth) << c.width << " x " << c.height;
    EXPECT_EQ(input.scaledHeight, c.scaledHeight) << c.width << " x " << c.height;
  }
  GFileInput huge{};
  huge.sourceWidth = 640;
  huge.sourceHeight = 480;
  huge.requestedWidth = -60000;
  EXPECT_FALSE(ApplySizes(huge, 0, 0));

  // The window 10 columns left of the frame: a margin of zeros, then all but 10 columns.
  GFilePtr input(GFileOpen(Write("w.bmp", Bmp(20, 2, 1)).c_str(), 1, 0, 0, 0, 0, 0, 0, -10, 0, 0, 0, 0, 0, 0, 0, 256,
                           0, 0, 0, nullptr, nullptr, nullptr));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->copyWidth, 10);
  EXPECT_EQ(input->marginLeft, -10);
  ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
  EXPECT_EQ(input->output[9], 0);
  EXPECT_EQ(input->output[10], 1);
  EXPECT_EQ(input->output[19], 10);
  // And a window beyond the right edge copies nothing.
  GFileInput outside{};
  outside.scaledWidth = outside.windowWidth = 20;
  outside.scaledHeight = outside.windowHeight = 2;
  ClipWindow(outside, 30, 0);
  EXPECT_EQ(outside.copyWidth, 0);
  EXPECT_EQ(outside.marginRight, 20);
}

TEST_F(GFile, SizesBeyondAnyFrameFailTheOpenWithAMessage) {
  const std::string name = Write("s.bmp", Bmp(20, 2, 1));
  struct Case {
    int32_t width, height, x, y, windowWidth, windowHeight;
    bool opens;
  };
  const Case cases[] = {
      {100000, 100000, 0, 0, 0, 0, false},
      {-999, 0, 0, 0, 0, 0, false},                // 999 times the source width
      {INT32_MIN, -1, 0, 0, 0, 0, false},          // thousandths of the source, far too many
      {0, 0, 0, 0, 100000, 2, false},              // the window alone
      {-5, -3, 0, 0, 0, 0, true},                  // five and three times the source
      {0, 0, 2000000000, -2000000000, 0, 0, true},  // a window far outside copies nothing
      {0, 0, INT32_MIN, INT32_MAX, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.x << ", " << c.y << ", window "
                                    << c.windowWidth << " x " << c.windowHeight);
    g_messages.clear();
    GFilePtr input(GFileOpen(name.c_str(), 1, 0, 0, 0, 0, c.width, c.height, c.x, c.y, c.windowWidth, c.windowHeight,
                             0, 0, 0, 0, 256, 0, 0, 0, nullptr, nullptr, Record));
    EXPECT_EQ(input != nullptr, c.opens);
    if (!c.opens) {
      EXPECT_TRUE(Said("The scaled frame or the window asked for is too large (at most 16384 pixels a side and 64 "
                       "megapixels).",
                       2));
      EXPECT_TRUE(Said("Error opening: " + name, 2));
      continue;
    }
    ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
  }
}

TEST_F(GFile, ThirtyTwoBitOutputExpandsThePalette) {
  GFilePtr input = Open(Write("c.bmp", Bmp(5, 3, 4)), 0);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->trueColourOutput, 1);
  EXPECT_EQ(input->outputPitch, 32u);
  ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
  // Index 4 is (4, 8, 12): blue, green, red, then 0.
  EXPECT_EQ(std::vector<int>(input->output, input->output + 4), (std::vector<int>{12, 8, 4, 0}));
}

TEST_F(GFile, ListsApplyRangesAndRepeats) {
  Write("a.raw", Raw(5));
  Write("b.bmp", Bmp(4, 2, 50));
  Write("shots/pic01.bmp", Bmp(4, 2, 1));
  Write("shots/pic02.bmp", Bmp(4, 2, 2));
  Write("shots/pic03.bmp", Bmp(4, 2, 3));
  std::filesystem::current_path(dir_);
  const std::string list = WriteText("Show.LST",
                                     "# the opening\n"
                                     "a.raw /S2 /E3\n"
                                     "\n"
                                     "b.bmp /L3\n"
                                     "shots/pic??.bmp*3-2\n"
                                     "a.raw /S5 /L2\r\n");
  g_messages.clear();
  GFilePtr input = Open(list);
  ASSERT_NE(input, nullptr);
  // Each use of a line is announced as the list opens.
  std::vector<std::pair<std::string, int>> opening;
  for (const char* name : {"a.raw", "b.bmp", "b.bmp", "b.bmp", "shots/pic03.bmp", "shots/pic02.bmp", "a.raw", "a.raw"}) {
    opening.emplace_back(std::string("Opening ") + name + "...", 0);
  }
  EXPECT_EQ(g_messages, opening);
  EXPECT_EQ(input->kind, GFILE_LIST);
  EXPECT_EQ(input->totalFrames, 9u);
  EXPECT_EQ(FirstPixels(input.get()), (std::vector<int>{2, 3, 50, 50, 50, 3, 2, 5, 5}));
  GFileReset(input.get());
  EXPECT_EQ(FirstPixels(input.get()).size(), 9u);
  // A range over a list: whole members are read past.
  GFilePtr part = Open(list, 1, 4, 7);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(FirstPixels(part.get()), (std::vector<int>{50, 50, 3, 2}));

  // A pattern without a last number ends before the first missing member.
  GFilePtr open = Open((dir_ / "shots/pic??.bmp").string());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(FirstPixels(open.get()), (std::vector<int>{1, 2, 3}));
  // With a last number every member must be there.
  g_messages.clear();
  EXPECT_EQ(Open((dir_ / "shots/pic??.bmp*2-5").string()), nullptr);
  EXPECT_TRUE(Said("Opening " + (dir_ / "shots/pic04.bmp").string() + "...", 0));
  EXPECT_TRUE(Said("missing picture '" + (dir_ / "shots/pic04.bmp").string() + "'", 2));
  // A list without members, and a list that names itself.
  g_messages.clear();
  EXPECT_EQ(Open(WriteText("empty.lst", "# nothing\n\n")), nullptr);
  EXPECT_TRUE(Said("No files in the list file.", 2));
  EXPECT_EQ(Open(WriteText("self.lst", "self.lst\n")), nullptr);
}

TEST_F(GFile, CommandLineSwitchesFillTheArguments) {
  struct Results {
    uint32_t flags = 99, srcN = 99, srcD = 99, outN = 99, outD = 99;
    int32_t median = 99;
    uint32_t soften = 99, levels = 99;
    int32_t brightness = 99;
    float gamma = 99;
    uint32_t threshold = 99;
    int32_t width = 99, height = 99, x = 99, y = 99, ww = 99, wh = 99;
    uint32_t first = 99, last = 99, limit = 99, index = 99, count = 99;
    int32_t dollar = 99, d = 99, t = 99;
    char palette[MOX_PATH_SIZE] = "x";
  };
  const auto parse = [](std::string text) {
    Results r;
    text.push_back('\0');
    GFileCommandLine(text.data(), &r.flags, &r.srcN, &r.srcD, &r.outN, &r.outD, &r.median, &r.soften, &r.levels,
                     &r.brightness, &r.gamma, &r.threshold, &r.width, &r.height, &r.x, &r.y, &r.ww, &r.wh, &r.first,
                     &r.last, &r.limit, &r.index, &r.count, &r.dollar, &r.d, &r.t, r.palette);
    return std::make_pair(r, std::string(text.c_str()));
  };
  const auto [defaults, rest] = parse("in.flc out.qrn");
  EXPECT_EQ(rest, "in.flc out.qrn");
  EXPECT_EQ(defaults.flags, 0u);
  EXPECT_EQ(defaults.srcN, 0u);
  EXPECT_EQ(defaults.brightness, 100);
  EXPECT_EQ(defaults.gamma, 1.0f);
  EXPECT_EQ(defaults.width, 0);
  EXPECT_EQ(defaults.limit, 65536u);
  EXPECT_EQ(defaults.count, 256u);
  EXPECT_EQ(defaults.index, 0u);
  EXPECT_STREQ(defaults.palette, "");

  struct Case {
    const char* line;
    std::function<bool(const Results&)> check;
  };
  const Case cases[] = {
      {"/S5 /E9 /X-3 /Y4 /W320 /H200", [](const Results& r) {
         return r.first == 5 && r.last == 9 && r.x == -3 && r.y == 4 && r.ww == 320 && r.wh == 200;
       }},
      {"/Z1", [](const Results& r) { return r.flags == 1; }},
      {"/Z1203", [](const Results& r) { return r.flags == (0x100 | 0x8000 | 3); }},
      {"/Z105 /;9", [](const Results& r) { return r.flags == (0x4000 | 5 | 0x800 | 0x2000); }},
      {"/;2", [](const Results& r) { return r.flags == 0x1000; }},
      {"/F30 /A25;2", [](const Results& r) { return r.srcN == 30 && r.srcD == 1 && r.outN == 25 && r.outD == 2; }},
      {"/F-40", [](const Results& r) { return r.srcN == 25 && r.srcD == 1; }},         // minus milliseconds
      {"/F-3333", [](const Results& r) { return r.srcN == 100000 && r.srcD == 3333; }},  // minus 10 us units
      {"/(-1;2 /)-1", [](const Results& r) { return r.width == -1500 && r.height == -1; }},
      {"/(640 /)3;2", [](const Results& r) { return r.width == 640 && r.height == 1; }},
      {"/~1 /:300 /{20 /}8 /[120 /]22;10", [](const Results& r) {
         return r.median == 1 && r.soften == 300 && r.levels == 20 && r.threshold == 8 && r.brightness == 120 &&
                r.gamma > 2.19f && r.gamma < 2.21f;
       }},
      {"/Q16", [](const Results& r) { return r.count == 16 && r.index == 120; }},
      {"/Q100 /I200", [](const Results& r) { return r.count == 100 && r.index == 156; }},
      {"/Q0 /U0", [](const Results& r) { return r.count == 256 && r.limit == 65536; }},
      {"/U70000", [](const Results& r) { return r.limit == 65536; }},
      {"/U500", [](const Results& r) { return r.limit == 500; }},
      {"/$7 /D8 /T9 /&pal.bmp", [](const Results& r) {
         return r.dollar == 7 && r.d == 8 && r.t == 9 && std::strcmp(r.palette, "pal.bmp") == 0;
       }},
  };
  for (const Case& c : cases) {
    const auto [results, left] = parse(std::string("in.flc ") + c.line);
    EXPECT_TRUE(c.check(results)) << c.line;
    EXPECT_EQ(left.find('/'), std::string::npos) << c.line << " left " << left;
  }
  // A null result leaves its switch on the line.
  std::string line = "a /S4 /E5";
  uint32_t last = 0;
  GFileCommandLine(line.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &last, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(last, 5u);
  EXPECT_STREQ(line.c_str(), "a /S4 ");
}

TEST_F(GFile, DamagedInputsLoseFramesNotTheProcess) {
  // A raw frame file cut inside its third frame: that frame is delivered as far as it was read,
  // and again in place of the fourth.
  Bytes cut = Raw(4);
  cut.resize(cut.size() - 18);
  GFilePtr input = Open(Write("cut.raw", cut));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(FirstPixels(input.get()), (std::vector<int>{1, 2, 3, 3}));
  const char* warning =
      "Crashed while reading this file (possibly corrupted)!!\n\nThe Mox Video Tools will attempt to work around the "
      "crash.";
  int warnings = 0;
  int statuses = 0;
  for (const auto& [text, kind] : g_messages) {
    warnings += text == warning && kind == 4;
    statuses += text == "Crash while reading input file..." && kind == 0;
  }
  EXPECT_LE(warnings, 1);  // once per process
  EXPECT_EQ(statuses, 2);
  // A count beyond what the file holds is cut to what it can hold.
  Bytes lying = Raw(2);
  lying[4] = lying[5] = lying[6] = lying[7] = 0xFF;
  GFilePtr liar = Open(Write("liar.raw", lying));
  ASSERT_NE(liar, nullptr);
  EXPECT_LT(liar->totalFrames, 100u);
  // Lying headers are refused before anything is allocated for them.
  EXPECT_EQ(Open(Write("huge.raw", Raw(0, 60000, 60000))), nullptr);
  EXPECT_EQ(Open(Write("huge.bmp", Bmp(60000, 60000))), nullptr);
  // The damaged FLICs from outside the project open and play, or are refused (the FLIC tests
  // play them further).
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kFlic + "damaged")) {
    GFilePtr flic = Open(entry.path().string());
    if (!flic) continue;
    ++files;
    // Frames of the largest sizes are left to the FLIC tests: here they would only take time.
    if (int64_t{flic->sourceWidth} * flic->sourceHeight <= 1 << 20) {
      EXPECT_TRUE(GFileGet(flic.get(), 0, 0, 0, 100, 1.0f, 0));
    }
  }
  EXPECT_GT(files, 0);
}

TEST_F(GFile, OnceStartedServicesGiveTheFirstAnswer) {
  EXPECT_EQ(MoxVICInit(), 2);
  EXPECT_EQ(MoxVICInit(), 2);
  MoxAVIInit();
  MoxAVIInit();
}

}  // namespace
}  // namespace media
