// Our picture readers (BMP, PCX and TGA of our own, PNG and GIF through their libraries) on
// pictures nobody on this project made (Debian packages allegro5-doc and gdk-pixbuf-tests),
// compared pixel for pixel with Pillow's decoding of the same files, and the pictures our
// writers make read by Pillow; the damaged files of the picture suite are refused or read,
// never a crash. Skipped when the packages or python3-pil are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/picture_formats.h"
#include "media/pictures.h"
#include "media/pillow.h"
#include "temp_folder.h"
#include "vocabulary/size_limits.h"

namespace media {
namespace {

namespace fs = std::filesystem;

const char* const kAllegroData = "/usr/share/doc/allegro5-doc/examples/data";
const char* const kPixbufImages = "/usr/libexec/installed-tests/gdk-pixbuf/test-images";

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using media_test::OurRgba;
using media_test::PillowPicture;
using media_test::PillowPictures;
using media_test::PillowPresent;

std::vector<fs::path> Files(const fs::path& folder, const std::string& extension) {
  return media_test::FilesWith(folder, {extension});
}

TEST(OutsidePictures, DecodeAsPillowDoes) {
  std::vector<fs::path> files = Files(kAllegroData, ".pcx");
  for (const auto& folder : {fs::path(kAllegroData), fs::path(kPixbufImages) / "reftests" / "tga"}) {
    const std::vector<fs::path> more = Files(folder, ".tga");
    files.insert(files.end(), more.begin(), more.end());
  }
  if (files.empty() || !PillowPresent()) GTEST_SKIP() << "allegro5-doc, gdk-pixbuf-tests or python3-pil missing";
  const std::vector<PillowPicture> pillowPictures = PillowPictures(files);
  for (size_t f = 0; f < files.size(); ++f) {
    const fs::path& path = files[f];
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> file = ReadFile(path);
    const bool pcx = path.extension() == ".pcx";
    PictureInfo info;
    ASSERT_TRUE(pcx ? PcxInfo(file, info) : TgaInfo(file, info));
    DecodedPicture decoded;
    std::string error;
    ASSERT_TRUE(pcx ? DecodePcx(file, decoded, error) : DecodeTga(file, decoded, error)) << error;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> ours = OurRgba(decoded, width, height);
    const std::vector<uint8_t>& pillow = pillowPictures[f].rgba;
    ASSERT_EQ(width, pillowPictures[f].width);
    ASSERT_EQ(height, pillowPictures[f].height);
    ASSERT_EQ(ours.size(), pillow.size());
    EXPECT_EQ(info.width, width);
    // Pillow widens 5-bit components as v x 255 / 31, we repeat the top bits as the picture
    // suite's own references do: one step apart at most.
    const bool fiveBitColours = !pcx && (file[2] & 7) == 2 && (info.bitsPerPixel == 15 || info.bitsPerPixel == 16);
    const int tolerance = fiveBitColours ? 1 : 0;
    size_t differing = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      if (i % 4 == 3 && !info.alpha) continue;
      if (std::abs(int{ours[i]} - int{pillow[i]}) > tolerance) ++differing;
    }
    EXPECT_EQ(differing, 0u);
  }
}

// BMP, PNG and GIF through the image layer's table, chosen by content. Every file Pillow reads
// we read too, with the same pixels (GIFs: the first image). The GIF suite's pictures are
// compared with the suite's own references below.
TEST(OutsidePictures, ImageLayerDecodesAsPillowDoes) {
  const fs::path pixbuf(kPixbufImages);
  std::vector<fs::path> files;
  for (const auto& [folder, extension] : {std::pair{fs::path(kAllegroData), ".bmp"}, {fs::path(kAllegroData), ".png"},
                                          {pixbuf / "reftests", ".bmp"}, {pixbuf / "reftests", ".png"},
                                          {pixbuf / "reftests" / "tga", ".png"}, {pixbuf / "gif-test-suite", ".png"}}) {
    const std::vector<fs::path> more = Files(folder, extension);
    files.insert(files.end(), more.begin(), more.end());
  }
  for (const char* name : {"valid.1.bmp", "valid.1.png", "valid.1.gif"}) files.push_back(pixbuf / "randomly-modified" / name);
  if (files.size() < 10 || !PillowPresent()) GTEST_SKIP() << "allegro5-doc, gdk-pixbuf-tests or python3-pil missing";
  const std::vector<PillowPicture> pillowPictures = PillowPictures(files);
  size_t compared = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const fs::path& path = files[f];
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> file = ReadFile(path);
    DecodedPicture decoded;
    std::string error;
    const bool read = DecodePicture(file, decoded, error);
    if (pillowPictures[f].width == 0) continue;  // Pillow refuses it: ours may read or refuse
    if (pillowPictures[f].width > base::kMaxPictureSide || pillowPictures[f].height > base::kMaxPictureSide) {
      EXPECT_FALSE(read);  // beyond the size every reader takes
      continue;
    }
    ASSERT_TRUE(read) << error;
    PictureInfo info;
    ASSERT_TRUE(InspectPicture(file, info));
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> ours = OurRgba(decoded, width, height);
    const std::vector<uint8_t>& pillow = pillowPictures[f].rgba;
    ASSERT_EQ(width, pillowPictures[f].width);
    ASSERT_EQ(height, pillowPictures[f].height);
    ASSERT_EQ(ours.size(), pillow.size());
    EXPECT_EQ(info.width, width);
    EXPECT_EQ(info.height, height);
    // Pillow widens 5- and 6-bit BMP channels as v x 255 / max, we repeat the top bits.
    const int tolerance = path.extension() == ".bmp" && info.bitsPerPixel == 16 ? 1 : 0;
    size_t differing = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      if (i % 4 == 3 && !info.alpha) continue;
      // Where Pillow's pixel is transparent only its alpha matters.
      if (i % 4 != 3 && pillow[i - i % 4 + 3] == 0) continue;
      if (std::abs(int{ours[i]} - int{pillow[i]}) > tolerance) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    ++compared;
  }
  EXPECT_GT(compared, files.size() / 2);
}

