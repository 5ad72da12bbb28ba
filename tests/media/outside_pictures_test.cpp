// Our PCX and TGA readers on pictures nobody on this project made (Debian packages allegro5-doc
// and gdk-pixbuf-tests), compared pixel for pixel with Pillow's decoding of the same files, and
// the pictures our writers make read by Pillow; the damaged files of the picture suite are
// refused or read, never a crash. Skipped when the packages or python3-pil are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/pictures.h"
#include "temp_folder.h"

namespace media {
namespace {

namespace fs = std::filesystem;

const char* const kAllegroData = "/usr/share/doc/allegro5-doc/examples/data";
const char* const kPixbufImages = "/usr/libexec/installed-tests/gdk-pixbuf/test-images";

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct PillowPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // red, green, blue, alpha
};

// Pillow's decoding of each file, in one run of Python; a picture Pillow refuses stays empty.
std::vector<PillowPicture> PillowPictures(const std::vector<fs::path>& paths) {
  std::string command =
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nfor name in sys.argv[1:]:\n"
      "  try:\n    im = Image.open(name).convert('RGBA')\n  except Exception:\n"
      "    sys.stdout.write('0 0\\n'); continue\n"
      "  sys.stdout.write('%d %d\\n' % im.size); sys.stdout.flush(); sys.stdout.buffer.write(im.tobytes())"
      "; sys.stdout.buffer.flush()\"";
  for (const fs::path& path : paths) command += " '" + path.string() + "'";
  command += " 2>/dev/null";
  std::vector<PillowPicture> pictures(paths.size());
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return pictures;
  for (PillowPicture& picture : pictures) {
    if (std::fscanf(pipe, "%u %u", &picture.width, &picture.height) != 2 || std::fgetc(pipe) != '\n') break;
    picture.rgba.resize(size_t{picture.width} * picture.height * 4);
    picture.rgba.resize(std::fread(picture.rgba.data(), 1, picture.rgba.size(), pipe));
  }
  pclose(pipe);
  return pictures;
}

bool PillowPresent() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

std::vector<fs::path> Files(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Our decoding as red, green, blue, alpha (alpha 255 where the file has none).
std::vector<uint8_t> OurRgba(const DecodedPicture& picture, uint32_t& width, uint32_t& height) {
  std::vector<uint8_t> rgba;
  if (picture.IsTrueColour()) {
    width = picture.trueColour.width;
    height = picture.trueColour.height;
    const std::vector<uint8_t>& p = picture.trueColour.pixels;
    for (size_t i = 0; i < p.size(); i += 4) rgba.insert(rgba.end(), {p[i + 2], p[i + 1], p[i], p[i + 3]});
    return rgba;
  }
  width = static_cast<uint32_t>(picture.indexed.pixels.Width());
  height = static_cast<uint32_t>(picture.indexed.pixels.Height());
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const base::Rgb c = picture.indexed.palette[picture.indexed.pixels.At(static_cast<int>(x), static_cast<int>(y))];
      rgba.insert(rgba.end(), {c.red, c.green, c.blue, 255});
    }
  }
  return rgba;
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
  const std::vector<fs::path> paths = {folder.Path() / "written.pcx", folder.Path() / "written.tga"};
  for (const auto& [path, bytes] : {std::pair{paths[0], EncodePcx(picture)}, std::pair{paths[1], EncodeTga(colour)}}) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  DecodedPicture decoded;
  decoded.indexed = picture;
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> want = OurRgba(decoded, width, height);
  for (const PillowPicture& read : PillowPictures(paths)) {
    EXPECT_EQ(read.width, 67u);
    EXPECT_EQ(read.height, 5u);
    EXPECT_EQ(read.rgba, want);
  }
}

TEST(OutsidePictures, DamagedFilesAreRefusedOrRead) {
  std::vector<fs::path> files;
  for (const char* folder : {"fail", "randomly-modified"}) {
    const std::vector<fs::path> more = Files(fs::path(kPixbufImages) / folder, ".tga");
    files.insert(files.end(), more.begin(), more.end());
  }
  if (files.empty()) GTEST_SKIP() << "gdk-pixbuf-tests missing";
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> file = ReadFile(path);
    DecodedPicture decoded;
    std::string error;
    if (!DecodeTga(file, decoded, error)) {
      EXPECT_FALSE(error.empty());
    }
    Picture picture;
    ParsePicture(file, picture, error);
  }
}

}  // namespace
}  // namespace media
