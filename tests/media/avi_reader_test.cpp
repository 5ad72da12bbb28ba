// Our AVI reader on files from GStreamer's avimux (frames compared with GStreamer's own
// decoding), on files from our writer (palette changes, OpenDML parts, with and without
// their indexes), on hand-made files of every uncompressed depth and RLE8, and on damaged
// files, which lose frames or fail but never crash.
#include "media/avi_reader.h"

#include <gtest/gtest.h>
#include <moxutil.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "gst_tools.h"
#include "media/avi_writer.h"
#include "temp_folder.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
void PutCode(Bytes& b, const char* code) { b.insert(b.end(), code, code + 4); }
void PutChunk(Bytes& b, const char* code, const Bytes& data) {
  PutCode(b, code);
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) b.push_back(0);
}
Bytes List(const char* type, const Bytes& content) {
  Bytes b;
  PutCode(b, type);
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

// A one-stream AVI made by hand: `format` is the video's stream format record, `chunks` the
// "movi" chunks in order (id and data); with `index`, an old index lists them.
struct Chunk {
  const char* id;
  Bytes data;
};
Bytes HandMadeAvi(const Bytes& format, const std::vector<Chunk>& chunks, bool index = true, uint32_t rate = 12) {
  Bytes main;
  Put32(main, 1000000 / rate);
  main.resize(56, 0);
  Bytes header;
  PutCode(header, "vids");
  header.resize(20, 0);
  Put32(header, 1);     // scale
  Put32(header, rate);  // rate
  header.resize(56, 0);
  Bytes streamList;
  PutChunk(streamList, "strh", header);
  PutChunk(streamList, "strf", format);
  Bytes headerList;
  PutChunk(headerList, "avih", main);
  PutChunk(headerList, "LIST", List("strl", streamList));
  Bytes movie;
  Bytes oldIndex;
  for (const Chunk& c : chunks) {
    PutCode(oldIndex, c.id);
    Put32(oldIndex, 0x10);
    Put32(oldIndex, static_cast<uint32_t>(movie.size() + 4));
    Put32(oldIndex, static_cast<uint32_t>(c.data.size()));
    PutChunk(movie, c.id, c.data);
  }
  Bytes riff;
  PutChunk(riff, "LIST", List("hdrl", headerList));
  PutChunk(riff, "LIST", List("movi", movie));
  if (index) PutChunk(riff, "idx1", oldIndex);
  Bytes file;
  PutChunk(file, "RIFF", List("AVI ", riff));
  return file;
}

Bytes BitmapHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes& extra = {}) {
  Bytes b;
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  b.resize(40, 0);
  b.insert(b.end(), extra.begin(), extra.end());
  return b;
}

// A palette of `count` entries (blue, green, red, 0) where entry i is (red 10i, green 20i, blue 30i).
Bytes BitmapPalette(int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.insert(b.end(), {uint8_t(30 * i), uint8_t(20 * i), uint8_t(10 * i), 0});
  return b;
}

struct Frames {
  std::vector<Picture> pictures;
  FrameFacts facts;
  std::string error;
  const FrameReaderKind* kind = nullptr;
  bool opened = false;
};

Frames ReadAll(const std::string& name, size_t cap = 100000) {
  Frames out;
  auto reader = OpenFrameInput(name, NameMode::Literal, out.error, &out.kind);
  if (!reader) return out;
  out.opened = true;
  out.facts = reader->Facts();
  Picture picture;
  std::string error;
  while (out.pictures.size() < cap && reader->Get(picture, error)) out.pictures.push_back(picture);
  if (out.error.empty()) out.error = error;
  return out;
}

// A picture as blue, green, red, x rows, packed.
Bytes Bgrx(const Picture& p) {
  Bytes b;
  if (p.trueColour) {
    for (size_t i = 0; i < p.colour.size(); i += 4) b.insert(b.end(), {p.colour[i], p.colour[i + 1], p.colour[i + 2], 0});
    return b;
  }
  for (int y = 0; y < p.pixels.Height(); ++y) {
    for (int x = 0; x < p.pixels.Width(); ++x) {
      const base::Rgb c = p.palette[p.pixels.At(x, y)];
      b.insert(b.end(), {c.blue, c.green, c.red, 0});
    }
  }
  return b;
}

