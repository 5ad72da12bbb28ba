// Frame input: the reader table's choice, the readers through the path layer, and refusals
// before allocating.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/frame_reader.h"
#include "media/pictures.h"
#include "media_files.h"
#include "temp_folder.h"
#include "vocabulary/little_endian.h"

namespace media {
namespace {

using namespace media_test;

// A plain 8-bit PCX of 2 x 1 pixels without a palette.
Bytes Pcx() {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[3] = 8;
  b[8] = 1;  // xMax
  b[65] = 1;
  b[66] = 2;  // bytes per line
  b.push_back(7);
  b.push_back(9);
  return b;
}

// A 2 x 1 TGA: grey levels, or true colour of 24 bits.
Bytes Tga(bool trueColour) {
  const uint8_t header[18] = {0, 0, static_cast<uint8_t>(trueColour ? 2 : 3), 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0,
                              static_cast<uint8_t>(trueColour ? 24 : 8), 0};
  Bytes b(sizeof header + (trueColour ? 6 : 2), 5);
  std::copy(header, header + sizeof header, b.begin());
  return b;
}

class FrameInput : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::vector<Picture> ReadAll(const std::string& name, std::string& error) {
    std::vector<Picture> frames;
    auto reader = OpenFrameInput(name, NameMode::Legacy, error);
    if (!reader) return frames;
    Picture p;
    while (frames.size() < 100 && reader->Get(p, error)) frames.push_back(p);
    return frames;
  }
  quarn_test::TempFolder folder_{"media"};
  const std::filesystem::path dir_ = folder_.Path();
};

constexpr const char* kNoReader =
    "not a list or numbered sequence, a wave file, a QuickTime movie, a FLIC animation, a Quarn animation, a Tolvek "
    "animation, a program with an embedded animation, an RLA picture, a BMP picture, a PCX picture, a TGA picture, a GIF "
    "picture of one image, an animated GIF, an AVI movie, a movie or sound file the media framework decodes, a TIFF "
    "picture, a JPEG picture of at most 8192 a side and 3,500,000 bytes, a PNG picture, nor a raw frame file";

// The readers are chosen by content in the table's order, whatever the name says.
TEST_F(FrameInput, ReadersAreChosenByContent) {
  struct Case {
    const char* name;
    Bytes content;
    const char* kind;  // null: nothing claims it
    size_t frames;     // 0: the open fails
    const char* error;
  };
  const Case cases[] = {
      {"frames.bmp", Raw(3), "", 3, ""},
      {"picture.raw", Bmp(5, 3), "BMP still image", 1, ""},
      {"text.raw", Bytes{'h', 'e', 'l', 'l', 'o'}, nullptr, 0, kNoReader},
      {"empty.raw", Bytes{}, nullptr, 0, kNoReader},
      {"picture.raw", Pcx(), "PCX still image", 1, ""},
      {"grey.raw", Tga(false), "TGA still image", 1, ""},
      {"colour.tga", Tga(true), "TGA still image", 1, ""},  // a true-colour frame
      {"broken.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0}, "PNG still image", 0, "not a readable PNG file"},
      {"broken.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1}, "GIF still image", 0, "not a readable GIF file"},
      {"pic?.raw", Bytes{}, "List", 0, "No files in the list file."},  // a pattern, whatever file has that name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.content);
    std::string error;
    const FrameReaderKind* kind = nullptr;
    auto reader = OpenFrameInput(path, NameMode::Legacy, error, &kind);
    EXPECT_EQ(kind == nullptr, c.kind == nullptr);
    if (kind && c.kind) {
      EXPECT_EQ(kind->name, c.kind);
    }
    EXPECT_EQ(ReadAll(path, error).size(), c.frames);
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_EQ(OpenFrameInput((dir_ / "missing.raw").string(), NameMode::Legacy, error), nullptr);
  EXPECT_EQ(error, "cannot open the file");
}

TEST_F(FrameInput, BmpPixelsAndPaletteComeOutTopRowFirst) {
  Picture p;
  std::string error;
  const Bytes file = Bmp(5, 3, 1);
  ASSERT_TRUE(ParseBmp(file, p, error)) << error;
  ASSERT_EQ(p.pixels.Width(), 5);
  ASSERT_EQ(p.pixels.Height(), 3);
  EXPECT_EQ(p.pixels.At(0, 0), 1);
  EXPECT_EQ(p.pixels.At(4, 2), 4 + 20 + 1);
  EXPECT_EQ(p.palette[7], (base::Rgb{7, 14, 21}));
  // A header claiming 60000 x 60000 pixels is refused before anything is allocated.
  EXPECT_FALSE(ParseBmp(Bmp(60000, 60000), p, error));
  EXPECT_FALSE(ParseBmp(Bmp(5, INT32_MIN), p, error));
}

TEST_F(FrameInput, RawFramesKeepTheirPaletteAndRateAndStartAgainAfterReset) {
  std::string error;
  auto reader = OpenFrameInput(Write("a.raw", Raw(2)), NameMode::Literal, error);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_EQ(reader->FrameRate(), 40);
  Picture p;
  ASSERT_TRUE(reader->Get(p, error));
  ASSERT_TRUE(reader->Get(p, error));
  EXPECT_EQ(p.pixels.At(3, 1), 2);
  EXPECT_EQ(p.palette.Bytes()[767], 255);
  EXPECT_FALSE(reader->Get(p, error));
  EXPECT_EQ(error, "");
  ASSERT_TRUE(reader->Reset(error));
  ASSERT_TRUE(reader->Get(p, error));
  EXPECT_EQ(p.pixels.At(0, 0), 1);
  // Cut inside the second frame.
  Bytes cut = Raw(2);
  cut.resize(cut.size() - 3);
  EXPECT_EQ(ReadAll(Write("cut.raw", cut), error).size(), 1u);
  EXPECT_EQ(error, "raw frame file ends inside a frame");
}

// Names a sequence makes are content names: found with backslashes and in any letter case,
// as scripts find theirs.
TEST_F(FrameInput, SequenceNamesAreFoundAsScriptsFindThem) {
  std::filesystem::create_directories(dir_ / "Shots");
  for (uint8_t k = 1; k <= 3; ++k) Write("Shots/PIC0" + std::to_string(k) + ".BMP", Bmp(4, 2, k));
  std::string error;
  const auto frames = ReadAll(dir_.string() + "\\shots\\pic??.bmp", error);
  ASSERT_EQ(frames.size(), 3u) << error;  // starts at 1: there is no picture 0
  EXPECT_EQ(frames[2].pixels.At(0, 0), 3);
  EXPECT_EQ(ReadAll(dir_.string() + "/shots/pic??.bmp*3-2", error).size(), 2u);
  // A sequence with a last number needs every member up to it.
  EXPECT_EQ(OpenFrameInput(dir_.string() + "/shots/pic??.bmp*2-5", NameMode::Legacy, error), nullptr);
  EXPECT_NE(error.find("missing picture"), std::string::npos) << error;
  EXPECT_NE(error.find("pic04.bmp"), std::string::npos) << error;
  EXPECT_EQ(OpenFrameInput(dir_.string() + "/shots/pic??.bmp*x", NameMode::Legacy, error), nullptr);
}

}  // namespace
}  // namespace media
