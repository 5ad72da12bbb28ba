// The output writer (OGFile...): the kind an output name picks, the numbered names, the sound's
// lead over the pictures, the overwrite question, failures that leave nothing behind, and the
// files it writes read back by Pillow (python3-pil), a decoder nobody here wrote.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "media/gst_tools.h"
#include "media/output_writer.h"
#include "media/pillow.h"
#include "platform/message_box.h"
#include "temp_folder.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Message {
  std::string text;
  int kind;
};
std::vector<Message> g_messages;

void Record(const char* text, int kind) { g_messages.push_back({text != nullptr ? text : "", kind}); }

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Test frames: 8-bit pixel (x, y) of frame k is x * 7 + y * 13 + k * 31, entry i of the palette
// coloured (i, 255 - i, 3i + k); 32-bit frames are the same colours, with the fourth byte 99.
struct Frames {
  int width, height;
  Bytes Indexed(int k) const {
    Bytes b(size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) b[size_t(y) * width + x] = uint8_t(x * 7 + y * 13 + k * 31);
    return b;
  }
  static Bytes Palette(int k) {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
      p[3 * i] = uint8_t(i);
      p[3 * i + 1] = uint8_t(255 - i);
      p[3 * i + 2] = uint8_t(3 * i + k);
    }
    return p;
  }
  // Red, green, blue per pixel, as Pillow gives it.
  Bytes Rgb(int k) const { return RgbWith(k, k); }
  Bytes RgbWith(int k, int paletteOf) const {
    const Bytes indices = Indexed(k);
    const Bytes palette = Palette(paletteOf);
    Bytes rgb;
    for (uint8_t i : indices) rgb.insert(rgb.end(), {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]});
    return rgb;
  }
  Bytes Colour(int k) const { return ColourOf(Rgb(k)); }
  static Bytes ColourOf(const Bytes& rgb) {
    Bytes bgrx;
    for (size_t i = 0; i < rgb.size(); i += 3) bgrx.insert(bgrx.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 99});
    return bgrx;
  }
};

// Every frame of each file as Pillow decodes it, converted to RGB: "width height" per frame and
// the pixels, or nothing when Pillow is missing or refuses a file.
struct PillowFrame {
  int width = 0, height = 0;
  Bytes rgb;
};
std::optional<std::vector<PillowFrame>> PillowFrames(const fs::path& folder, const std::vector<std::string>& files) {
  if (!fs::exists("/usr/bin/python3")) return std::nullopt;
  const fs::path out = folder / "pillow.raw";
  std::string command =
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image, ImageSequence\nout = open(sys.argv[1], 'wb')\n"
      "for name in sys.argv[2:]:\n  for f in ImageSequence.Iterator(Image.open(name)):\n"
      "    rgb = f.convert('RGB')\n    out.write(b'%d %d\\n' % rgb.size)\n    out.write(rgb.tobytes())\n\" '" +
      out.string() + "'";
  for (const auto& f : files) command += " '" + (folder / f).string() + "'";
  command += " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  const Bytes all = ReadAll(out);
  std::vector<PillowFrame> frames;
  for (size_t at = 0; at < all.size();) {
    PillowFrame f;
    const size_t line = std::find(all.begin() + at, all.end(), '\n') - all.begin();
    if (std::sscanf(std::string(all.begin() + at, all.begin() + line).c_str(), "%d %d", &f.width, &f.height) != 2) break;
    at = line + 1;
    const size_t n = size_t(f.width) * f.height * 3;
    if (at + n > all.size()) break;
    f.rgb.assign(all.begin() + at, all.begin() + at + n);
    at += n;
    frames.push_back(std::move(f));
  }
  return frames;
}

bool PillowPresent() { return std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0; }

// Frames whose colours change smoothly across the picture, as lossy coding keeps them: 8-bit
// pixel (x, y) of frame k is 3x + 2y + 5k, entry i of the palette (i, i / 2 + 8k, 255 - i).
struct SmoothFrames {
  int width, height;
  Bytes Indexed(int k) const {
    Bytes b(size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) b[size_t(y) * width + x] = uint8_t(std::min(x * 3 + y * 2 + k * 5, 255));
    return b;
  }
  static Bytes Palette(int k) {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
      p[3 * i] = uint8_t(i);
      p[3 * i + 1] = uint8_t(i / 2 + 8 * k);
      p[3 * i + 2] = uint8_t(255 - i);
    }
    return p;
  }
  // Blue, green, red, 99 per pixel.
  Bytes Colour(int k) const {
    const Bytes palette = Palette(k);
    Bytes bgrx;
    for (uint8_t i : Indexed(k)) bgrx.insert(bgrx.end(), {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 99});
    return bgrx;
  }
};