void ExpectSameAsGst(const Frames& ours, const Bytes& gst, int width, int height) {
  const size_t frameBytes = size_t(width) * height * 4;
  ASSERT_EQ(gst.size(), ours.pictures.size() * frameBytes);
  for (size_t k = 0; k < ours.pictures.size(); ++k) {
    Bytes want(gst.begin() + long(k * frameBytes), gst.begin() + long((k + 1) * frameBytes));
    for (size_t i = 3; i < want.size(); i += 4) want[i] = 0;
    ASSERT_EQ(Bgrx(ours.pictures[k]), want) << "frame " << k;
  }
}

class AviReaderTest : public ::testing::Test {
 protected:
  quarn_test::TempFolder folder_{"avi-reader"};
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_.PathOf(name);
    EXPECT_TRUE(testing_files::WriteFileBytes(path, bytes));
    return path;
  }
};

TEST_F(AviReaderTest, FilesOfGstreamersMuxer) {
  if (!media_test::GstHas({"avimux", "avidemux", "videotestsrc", "audiotestsrc", "videoconvert"})) {
    GTEST_SKIP() << "GStreamer's avimux is not installed";
  }
  struct Case {
    const char* format;
    uint32_t bits;
  };
  for (const Case c : {Case{"BGR", 24}, Case{"BGRx", 32}, Case{"BGRA", 32}}) {
    SCOPED_TRACE(c.format);
    const std::string name = folder_.PathOf(std::string("gst-") + c.format + ".avi");
    ASSERT_TRUE(media_test::GstRun("videotestsrc num-buffers=5 pattern=smpte ! video/x-raw,format=" +
                                   std::string(c.format) + ",width=34,height=18,framerate=25/2 ! avimux name=m ! "
                                   "filesink location='" + name + "' audiotestsrc num-buffers=4 ! "
                                   "audio/x-raw,format=S16LE,rate=22050,channels=2 ! m."));
    const Frames ours = ReadAll(name);
    ASSERT_TRUE(ours.opened) << ours.error;
    EXPECT_EQ(ours.kind->code, 32);
    EXPECT_EQ(ours.kind->name, "AVI");
    EXPECT_EQ(ours.facts.frames, 5u);
    EXPECT_EQ(ours.facts.width, 34);
    EXPECT_EQ(ours.facts.height, 18);
    EXPECT_EQ(ours.facts.bits, c.bits);
    EXPECT_EQ(ours.facts.rateNumerator, 25u);
    EXPECT_EQ(ours.facts.rateDenominator, 2u);
    EXPECT_TRUE(ours.facts.hasSound);
    ASSERT_EQ(ours.pictures.size(), 5u);
    ExpectSameAsGst(ours, media_test::GstAviFrames(name), 34, 18);
  }
}

TEST_F(AviReaderTest, OtherCodecsAreLeftToTheNextReader) {
  if (!media_test::GstHas({"avimux", "videotestsrc"})) GTEST_SKIP() << "GStreamer's avimux is not installed";
  const std::string name = folder_.PathOf("i420.avi");
  ASSERT_TRUE(media_test::GstRun("videotestsrc num-buffers=2 ! video/x-raw,format=I420,width=32,height=16 ! "
                                 "avimux ! filesink location='" + name + "'"));
  auto file = OpenInput(name, NameMode::Literal);
  std::string error;
  EXPECT_EQ(OpenAviFrames(name, std::move(file), NameMode::Literal, error), nullptr);
  EXPECT_EQ(error, "") << "declined, not refused";
}

// Largest difference between two pictures of blue, green, red, x (the fourth byte ignored).
int LargestDifference(const Bytes& a, const Bytes& b) {
  int largest = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (i % 4 != 3) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
  }
  return largest;
}