// The GIF suite's description of a test: the logical screen and the first frame's pixels.
struct GifReference {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // empty when the suite expects the file to be refused
};

GifReference ReadGifReference(const fs::path& conf) {
  GifReference reference;
  std::ifstream in(conf);
  std::string line;
  while (std::getline(in, line)) {
    const size_t equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 3);
    if (key == "width") reference.width = static_cast<uint32_t>(std::stoul(value));
    if (key == "height") reference.height = static_cast<uint32_t>(std::stoul(value));
    if (key == "pixels" && reference.rgba.empty()) reference.rgba = ReadFile(conf.parent_path() / value);
  }
  return reference;
}

// The GIF suite: each file of one image whose description has pixels reads as they show, with
// the image placed on the logical screen filled with the background colour and cut to it;
// transparent pixels are the suite's alpha 0, which our 8-bit pictures do not carry.
TEST(OutsidePictures, GifSuiteFirstFrames) {
  const std::vector<fs::path> files = Files(fs::path(kPixbufImages) / "gif-test-suite", ".gif");
  if (files.empty()) GTEST_SKIP() << "gdk-pixbuf-tests missing";
  size_t compared = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    fs::path conf = path;
    const GifReference reference = ReadGifReference(conf.replace_extension(".conf"));
    DecodedPicture decoded;
    std::string error;
    const std::vector<uint8_t> file = ReadFile(path);
    const bool read = DecodeGif(file, decoded, error);
    PictureInfo info;
    // Frames the suite builds from several images are the movie readers' business.
    if (reference.rgba.empty() || !GifInfo(file, info) || info.frames != 1) continue;
    if (reference.width > base::kMaxPictureSide || reference.height > base::kMaxPictureSide) {
      EXPECT_FALSE(read);  // beyond the size every reader takes
      continue;
    }
    ASSERT_TRUE(read) << error;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> ours = OurRgba(decoded, width, height);
    ASSERT_EQ(width, reference.width);
    ASSERT_EQ(height, reference.height);
    ASSERT_EQ(ours.size(), reference.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < ours.size(); i += 4) {
      if (reference.rgba[i + 3] == 0) continue;
      differing += !std::equal(&ours[i], &ours[i] + 3, &reference.rgba[i]);
    }
    EXPECT_EQ(differing, 0u);
    ++compared;
  }
  EXPECT_GT(compared, files.size() / 2);
}