// The largest difference of a colour component between two pictures of `pixels` pixels, each
// laid out with `aStep` and `bStep` bytes a pixel and its blue, green, red at the offsets given
// (so BGRx, RGB and RGBA pictures compare with one another); 256 when either is too short.
struct Layout {
  size_t step, blue, green, red;
};
constexpr Layout kBgrx{4, 0, 1, 2};
constexpr Layout kRgb{3, 2, 1, 0};
constexpr Layout kRgba{4, 2, 1, 0};
int LargestDifference(const Bytes& a, Layout la, const Bytes& b, Layout lb, size_t pixels) {
  if (a.size() < pixels * la.step || b.size() < pixels * lb.step) return 256;
  int largest = 0;
  for (size_t p = 0; p < pixels; ++p) {
    for (const auto& [ao, bo] : {std::pair{la.blue, lb.blue}, {la.green, lb.green}, {la.red, lb.red}}) {
      largest = std::max(largest, std::abs(int(a[p * la.step + ao]) - int(b[p * lb.step + bo])));
    }
  }
  return largest;
}

// Sets (or, given null, removes) an environment variable for the scope's length.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

constexpr const char* kCodecSetting = "QUARN_SETTING_Mox_Video_Tools_AVICodec";
constexpr const char* kJpegLevelSetting = "QUARN_SETTING_Mox_Video_Tools_JPEGLevel";

// Whether the AVI's video stream is MJPEG: its stream header names the handler.
bool IsMjpegAvi(const fs::path& path) {
  const Bytes file = ReadAll(path);
  const std::string head(file.begin(), file.begin() + std::min<ptrdiff_t>(ptrdiff_t(file.size()), 4096));
  const size_t header = head.find("strh");
  return header != std::string::npos && head.compare(header + 8, 8, "vidsMJPG") == 0;
}

// A test sound: 16-bit mono at 22050 Hz, one second.
Bytes TestPcm() {
  Bytes pcm;
  for (int i = 0; i < 22050; ++i) {
    const auto v = static_cast<int16_t>(9000 * std::sin(i / 7.0) + i % 101);
    pcm.push_back(uint8_t(v & 0xFF));
    pcm.push_back(uint8_t(v >> 8));
  }
  return pcm;
}

class OutputWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    platform::SetScriptedAnswers({});
  }
  void TearDown() override { platform::SetScriptedAnswers({}); }
  std::string At(const std::string& name) const { return folder_.PathOf(name); }
  OGFile* Create(const std::string& name, uint32_t frames, int width, int height, uint32_t colourMode,
                 uint32_t flags = OGFILE_NO_OVERWRITE_QUESTION, int stride = 0) {
    return OGFileCreate(nullptr, At(name).c_str(), frames, 15, 1, width, height, stride, Record, flags, colourMode);
  }
  quarn_test::TempFolder folder_{"output"};
};

TEST(OutputChoices, TheExtensionAndColourModePickTheKind) {
  struct Case {
    const char* name;
    bool eightBit;
    std::optional<OutputKind> kind;
  };
  const Case cases[] = {
      {"clip", true, OutputKind::Flic},     {"clip", false, std::nullopt},    {"a.flc", true, OutputKind::Flic},
      {"a.FLC", false, std::nullopt},       {"a.Avi", false, OutputKind::Avi}, {"a.avi", true, OutputKind::Avi},
      {"a.bmp", false, OutputKind::Bmp},    {"a.JPG", true, OutputKind::Jpeg}, {"a.tga", true, OutputKind::Tga},
      {"a.tif", false, OutputKind::Tiff},   {"a.pcx", true, OutputKind::Pcx},  {"a.pcx", false, std::nullopt},
      {"a.gif", true, OutputKind::Gif},     {"a.gif", false, std::nullopt},    {"a.png", false, OutputKind::Png},
      {"a.jpeg", true, std::nullopt},       {"a.fli", true, std::nullopt},     {"dir.x/clip", true, OutputKind::Flic},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseOutputKind(c.name, c.eightBit), c.kind) << c.name << " " << c.eightBit;
}