// MJPEG from GStreamer's jpegenc decodes as GStreamer's jpegdec decodes it (both over
// libjpeg-turbo, but GStreamer converts the colours itself, rounding its own way); our writer's MJPEG frames are pictures djpeg
// reads, and GStreamer finds all of them.
TEST_F(AviReaderTest, MotionJpeg) {
  if (!media_test::GstHas({"avimux", "avidemux", "jpegenc", "jpegdec", "videotestsrc", "videoconvert", "multifilesink"})) {
    GTEST_SKIP() << "GStreamer's JPEG elements are not installed";
  }
  const std::string gst = folder_.PathOf("gst-mjpeg.avi");
  ASSERT_TRUE(media_test::GstRun("videotestsrc num-buffers=6 pattern=ball ! video/x-raw,width=48,height=32,framerate=15/1 ! "
                                 "jpegenc ! avimux ! filesink location='" + gst + "'"));
  const Frames ours = ReadAll(gst);
  ASSERT_TRUE(ours.opened) << ours.error;
  EXPECT_EQ(ours.facts.bits, 24u);
  ASSERT_EQ(ours.pictures.size(), 6u);
  const Bytes decoded = media_test::GstAviFrames(gst, "jpegdec ! ");
  const size_t frameBytes = 48 * 32 * 4;
  ASSERT_EQ(decoded.size(), 6 * frameBytes);
  for (size_t k = 0; k < 6; ++k) {
    const Bytes want(decoded.begin() + long(k * frameBytes), decoded.begin() + long((k + 1) * frameBytes));
    EXPECT_LE(LargestDifference(Bgrx(ours.pictures[k]), want), 6) << "frame " << k;
  }

  const std::string name = folder_.PathOf("ours-mjpeg.avi");
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Mjpeg, 40, 24, 10, 1}, error);
  ASSERT_TRUE(writer) << error;
  std::vector<Bytes> frames;
  for (int k = 0; k < 4; ++k) {
    Bytes pixels(40 * 24 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<uint8_t>(i / 4 % 40 * 3 + i / 160 * 2 + k * 10 + i % 4 * 10);  // smooth shading
    }
    ASSERT_TRUE(writer->PutColourAsJpeg(pixels, 40 * 4, 95));
    frames.push_back(pixels);
  }
  EXPECT_FALSE(writer->PutColour(frames[0], 40 * 4)) << "uncompressed frames into an MJPEG stream";
  ASSERT_TRUE(writer->Close());
  const Frames back = ReadAll(name);
  ASSERT_TRUE(back.opened) << back.error;
  ASSERT_EQ(back.pictures.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_LE(LargestDifference(Bgrx(back.pictures[k]), frames[k]), 12) << "frame " << k;

  const std::filesystem::path pictures = folder_.Path() / "frames";
  std::filesystem::create_directory(pictures);
  ASSERT_TRUE(media_test::GstRun("filesrc location='" + name + "' ! avidemux ! multifilesink location='" +
                                 (pictures / "%d.jpg").string() + "'"));
  if (std::system("djpeg -version >/dev/null 2>&1") != 0 && std::system("command -v djpeg >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "djpeg is not installed";
  }
  for (int k = 0; k < 4; ++k) {
    const std::string jpeg = (pictures / (std::to_string(k) + ".jpg")).string();
    const std::string ppm = jpeg + ".ppm";
    ASSERT_EQ(std::system(("djpeg -outfile '" + ppm + "' '" + jpeg + "' 2>/dev/null").c_str()), 0) << "frame " << k;
    const Bytes p = testing_files::ReadFileBytes(ppm);
    const std::string header = "P6\n40 24\n255\n";
    ASSERT_GE(p.size(), header.size() + 40 * 24 * 3);
    ASSERT_EQ(std::string(p.begin(), p.begin() + long(header.size())), header);
    Bytes bgrx;
    for (size_t i = header.size(); i + 2 < p.size(); i += 3) bgrx.insert(bgrx.end(), {p[i + 2], p[i + 1], p[i], 0});
    EXPECT_LE(LargestDifference(bgrx, frames[k]), 12) << "frame " << k;
    EXPECT_LE(LargestDifference(bgrx, Bgrx(back.pictures[k])), 2) << "frame " << k;
  }
}

// Our writer's 8-bit frames: every palette change is in force from its frame on.
TEST_F(AviReaderTest, PaletteChangesOfOurWriter) {
  const std::string name = folder_.PathOf("palettes.avi");
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Indexed8, 6, 3, 30000, 1001}, error);
  ASSERT_TRUE(writer) << error;
  std::vector<std::array<uint8_t, 768>> palettes(5);
  for (size_t k = 0; k < palettes.size(); ++k) {
    for (size_t i = 0; i < 768; ++i) palettes[k][i] = static_cast<uint8_t>(i * 7 + (k >= 2 ? 50 : 0));
    if (k == 4) palettes[k][200 * 3] = 1;  // one entry more
  }
  for (size_t k = 0; k < palettes.size(); ++k) {
    Bytes pixels(6 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 11 + k + (k == 4 ? 200 - 0 : 0));
    ASSERT_TRUE(writer->PutIndexed(pixels, 6, palettes[k]));
  }
  ASSERT_TRUE(writer->Close());

  const Frames ours = ReadAll(name);
  ASSERT_TRUE(ours.opened) << ours.error;
  EXPECT_EQ(ours.facts.rateNumerator, 30000u);
  EXPECT_EQ(ours.facts.rateDenominator, 1001u);
  ASSERT_EQ(ours.pictures.size(), palettes.size());
  for (size_t k = 0; k < palettes.size(); ++k) {
    EXPECT_TRUE(std::equal(palettes[k].begin(), palettes[k].end(), ours.pictures[k].palette.Bytes().begin()))
        << "frame " << k;
    for (int i = 0; i < 18; ++i) {
      ASSERT_EQ(ours.pictures[k].pixels.At(i % 6, i / 6), static_cast<uint8_t>(i * 11 + k + (k == 4 ? 200 : 0)));
    }
  }
}