TEST(OutsidePictures, PillowReadsWhatWeWrite) {
  if (!PillowPresent()) GTEST_SKIP() << "python3-pil missing";
  quarn_test::TempFolder folder("pictures");
  Picture picture;
  picture.pixels = base::Surface(67, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 67; ++x) picture.pixels.Row(y)[x] = static_cast<uint8_t>(x < 30 ? 0xC3 : x * y + 1);
  }
  for (size_t i = 0; i < 256; ++i) picture.palette.Set(i, {uint8_t(i), uint8_t(i ^ 0x5A), uint8_t(255 - i)});
  TrueColourPicture colour{67, 5, {}};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 67; ++x) {
      const base::Rgb c = picture.palette[picture.pixels.At(x, y)];
      colour.pixels.insert(colour.pixels.end(), {c.blue, c.green, c.red, 255});
    }
  }
  // 8-bit pictures in every format that holds them, true colour in the others, and a PNG with
  // alpha: Pillow reads each as the picture we wrote.
  TrueColourPicture translucent = colour;
  for (size_t i = 3; i < translucent.pixels.size(); i += 4) translucent.pixels[i] = static_cast<uint8_t>(i / 4 * 3);
  struct Written {
    const char* name;
    const DecodedPicture picture;
    bool alpha;
  };
  const Written written[] = {
      {"indexed.pcx", {picture, {}}, false}, {"indexed.bmp", {picture, {}}, false},
      {"indexed.png", {picture, {}}, false}, {"indexed.gif", {picture, {}}, false},
      {"colour.tga", {{}, colour}, false},   {"colour.bmp", {{}, colour}, false},
      {"colour.png", {{}, colour}, false},   {"alpha.png", {{}, translucent}, true},
  };
  std::vector<fs::path> paths;
  for (const Written& w : written) {
    std::string error;
    paths.push_back(folder.Path() / w.name);
    ASSERT_TRUE(SavePictureFile(paths.back().string(), NameMode::Literal, w.picture, w.alpha, error)) << error;
  }
  const std::vector<PillowPicture> read = PillowPictures(paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(written[i].name);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> want = OurRgba(written[i].picture, width, height);
    EXPECT_EQ(read[i].width, 67u);
    EXPECT_EQ(read[i].height, 5u);
    EXPECT_EQ(read[i].rgba, want);
  }
}

TEST(OutsidePictures, DamagedFilesAreRefusedOrRead) {
  std::vector<fs::path> files;
  for (const char* folder : {"fail", "randomly-modified"}) {
    for (const char* extension : {".tga", ".bmp", ".png", ".gif"}) {
      const std::vector<fs::path> more = Files(fs::path(kPixbufImages) / folder, extension);
      files.insert(files.end(), more.begin(), more.end());
    }
  }
  if (files.empty()) GTEST_SKIP() << "gdk-pixbuf-tests missing";
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> file = ReadFile(path);
    DecodedPicture decoded;
    std::string error;
    if (path.extension() == ".tga" && !DecodeTga(file, decoded, error)) {
      EXPECT_FALSE(error.empty());
    }
    if (!DecodePicture(file, decoded, error)) {
      EXPECT_FALSE(error.empty());
    }
    PictureInfo info;
    InspectPicture(file, info);
    Picture picture;
    ParsePicture(file, picture, error);
  }
}

}  // namespace
}  // namespace media