TEST(OutputChoices, SequencesAreNumberedAsWideAsTheFrameCountNeeds) {
  struct Case {
    uint32_t frames;
    const char* first;
    const char* last;
    const char* pattern;
  };
  const Case cases[] = {
      {1, "d/frame.bmp", "d/frame.bmp", "d/frame.bmp"},
      {9, "d/frame0.bmp", "d/frame8.bmp", "d/frame%01i.bmp"},
      {10, "d/frame00.bmp", "d/frame09.bmp", "d/frame%02i.bmp"},
      {100, "d/frame000.bmp", "d/frame099.bmp", "d/frame%03i.bmp"},
      {150, "d/frame000.bmp", "d/frame149.bmp", "d/frame%03i.bmp"},
      {1000, "d/frame0000.bmp", "d/frame0999.bmp", "d/frame%04i.bmp"},
      {10000, "d/frame00000.bmp", "d/frame09999.bmp", "d/frame%05i.bmp"},
      {100000, "d/frame00000.bmp", "d/frame99999.bmp", "d/frame%05i.bmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberedName("d/frame.bmp", c.frames, 0), c.first) << c.frames;
    EXPECT_EQ(NumberedName("d/frame.bmp", c.frames, c.frames - 1), c.last) << c.frames;
    EXPECT_EQ(NumberedNamePattern("d/frame.bmp", c.frames), c.pattern) << c.frames;
  }
  // The number goes before the last component's extension only; a '%' of the name is kept.
  EXPECT_EQ(NumberedName("v1.0/shot", 12, 3), "v1.0/shot03");
  EXPECT_EQ(NumberedNamePattern("100%.png", 12), "100%%%02i.png");
}

TEST(OutputChoices, SoundRunsItsLeadAheadOfThePicturesAndStopsAtTheirEnd) {
  SoundLead lead;
  ASSERT_TRUE(lead.Start(30, 15, 1, 44100, 16, 2));
  EXPECT_EQ(lead.LeadSamples(), 33076u);
  EXPECT_EQ(lead.Due(), 132304u);
  uint64_t total = lead.Submitted(lead.Due());
  for (int k = 1; k < 30; ++k) {
    const uint32_t due = lead.Due();
    // Two seconds of sound in all: the lead runs out before the last pictures.
    EXPECT_EQ(due, std::min<uint64_t>(11760, 352800 - total)) << k;
    total += lead.Submitted(due);
  }
  EXPECT_EQ(total, 352800u);
  EXPECT_EQ(lead.Due(), 0u);
  // Rates that do not divide evenly stay in whole blocks; formats no PCM stream holds are refused.
  ASSERT_TRUE(lead.Start(7, 30000, 1001, 22050, 8, 1));
  EXPECT_EQ(lead.Remaining(), 5150u);  // 7 frames of 1001/30000 s at 22050 bytes a second
  EXPECT_EQ(lead.Submitted(4001), 4001u);
  for (const auto& bad : {std::array<uint32_t, 4>{0, 16, 2, 15}, {44100, 12, 2, 15}, {44100, 16, 0, 15},
                          {44100, 16, 2, 0}}) {
    EXPECT_FALSE(lead.Start(10, bad[3], 1, bad[0], bad[1], bad[2]));
  }
}

TEST_F(OutputWriter, RefusedKindsSayWhyUnlessToldNotTo) {
  EXPECT_EQ(Create("clip", 1, 8, 8, 0), nullptr);
  EXPECT_EQ(Create("out.gif", 1, 8, 8, 0), nullptr);
  EXPECT_EQ(Create("out.gif", 1, 8, 8, 0, OGFILE_QUIET_UNSUPPORTED | OGFILE_NO_OVERWRITE_QUESTION), nullptr);
  ASSERT_EQ(g_messages.size(), 2u);
  for (const Message& m : g_messages) {
    EXPECT_EQ(m.text, "Unsupported output file type or color depth.");
    EXPECT_EQ(m.kind, 2);
  }
  g_messages.clear();
  // Sizes the kind cannot hold, and a source row shorter than the picture.
  EXPECT_EQ(Create("big.pcx", 1, 70000, 2, 1), nullptr);
  EXPECT_EQ(Create("big.flc", 1, 70000, 2, 1), nullptr);
  EXPECT_EQ(Create("short.bmp", 1, 8, 8, 1, OGFILE_NO_OVERWRITE_QUESTION, 4), nullptr);
  ASSERT_EQ(g_messages.size(), 3u);
  EXPECT_EQ(g_messages[1].text, "Error creating the output flic.");
  for (const Message& m : g_messages) EXPECT_EQ(m.kind, 2);
  // A size an AVI cannot hold is an error of its own, not a failure the crash texts report.
  for (const AviCodec codec : {AviCodec::Raw, AviCodec::Mjpeg}) {
    g_messages.clear();
    OutputRequest request;
    request.name = At("wide.avi");
    request.width = 40000;
    request.height = 2;
    request.callback = Record;
    request.codec = codec;
    EXPECT_EQ(CreateOutput(request), nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].text, "Error creating the output AVI file.");
  }
  EXPECT_EQ(Listing(folder_.Path()), std::set<std::string>{});
}