// Replaces every four-character code `from` in the file's bytes with `to`.
void Rename(Bytes& file, const char* from, const char* to) {
  for (size_t i = 0; i + 4 <= file.size(); ++i) {
    if (std::memcmp(file.data() + i, from, 4) == 0) std::memcpy(file.data() + i, to, 4);
  }
}

// A file in several OpenDML parts reads the same through its OpenDML index, its old index
// (which names the first part only, so the parts are walked) and with no index at all.
TEST_F(AviReaderTest, OpenDmlPartsWithAndWithoutIndexes) {
  const std::string name = folder_.PathOf("parts.avi");
  std::string error;
  const int width = 9, height = 7, frames = 50;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Rgb24, width, height, 24, 1}, error, 20 * 1024);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->AddSound({11025, 16, 1, 0}));
  for (int k = 0; k < frames; ++k) {
    Bytes pixels(width * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : i * 3 + k);
    Bytes sound(900);
    ASSERT_EQ(writer->PutSound(sound), 900u);
    ASSERT_TRUE(writer->PutColour(pixels, width * 4));
  }
  ASSERT_TRUE(writer->Close());
  const Bytes original = testing_files::ReadFileBytes(name);

  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> renames;
  };
  const Case cases[] = {
      {"all indexes", {}},
      {"OpenDML index only", {{"idx1", "JUNK"}}},
      {"old index only", {{"indx", "JUNK"}}},
      {"no index", {{"idx1", "JUNK"}, {"indx", "JUNK"}, {"ix00", "JUNK"}, {"ix01", "JUNK"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = original;
    for (const auto& [from, to] : c.renames) Rename(file, from, to);
    const Frames ours = ReadAll(Write("case.avi", file));
    ASSERT_TRUE(ours.opened) << ours.error;
    ASSERT_EQ(ours.pictures.size(), size_t{frames});
    EXPECT_EQ(ours.facts.frames, uint32_t{frames});
    for (int k = 0; k < frames; ++k) {
      const Picture& p = ours.pictures[k];
      ASSERT_TRUE(p.trueColour);
      for (size_t i = 0; i < p.colour.size(); ++i) {
        ASSERT_EQ(p.colour[i], static_cast<uint8_t>(i % 4 == 3 ? 0xFF : i * 3 + k)) << "frame " << k << " byte " << i;
      }
    }
  }
}

// Uncompressed depths and RLE8, each one 4 x 2 frame whose expected blue, green, red rows are
// given top row first.
TEST_F(AviReaderTest, DepthsAndRunLengthCoding) {
  const Bytes p4 = BitmapPalette(16);
  const Bytes p8 = BitmapPalette(256);
  auto grey = [](std::initializer_list<int> indices) {  // entries of BitmapPalette
    Bytes b;
    for (int i : indices) b.insert(b.end(), {uint8_t(30 * i), uint8_t(20 * i), uint8_t(10 * i), 0});
    return b;
  };
  Bytes masks565;
  Put32(masks565, 0xF800);
  Put32(masks565, 0x07E0);
  Put32(masks565, 0x001F);
  struct Case {
    const char* what;
    Bytes format;
    Bytes frame;
    Bytes expected;  // blue, green, red, 0 per pixel, top row first
  };
  const Case cases[] = {
      {"4 bits, bottom-up", BitmapHeader(4, 2, 4, 0, p4), {0x45, 0x67, 0, 0, 0x01, 0x23, 0, 0}, grey({0, 1, 2, 3, 4, 5, 6, 7})},
      {"8 bits, top-down", BitmapHeader(4, -2, 8, 0, p8), {1, 2, 3, 4, 5, 6, 7, 8}, grey({1, 2, 3, 4, 5, 6, 7, 8})},
      {"16 bits 5-5-5, bottom-up", BitmapHeader(4, 2, 16, 0),
       {0x1F, 0, 0xE0, 0x03, 0, 0x7C, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0x21, 0x04},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x08, 0x08, 0,
        0xF8, 0, 0, 0, 0, 0xF8, 0, 0, 0, 0, 0xF8, 0, 0xF8, 0xF8, 0xF8, 0}},
      {"16 bits 5-6-5 masks", BitmapHeader(4, -2, 16, 3, masks565),
       {0x1F, 0, 0xE0, 0x07, 0, 0xF8, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x20, 0},
       {0xF8, 0, 0, 0, 0, 0xFC, 0, 0, 0, 0, 0xF8, 0, 0xF8, 0xFC, 0xF8, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}},
      {"32 bits, top-down", BitmapHeader(4, -2, 32, 0),
       {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99, 13, 14, 15, 99, 16, 17, 18, 99, 19, 20, 21, 99, 22, 23, 24, 99},
       {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0, 19, 20, 21, 0, 22, 23, 24, 0}},
      // Bottom row: a run of 3 of entry 5 and one literal 9 (a literal of 3: 9 and two past
      // the width); end of row; top row: a jump of 2 then a run of 2 of entry 1.
      {"RLE8", BitmapHeader(4, 2, 8, 1, p8), {3, 5, 0, 3, 9, 8, 7, 0, 0, 0, 0, 2, 2, 0, 2, 1, 0, 1},
       grey({0, 0, 1, 1, 5, 5, 5, 9})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Frames ours = ReadAll(Write("depth.avi", HandMadeAvi(c.format, {{"00db", c.frame}})));
    ASSERT_TRUE(ours.opened) << ours.error;
    ASSERT_EQ(ours.pictures.size(), 1u);
    EXPECT_EQ(ours.facts.width, 4);
    EXPECT_EQ(ours.facts.height, 2);
    EXPECT_EQ(Bgrx(ours.pictures[0]), c.expected);
  }
}

// RLE8 frames draw over the frame before, palette changes apply from the next frame, an empty
// chunk repeats the frame before, and all of that without an index too.
TEST_F(AviReaderTest, RunLengthFramesBuildOnEachOther) {
  Bytes change = {3, 1, 0, 0, 200, 100, 50, 0};  // entry 3 becomes (200, 100, 50)
  const std::vector<Chunk> chunks = {
      {"00dc", {4, 1, 0, 0, 4, 2, 0, 1}},     // bottom row 1s, top row 2s
      {"00pc", change},
      {"00dc", {0, 2, 1, 1, 2, 3, 0, 1}},     // jump to (1, 1), two 3s: top row 2 3 3 2
      {"00dc", {}},                           // the same again
  };
  for (bool index : {true, false}) {
    SCOPED_TRACE(index ? "old index" : "no index");
    const Frames ours = ReadAll(Write("rle.avi", HandMadeAvi(BitmapHeader(4, 2, 8, 1, BitmapPalette(256)), chunks, index)));
    ASSERT_TRUE(ours.opened) << ours.error;
    ASSERT_EQ(ours.pictures.size(), 3u);
    const uint8_t second[8] = {2, 3, 3, 2, 1, 1, 1, 1};
    for (int k = 1; k < 3; ++k) {
      for (int i = 0; i < 8; ++i) EXPECT_EQ(ours.pictures[k].pixels.At(i % 4, i / 4), second[i]) << k << " " << i;
      EXPECT_EQ(ours.pictures[k].palette[3], (base::Rgb{200, 100, 50}));
    }
    EXPECT_EQ(ours.pictures[0].palette[3], (base::Rgb{30, 60, 90}));
  }
}

// Damaged copies of a good file: cut at every length, and with each chunk size in turn made
// huge, zero or odd. Each opens and reads to its end or is refused; no frame count exceeds
// what the file can hold.
TEST_F(AviReaderTest, DamagedFilesNeverCrash) {
  const std::string name = folder_.PathOf("good.avi");
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Indexed8, 8, 4, 10, 1}, error, 4096);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->AddSound({8000, 8, 1, 0}));
  std::array<uint8_t, 768> palette{};
  for (int k = 0; k < 12; ++k) {
    palette[k * 3] = static_cast<uint8_t>(k);
    ASSERT_EQ(writer->PutSound(Bytes(100, 7)), 100u);
    ASSERT_TRUE(writer->PutIndexed(Bytes(32, static_cast<uint8_t>(k)), 8, palette));
  }
  ASSERT_TRUE(writer->Close());
  const Bytes good = testing_files::ReadFileBytes(name);

  std::vector<Bytes> damaged;
  for (size_t cut = 0; cut < good.size(); cut += 37) damaged.emplace_back(good.begin(), good.begin() + long(cut));
  for (size_t i = 8; i + 4 <= good.size(); i += 4) {
    // Where a chunk code is followed by its size field.
    if (!std::isalnum(good[i - 8]) || !std::isalnum(good[i - 5])) continue;
    for (uint32_t size : {0xFFFFFFFFu, 0x7FFFFFF0u, 0u, 3u}) {
      Bytes b = good;
      std::memcpy(b.data() + i - 4, &size, 4);
      damaged.push_back(std::move(b));
    }
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    const Frames ours = ReadAll(Write("damaged.avi", damaged[i]), 1000);
    if (ours.opened) {
      EXPECT_LE(ours.pictures.size(), damaged[i].size() / 40) << "case " << i;
      EXPECT_EQ(ours.pictures.size(), ours.facts.frames) << "case " << i;
    }
  }
}