TEST_F(OutputWriter, TheOverwriteQuestionAnsweredBothWays) {
  const Frames f{16, 8};
  const Bytes palette = Frames::Palette(0);
  for (const char* name : {"old.flc", "old.pcx"}) {
    SCOPED_TRACE(name);
    { std::ofstream(At(name)) << "earlier"; }
    platform::SetScriptedAnswers({platform::MessageAnswer::No});
    g_messages.clear();
    EXPECT_EQ(Create(name, 1, f.width, f.height, 1, 0), nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].kind, 3);
    EXPECT_EQ(g_messages[0].text, "");
    EXPECT_EQ(ReadAll(At(name)), Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));

    platform::SetScriptedAnswers({platform::MessageAnswer::Yes});
    OGFile* out = Create(name, 1, f.width, f.height, 1, 0);
    ASSERT_NE(out, nullptr);
    OGFilePut(out, f.Indexed(0).data(), palette.data());
    EXPECT_GT(OGFileClose(out), 7u);
    EXPECT_NE(ReadAll(At(name)).size(), 7u);
  }
  // Told to ask nothing, the writer replaces the file without a question.
  platform::SetScriptedAnswers({platform::MessageAnswer::No});
  OGFile* out = Create("old.pcx", 1, f.width, f.height, 1, OGFILE_NO_OVERWRITE_QUESTION);
  ASSERT_NE(out, nullptr);
  OGFilePut(out, f.Indexed(1).data(), palette.data());
  EXPECT_GT(OGFileClose(out), 0u);
}

// An FLC whose width is no multiple of 4 is written that much wider; Pillow reads every frame
// (its reader takes the palette of the first frame only, so the palette stays).
TEST_F(OutputWriter, FlcFramesReadBackByPillow) {
  if (!PillowPresent()) GTEST_SKIP() << "python3-pil is missing";
  const Frames f{321, 9};
  // The frames are given with rows of 330 pixels, of which the writer takes the first 321.
  OGFile* out = Create("clip", 3, f.width, f.height, 1, OGFILE_NO_OVERWRITE_QUESTION, 330);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out->displayText, "clip.flc");
  for (int k = 0; k < 3; ++k) {
    const Bytes packed = f.Indexed(k);
    Bytes rows(330 * 9, 0xEE);
    for (int y = 0; y < 9; ++y) std::copy_n(packed.begin() + y * 321, 321, rows.begin() + y * 330);
    OGFilePut(out, rows.data(), Frames::Palette(0).data());
  }
  const uint64_t size = OGFileClose(out);
  EXPECT_EQ(size, fs::file_size(At("clip.flc")));
  EXPECT_EQ(Listing(folder_.Path()), std::set<std::string>{"clip.flc"});
  const auto frames = PillowFrames(folder_.Path(), {"clip.flc"});
  ASSERT_TRUE(frames.has_value());
  ASSERT_GE(frames->size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const PillowFrame& got = (*frames)[size_t(k)];
    ASSERT_EQ(got.width, 324);
    ASSERT_EQ(got.height, 9);
    const Bytes want = Frames{321, 9}.RgbWith(k, 0);
    for (int y = 0; y < 9; ++y) {
      ASSERT_TRUE(std::equal(want.begin() + y * 321 * 3, want.begin() + (y + 1) * 321 * 3, got.rgb.begin() + y * 324 * 3))
          << "frame " << k << " row " << y;
    }
  }
}