std::vector<std::pair<std::string, int>> g_messages;
uint8_t KeepMessage(const char* text, int kind) {
  g_messages.emplace_back(text ? text : "", kind);
  return 0;
}

// Through GFileOpen: the kind, the facts, the default extension, the frames as delivered, and
// the warning every AVI input of 2 GB or more gets (a sparse file here) with the open going on.
TEST_F(AviReaderTest, ThroughTheFrameInput) {
  const std::string name = folder_.PathOf("clip.avi");
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Rgb24, 8, 6, 25, 1}, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->AddSound({8000, 16, 1, 0}));
  for (int k = 0; k < 5; ++k) {
    Bytes pixels(8 * 6 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + k * 9);
    ASSERT_EQ(writer->PutSound(Bytes(640)), 640u);
    ASSERT_TRUE(writer->PutColour(pixels, 32));
  }
  ASSERT_TRUE(writer->Close());

  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "2 GB" : "small");
    if (large) {
      ASSERT_EQ(::truncate(name.c_str(), off_t{1} << 31), 0);
    }
    g_messages.clear();
    GFileInput* input = GFileOpen(folder_.PathOf("clip").c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0,
                                  0, nullptr, nullptr, KeepMessage);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->kind, GFILE_AVI);
    EXPECT_STREQ(input->kindName, "AVI");
    EXPECT_EQ(input->sourceWidth, 8);
    EXPECT_EQ(input->sourceHeight, 6);
    EXPECT_EQ(input->totalFrames, 5u);
    EXPECT_EQ(input->hasSound, 1);
    EXPECT_EQ(input->nativeRateNumerator, 25u);
    EXPECT_EQ(input->nativeRateDenominator, 1u);
    const bool warned = std::any_of(g_messages.begin(), g_messages.end(), [](const auto& m) {
      return m.second == 4 && m.first.starts_with("This AVI file is larger than 2 GB.");
    });
    EXPECT_EQ(warned, large);
    for (int k = 0; k < 5; ++k) {
      ASSERT_TRUE(GFileGet(input, 0, 0, 0, 100, 1.0f, 0));
      for (int i = 0; i < 8 * 6; ++i) {
        const uint8_t* got = input->output + (i / 8) * input->outputPitch + (i % 8) * 4;
        ASSERT_EQ(got[0], static_cast<uint8_t>(i * 4 + k * 9)) << k << " " << i;
        ASSERT_EQ(got[2], static_cast<uint8_t>(i * 4 + 2 + k * 9)) << k << " " << i;
      }
    }
    EXPECT_EQ(input->atEnd, 1);
    GFileClose(input);
  }
}

}  // namespace
}  // namespace media