// Pictures of 8-bit and of 32-bit frames in each kind that keeps their colours exactly.
TEST_F(OutputWriter, PictureSequencesReadBackByPillow) {
  if (!PillowPresent()) GTEST_SKIP() << "python3-pil is missing";
  const Frames f{13, 7};
  struct Case {
    const char* name;
    uint32_t colourMode;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"p.pcx", 1, {"p0.pcx", "p1.pcx"}},
      {"b.bmp", 1, {"b0.bmp", "b1.bmp"}},
      {"c.bmp", 0, {"c0.bmp", "c1.bmp"}},
      {"g.gif", 1, {"g0.gif", "g1.gif"}},
      {"n.png", 1, {"n0.png", "n1.png"}},
      {"m.PNG", 0, {"m0.PNG", "m1.PNG"}},
      {"e.tga", 1, {"e0.tga", "e1.tga"}},  // 8-bit frames written at 24 bits
      {"t.tga", 0, {"t0.tga", "t1.tga"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OGFile* out = Create(c.name, 2, f.width, f.height, c.colourMode);
    ASSERT_NE(out, nullptr);
    for (int k = 0; k < 2; ++k) {
      const Bytes frame = c.colourMode != 0 ? f.Indexed(k) : f.Colour(k);
      OGFilePut(out, frame.data(), Frames::Palette(k).data());
    }
    EXPECT_EQ(std::string(out->firstName), At(c.files[0]));
    EXPECT_EQ(std::string(out->displayText), c.files[0] + " to " + c.files[1]);
    EXPECT_GT(OGFileClose(out), 0u);
    const auto frames = PillowFrames(folder_.Path(), c.files);
    ASSERT_TRUE(frames.has_value());
    ASSERT_EQ(frames->size(), 2u);
    for (int k = 0; k < 2; ++k) EXPECT_EQ((*frames)[size_t(k)].rgb, f.Rgb(k)) << k;
  }
}

// An output given up on (a cancelled run) or one whose writes failed leaves nothing under its
// names, and an earlier file of the name stays as it was.
TEST_F(OutputWriter, AbandonedAndFailedOutputsLeaveNothing) {
  const Frames f{16, 8};
  { std::ofstream(At("keep.flc")) << "earlier"; }
  for (const char* name : {"keep.flc", "seq.pcx"}) {
    OGFile* out = Create(name, 3, f.width, f.height, 1);
    ASSERT_NE(out, nullptr);
    OGFilePut(out, f.Indexed(0).data(), Frames::Palette(0).data());
    OGFilePut(out, f.Indexed(1).data(), Frames::Palette(0).data());
    AbandonOutput(out);
  }
  EXPECT_EQ(Listing(folder_.Path()), std::set<std::string>{"keep.flc"});
  EXPECT_EQ(ReadAll(At("keep.flc")).size(), 7u);

  // A folder that takes no files: the failure is kept, and the close keeps nothing.
  fs::create_directory(At("locked"));
  fs::permissions(At("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(At("locked").c_str(), W_OK) == 0) GTEST_SKIP() << "running as a user whom permissions do not stop";
  OGFile* flc = Create("locked/x.flc", 1, f.width, f.height, 1);
  EXPECT_EQ(flc, nullptr);
  OGFile* seq = Create("locked/x.pcx", 2, f.width, f.height, 1);
  ASSERT_NE(seq, nullptr);
  OGFilePut(seq, f.Indexed(0).data(), Frames::Palette(0).data());
  EXPECT_TRUE(OutputFailed(seq));
  EXPECT_EQ(OGFileClose(seq), 0u);
  EXPECT_TRUE(fs::is_empty(At("locked")));
}

// AVIs read back by GStreamer's demuxer: 8-bit frames with a palette of their own each, and
// 32-bit frames, with the sound taken the lead ahead of the pictures equal to the PCM given.
TEST_F(OutputWriter, AviReadBackByGStreamerWithItsSound) {
  if (!media_test::GstHas({"avidemux", "videoconvert"})) GTEST_SKIP() << "GStreamer's avidemux is not installed";
  const Frames f{24, 10};
  const Bytes pcm = TestPcm();  // more than the pictures last
  for (const uint32_t colourMode : {1u, 0u}) {
    SCOPED_TRACE(colourMode);
    const std::string name = colourMode != 0 ? "indexed.avi" : "colour.avi";
    // 6 frames at 15 per second: 0.4 s of sound, 17640 bytes.
    OGFile* out = Create(name, 6, f.width, f.height, colourMode);
    ASSERT_NE(out, nullptr);
    size_t given = 0;
    std::vector<uint32_t> due;
    for (int k = 0; k < 6; ++k) {
      const uint32_t amount = OGFilePutSoundAmount(out, 22050, 16, 1);
      due.push_back(amount);
      EXPECT_EQ(OGFilePutSound(out, pcm.data() + given, amount), amount);
      given += amount;
      const Bytes frame = colourMode != 0 ? f.Indexed(k) : f.Colour(k);
      OGFilePut(out, frame.data(), Frames::Palette(k).data());
    }
    // The lead (16540 samples, three quarters of a second) is more than the pictures last.
    EXPECT_EQ(due, (std::vector<uint32_t>{17640, 0, 0, 0, 0, 0}));
    EXPECT_GT(OGFileClose(out), 0u);
    const Bytes video = media_test::GstAviFrames(folder_.Path() / name);
    ASSERT_EQ(video.size(), 6u * 24 * 10 * 4);
    for (int k = 0; k < 6; ++k) {
      // GStreamer's demuxer keeps the stream format's palette (it passes palette changes by).
      const Bytes want = colourMode != 0 ? Frames::ColourOf(f.RgbWith(k, 0)) : f.Colour(k);
      for (size_t p = 0; p < want.size(); p += 4) {
        ASSERT_TRUE(std::equal(want.begin() + p, want.begin() + p + 3, video.begin() + k * 960 + p))
            << "frame " << k << " pixel " << p / 4;
      }
    }
    EXPECT_TRUE(media_test::GstAviSound(folder_.Path() / name) == Bytes(pcm.begin(), pcm.begin() + 17640));
  }
}

// MJPEG AVIs, of 8-bit frames (expanded through their palette) and of 32-bit frames, chosen by
// the user's setting through the C entry point or by the caller: GStreamer's demuxer and JPEG
// decoder and libjpeg-turbo's djpeg see the frames within the coding's error, and the sound
// equals the PCM given.
TEST_F(OutputWriter, MjpegAviReadBackByGStreamerAndDjpegWithItsSound) {
  if (!media_test::GstHas({"avidemux", "jpegdec", "videoconvert", "multifilesink"})) {
    GTEST_SKIP() << "GStreamer's avidemux or jpegdec is not installed";
  }
  const bool haveDjpeg = std::system("command -v djpeg >/dev/null 2>&1") == 0;
  const SmoothFrames f{48, 32};
  const size_t pixels = 48 * 32;
  const Bytes pcm = TestPcm();
  struct Case {
    const char* name;
    uint32_t colourMode;
    bool bySetting;  // the C entry point with the setting, or CreateOutput with the codec
  };
  for (const Case c : {Case{"mjpeg8.avi", 1, true}, Case{"mjpeg32.avi", 0, false}}) {
    SCOPED_TRACE(c.name);
    const ScopedVariable codec(kCodecSetting, c.bySetting ? "mjpeg" : "raw");
    OGFile* out = nullptr;
    if (c.bySetting) {
      out = Create(c.name, 5, f.width, f.height, c.colourMode);
    } else {
      OutputRequest request;
      request.name = At(c.name);
      request.frameCount = 5;
      request.width = f.width;
      request.height = f.height;
      request.callback = Record;
      request.flags = OGFILE_NO_OVERWRITE_QUESTION;
      request.colourMode = c.colourMode;
      request.codec = AviCodec::Mjpeg;
      out = CreateOutput(request);
    }
    ASSERT_NE(out, nullptr);
    size_t given = 0;
    for (int k = 0; k < 5; ++k) {
      const uint32_t amount = OGFilePutSoundAmount(out, 22050, 16, 1);
      EXPECT_EQ(OGFilePutSound(out, pcm.data() + given, amount), amount);
      given += amount;
      const Bytes frame = c.colourMode != 0 ? f.Indexed(k) : f.Colour(k);
      OGFilePut(out, frame.data(), SmoothFrames::Palette(k).data());
    }
    EXPECT_FALSE(OutputFailed(out));
    EXPECT_GT(OGFileClose(out), 0u);
    EXPECT_TRUE(g_messages.empty()) << g_messages[0].text;
    const fs::path avi = folder_.Path() / c.name;
    EXPECT_TRUE(IsMjpegAvi(avi));

    const Bytes video = media_test::GstAviFrames(avi, "jpegdec ! ");
    ASSERT_EQ(video.size(), 5 * pixels * 4);
    for (int k = 0; k < 5; ++k) {
      const Bytes frame(video.begin() + long(k * pixels * 4), video.begin() + long((k + 1) * pixels * 4));
      EXPECT_LE(LargestDifference(frame, kBgrx, f.Colour(k), kBgrx, pixels), 10) << "frame " << k;
    }
    // 5 frames at 15 per second: a third of a second of sound.
    EXPECT_TRUE(media_test::GstAviSound(avi) == Bytes(pcm.begin(), pcm.begin() + 14700));

    if (!haveDjpeg) continue;
    const fs::path pictures = folder_.Path() / (std::string(c.name) + ".frames");
    fs::create_directory(pictures);
    ASSERT_TRUE(media_test::GstRun("filesrc location='" + avi.string() + "' ! avidemux ! multifilesink location='" +
                                   (pictures / "%d.jpg").string() + "'"));
    for (int k = 0; k < 5; ++k) {
      const fs::path jpeg = pictures / (std::to_string(k) + ".jpg");
      const fs::path ppm = pictures / (std::to_string(k) + ".ppm");
      ASSERT_EQ(std::system(("djpeg -outfile '" + ppm.string() + "' '" + jpeg.string() + "' 2>/dev/null").c_str()), 0)
          << "frame " << k;
      const Bytes p = testing_files::ReadFileBytes(ppm);
      const std::string header = "P6\n48 32\n255\n";
      ASSERT_GE(p.size(), header.size());
      ASSERT_EQ(std::string(p.begin(), p.begin() + long(header.size())), header) << "frame " << k;
      EXPECT_LE(LargestDifference(Bytes(p.begin() + long(header.size()), p.end()), kRgb, f.Colour(k), kBgrx, pixels), 10)
          << "frame " << k;
    }
  }
  if (!haveDjpeg) GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
}

// The compressor of AVI output: the caller's choice where it makes one, else the user's setting
// (letters compared without case), else uncompressed.
TEST_F(OutputWriter, TheCodecSettingAndTheCallersChoice) {
  const ScopedVariable noFile("XDG_CONFIG_HOME", folder_.Path().c_str());
  struct Case {
    const char* setting;
    std::optional<AviCodec> codec;
    bool mjpeg;
  };
  const Case cases[] = {
      {nullptr, std::nullopt, false},     {"mjpeg", std::nullopt, true},       {"MJPEG", std::nullopt, true},
      {"raw", std::nullopt, false},       {"h264", std::nullopt, false},       {"mjpeg", AviCodec::Raw, false},
      {nullptr, AviCodec::Mjpeg, true},   {"raw", AviCodec::Mjpeg, true},
  };
  const SmoothFrames f{16, 8};
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "codec" + std::to_string(n++) + ".avi";
    SCOPED_TRACE(name);
    const ScopedVariable codec(kCodecSetting, c.setting);
    OutputRequest request;
    request.name = At(name);
    request.width = f.width;
    request.height = f.height;
    request.colourMode = 1;
    request.codec = c.codec;
    OGFile* out = CreateOutput(request);
    ASSERT_NE(out, nullptr);
    OGFilePut(out, f.Indexed(0).data(), SmoothFrames::Palette(0).data());
    EXPECT_GT(OGFileClose(out), 0u);
    EXPECT_EQ(IsMjpegAvi(At(name)), c.mjpeg);
  }
}

// JPEG and TIFF sequences of 8-bit and 32-bit frames read back by Pillow: TIFF exactly, JPEG
// within the coding's error at the quality the "JPEGLevel" setting gives (100 when unset).
TEST_F(OutputWriter, JpegAndTiffSequencesReadBackByPillow) {
  if (!media_test::PillowPresent()) GTEST_SKIP() << "python3-pil is missing";
  const SmoothFrames f{40, 24};
  const size_t pixels = 40 * 24;
  struct Case {
    const char* name;
    uint32_t colourMode;
    const char* level;  // the JPEGLevel setting
    int tolerance;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"t.tif", 1, nullptr, 0, {"t0.tif", "t1.tif"}},
      {"u.TIF", 0, nullptr, 0, {"u0.TIF", "u1.TIF"}},
      {"j.jpg", 1, nullptr, 10, {"j0.jpg", "j1.jpg"}},
      {"k.JPG", 0, "100", 10, {"k0.JPG", "k1.JPG"}},
      {"low.jpg", 0, "10", 80, {"low0.jpg", "low1.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedVariable level(kJpegLevelSetting, c.level);
    OGFile* out = Create(c.name, 2, f.width, f.height, c.colourMode);
    ASSERT_NE(out, nullptr);
    for (int k = 0; k < 2; ++k) {
      const Bytes frame = c.colourMode != 0 ? f.Indexed(k) : f.Colour(k);
      OGFilePut(out, frame.data(), SmoothFrames::Palette(k).data());
    }
    EXPECT_GT(OGFileClose(out), 0u);
    const auto pictures = media_test::PillowPictures({folder_.Path() / c.files[0], folder_.Path() / c.files[1]});
    ASSERT_EQ(pictures.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(pictures[size_t(k)].width, 40u) << k;
      ASSERT_EQ(pictures[size_t(k)].height, 24u) << k;
      EXPECT_LE(LargestDifference(pictures[size_t(k)].rgba, kRgba, f.Colour(k), kBgrx, pixels), c.tolerance) << k;
    }
  }
  // The quality setting is the one used: a low quality gives smaller files of the same frames.
  EXPECT_LT(fs::file_size(At("low0.jpg")), fs::file_size(At("k0.JPG")) * 3 / 4);
}

// Palette changes of 8-bit AVI output read back through the frame input (our AVI reader):
// every frame, expanded through the palette in force at it, is the frame given. The changes
// cover a run in the middle, the first and last entries together (all 256 named), the last
// entry alone, a frame given no palette (the previous one stays) and one given the same again.
// (GStreamer's demuxer is no judge here: it passes palette changes by.)
TEST_F(OutputWriter, PaletteChangesOfAviOutputReadBackByOurReader) {
  const Frames f{20, 6};
  std::vector<Bytes> palettes(7, Frames::Palette(0));
  for (int i = 100; i < 110; ++i) palettes[1][3 * i + 1] = uint8_t(i * 5);
  palettes[2] = palettes[1];
  palettes[3] = palettes[2];
  palettes[3][0] = 77;
  palettes[3][765] = 88;
  palettes[4] = palettes[3];  // given as no palette
  palettes[5] = palettes[4];
  palettes[5][767] = 1;
  palettes[6] = Frames::Palette(3);
  OGFile* out = Create("changes.avi", 7, f.width, f.height, 1);
  ASSERT_NE(out, nullptr);
  // Sound chunks between the pictures, as an AVI with sound has them.
  const Bytes pcm = TestPcm();
  size_t given = 0;
  for (int k = 0; k < 7; ++k) {
    given += OGFilePutSound(out, pcm.data() + given, OGFilePutSoundAmount(out, 22050, 16, 1) / 4);
    OGFilePut(out, f.Indexed(k).data(), k == 4 ? nullptr : palettes[size_t(k)].data());
  }
  EXPECT_GT(OGFileClose(out), 0u);

  // Read as true colour, and as 8-bit frames with the palette the input hands over.
  for (const uint32_t flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    GFileInput* in = GFileOpen(At("changes.avi").c_str(), flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0,
                               0, nullptr, nullptr, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_STREQ(in->kindName, "AVI");
    ASSERT_EQ(in->outputFrameCount, 7u);
    for (int k = 0; k < 7; ++k) {
      ASSERT_TRUE(GFileGet(in, 0, 0, 0, 100, 1.0f, 0)) << k;
      const Bytes indices = f.Indexed(k);
      const Bytes& palette = palettes[size_t(k)];
      int wrong = 0;
      for (int y = 0; y < f.height; ++y) {
        const uint8_t* row = in->output + size_t(y) * in->outputPitch;
        for (int x = 0; x < f.width; ++x) {
          const uint8_t* want = &palette[3 * indices[size_t(y) * f.width + x]];
          const uint8_t* got = flags == 0 ? nullptr : &in->outputPalette[3 * row[x]];
          wrong += flags == 0 ? row[4 * x] != want[2] || row[4 * x + 1] != want[1] || row[4 * x + 2] != want[0]
                              : !std::equal(want, want + 3, got);
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << k;
    }
    GFileClose(in);
  }
}

}  // namespace
}  // namespace media
