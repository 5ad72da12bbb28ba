// Our JPEG and TIFF readers on pictures nobody on this project made (Debian's gdk-pixbuf-tests
// and allegro5-doc, and files Pillow writes in layouts those lack), compared with Pillow's
// decoding; what our writers make, read by Pillow; the damaged files of the picture suite read
// or refused, never a crash. Skipped when the packages or python3-pil are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "media/picture_jpeg.h"
#include "media/picture_tiff.h"
#include "pillow.h"
#include "temp_folder.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using media_test::FilesWith;
using media_test::OurRgba;
using media_test::PillowPicture;
using media_test::PillowPictures;
using media_test::PillowPresent;
using testing_files::ReadFileBytes;

// Fixed install folders of the outside pictures; the tests skip themselves when their folders
// yield no files rather than fail.
const fs::path kPixbufTests = "/usr/libexec/installed-tests/gdk-pixbuf";
const fs::path kPixbufImages = kPixbufTests / "test-images";
const fs::path kAllegroData = "/usr/share/doc/allegro5-doc/examples/data";

// Gathers the files in folder order, each folder's matches kept together, so index f of the result
// lines up with index f of the Pillow results asked for later.
std::vector<fs::path> OutsideFiles(const std::vector<fs::path>& folders, const std::vector<std::string>& extensions) {
  std::vector<fs::path> files;
  for (const fs::path& folder : folders) {
    const std::vector<fs::path> more = FilesWith(folder, extensions);
    files.insert(files.end(), more.begin(), more.end());
  }
  return files;
}

// Components of `ours` more than `tolerance` away from Pillow's, alpha left out.
size_t Differing(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& pillow, int tolerance, int& largest) {
  size_t differing = 0;
  largest = 0;
  // Reads pillow at every index of ours, so pillow must be at least as long; `largest` is reset
  // first so it reflects only this call.
  for (size_t i = 0; i < ours.size(); ++i) {
    // Index 3 of each four-byte pixel is alpha, left out of both the count and `largest`.
    if (i % 4 == 3) continue;
    const int difference = std::abs(int{ours[i]} - int{pillow[i]});
    largest = std::max(largest, difference);
    if (difference > tolerance) ++differing;
  }
  return differing;
}

// Layouts the outside files lack (CMYK as Adobe's programs write it, no chroma subsampling,
// progressive grey), written by Pillow into `folder`.
std::vector<fs::path> PillowWrittenJpegs(const fs::path& folder) {
  // The order must match sys.argv[1] to sys.argv[3] in the script below.
  const std::vector<fs::path> paths = {folder / "cmyk.jpg", folder / "full-chroma.jpg", folder / "grey-progressive.jpg"};
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "im = Image.new('RGB', (61, 47))\n"
      "im.putdata([((x * 4) % 256, (y * 5) % 256, (x * y) % 256) for y in range(47) for x in range(61)])\n"
      "im.convert('CMYK').save(sys.argv[1], quality=85)\n"
      "im.save(sys.argv[2], quality=90, subsampling=0)\n"
      "im.convert('L').save(sys.argv[3], quality=80, progressive=True)\n";
  // On any script failure the caller gets an empty list, which the size check of the test turns
  // into a failure.
  if (!media_test::RunPillowScript(script, paths)) return {};
  return paths;
}

// libjpeg leaves the IDCT and the chroma upsampling to each decoder; Pillow on Debian uses the
// same libjpeg-turbo with the same (default) choices, so the pixels agree exactly. A Pillow
// built on another library could differ by a rounding step or two: one component in a
// thousand may be two steps apart, nothing more.
constexpr int kJpegTolerance = 2;

// Outside JPEGs plus three Pillow-written ones, each decoded by us and compared with Pillow's
// pixels, dimensions and grey-or-colour kind.
TEST(OutsideJpeg, DecodesAsPillowDoes) {
  quarn_test::TempFolder folder("jpegs");
  std::vector<fs::path> files =
      OutsideFiles({kPixbufTests, kPixbufImages / "reftests", kPixbufImages / "randomly-modified", kAllegroData},
                   {".jpg", ".jpeg"});
  if (files.empty() || !PillowPresent()) GTEST_SKIP() << "gdk-pixbuf-tests, allegro5-doc or python3-pil missing";
  const std::vector<fs::path> written = PillowWrittenJpegs(folder.Path());
  // Three paths means the script ran; an empty list means Pillow could not write the extra
  // layouts.
  ASSERT_EQ(written.size(), 3u);
  files.insert(files.end(), written.begin(), written.end());
  // One result per file in the same order; a width of 0 marks a file Pillow refused.
  const std::vector<PillowPicture> pillowPictures = PillowPictures(files);
  size_t compared = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(files[f].string());
    const std::vector<uint8_t> file = ReadFileBytes(files[f]);
    DecodedPicture decoded;
    std::string error;
    // Decoding happens before the skip below, so even files Pillow refuses still pass through our
    // decoder, which must return rather than crash.
    const bool ours = DecodeJpeg(file, decoded, error);
    if (pillowPictures[f].width == 0) continue;  // damaged beyond what Pillow reads
    ASSERT_TRUE(ours) << error;
    PictureInfo info;
    ASSERT_TRUE(JpegInfo(file, info, error));
    // A JPEG the info reports as 8 bits per pixel must decode to an indexed (grey) picture, and
    // any other to true colour.
    EXPECT_EQ(info.bitsPerPixel == 8, !decoded.IsTrueColour());
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgba = OurRgba(decoded, width, height);
    ASSERT_EQ(width, pillowPictures[f].width);
    ASSERT_EQ(height, pillowPictures[f].height);
    ASSERT_EQ(rgba.size(), pillowPictures[f].rgba.size());
    int largest = 0;
    // Counts components differing at all and allows at most one in a thousand colour components: a
    // 100 by 100 picture has 40000 bytes, 30000 colour components, so up to 30 may differ.
    EXPECT_LE(Differing(rgba, pillowPictures[f].rgba, 0, largest) * 1000, rgba.size() * 3 / 4);
    // Those that differ may be at most kJpegTolerance steps away.
    EXPECT_LE(largest, kJpegTolerance);
    ++compared;
  }
  // At least ten files must really be compared, so a run where nearly every file was skipped does
  // not pass.
  EXPECT_GE(compared, 10u);
}

TEST(OutsideJpeg, PillowReadsWhatWeWrite) {
  if (!PillowPresent()) GTEST_SKIP() << "python3-pil missing";
  quarn_test::TempFolder folder("jpegs");
  TrueColourPicture picture{83, 45, {}};
  for (uint32_t y = 0; y < 45; ++y) {
    // No component wraps: x * 3 reaches 246, y * 5 reaches 220 and 200 - x falls to 118; alpha is
    // opaque.
    for (uint32_t x = 0; x < 83; ++x) picture.pixels.insert(picture.pixels.end(), {uint8_t(x * 3), uint8_t(y * 5), uint8_t(200 - x), 255});
  }
  const std::vector<uint8_t> jpeg = EncodeJpeg(picture, 92);
  const fs::path path = folder.Path() / "ours.jpg";
  ASSERT_TRUE(testing_files::WriteFileBytes(path, jpeg));
  DecodedPicture decoded;
  std::string error;
  ASSERT_TRUE(DecodeJpeg(jpeg, decoded, error)) << error;
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> rgba = OurRgba(decoded, width, height);
  const std::vector<PillowPicture> read = PillowPictures({path});
  ASSERT_EQ(read[0].width, 83u);
  ASSERT_EQ(read[0].height, 45u);
  int largest = 0;
  // Only `largest` matters here: unlike the outside files, every component of our own JPEG must be
  // within tolerance of Pillow's reading.
  Differing(rgba, read[0].rgba, 0, largest);
  EXPECT_LE(largest, kJpegTolerance);
}

TEST(OutsideJpeg, DamagedFilesAreReadOrRefused) {
  const std::vector<fs::path> files =
      OutsideFiles({kPixbufTests, kPixbufImages / "fail", kPixbufImages / "randomly-modified"}, {".jpg", ".jpeg"});
  if (files.empty()) GTEST_SKIP() << "gdk-pixbuf-tests missing";
  size_t refused = 0, warned = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> file = ReadFileBytes(path);
    DecodedPicture decoded;
    std::string error, warning;
    // A file counts as refused when decoding fails, and then the error text must say something; a
    // file read with a non-empty warning counts as warned.
    if (!DecodeJpeg(file, decoded, error, &warning)) {
      EXPECT_NE(error, "");
      ++refused;
    } else if (!warning.empty()) {
      ++warned;
    }
  }
  // bug775218.jpg is no JPEG at all and premature-end.jpg ends early: one refused, one read.
  EXPECT_GE(refused, 1u);
  // At least one damaged file must be read while still reporting a warning.
  EXPECT_GE(warned, 1u);
}


// TIFF layouts written by Pillow and ImageMagick (both through libtiff, but each with its own
// choice of tags), with what our reader must say of each.
struct WrittenTiff {
  // File name inside the temporary folder.
  const char* name;
  // Page count ReadTiffInfo must report.
  uint32_t pages;
  // Whether ReadTiffInfo must report alpha, and whether alpha is compared with Pillow's.
  bool alpha;
  // True when the decoded picture must be indexed rather than true colour.
  bool indexed;
};

// Order matters: entries 0 to 9 pair with a[0] to a[9] of the Pillow script and entries 10 to 14
// with paths[10] to paths[14] of the ImageMagick commands.
constexpr WrittenTiff kWrittenTiffs[] = {
    {"palette.tif", 1, false, true},        {"palette-lzw.tif", 1, false, true},
    {"bilevel-group4.tif", 1, false, true}, {"grey-deflate.tif", 1, false, true},
    {"grey-alpha.tif", 1, true, false},     {"rgb-packbits.tif", 1, false, false},
    {"rgba.tif", 1, true, false},           {"cmyk.tif", 1, false, false},
    {"rgb-jpeg.tif", 1, false, false},      {"three-pages.tif", 3, false, false},
    {"tiled.tif", 1, false, false},         {"planar.tif", 1, false, false},
    {"big-endian.tif", 1, false, false},    {"palette-4-bit.tif", 1, false, true},
    {"grey-2-bit.tif", 1, false, true},
};

// Writes kWrittenTiffs into `folder`; false when Pillow or ImageMagick is missing.
bool WriteOutsideTiffs(const fs::path& folder) {
  std::vector<fs::path> paths;
  // The paths keep the table order, so argv and the convert loop index them as the table does.
  for (const WrittenTiff& t : kWrittenTiffs) paths.push_back(folder / t.name);
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "a = sys.argv[1:]\n"
      "im = Image.new('RGB', (53, 37))\n"
      "im.putdata([((x * 5) % 256, (y * 7) % 256, (x * y) % 256) for y in range(37) for x in range(53)])\n"
      "alpha = Image.new('L', (53, 37))\n"
      "alpha.putdata([(x * 4 + y) % 256 for y in range(37) for x in range(53)])\n"
      "im.quantize(200).save(a[0])\n"
      "im.quantize(16).save(a[1], compression='tiff_lzw')\n"
      "im.convert('1').save(a[2], compression='group4')\n"
      "im.convert('L').save(a[3], compression='tiff_deflate')\n"
      "la = im.convert('LA'); la.putalpha(alpha); la.save(a[4])\n"
      "im.save(a[5], compression='packbits')\n"
      "rgba = im.convert('RGBA'); rgba.putalpha(alpha); rgba.save(a[6], compression='tiff_lzw')\n"
      "im.convert('CMYK').save(a[7])\n"
      "im.save(a[8], compression='jpeg')\n"
      "im.save(a[9], save_all=True, append_images=[im.convert('L'), im.quantize(8)])\n";
  // The script writes the first ten files; the ImageMagick steps read rgb-packbits.tif, which the
  // script must have written first.
  if (!media_test::RunPillowScript(script, paths)) return false;
  const std::string source = (folder / "rgb-packbits.tif").string();
  for (const auto& [options, target] :
       {std::pair{"-define tiff:tile-geometry=16x16", paths[10]}, std::pair{"-interlace plane", paths[11]},
        std::pair{"-define tiff:endian=msb", paths[12]}, std::pair{"-colors 16 -type Palette -depth 4", paths[13]},
        std::pair{"-type Grayscale -depth 2 -compress lzw", paths[14]}}) {
    // Paths are wrapped in single quotes for the shell, and output is discarded; any non-zero exit
    // makes the whole set count as missing.
    const std::string command = "convert '" + source + "' " + options + " '" + target.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
  }
  return true;
}

TEST(OutsideTiff, DecodesEveryLayoutAsPillowDoes) {
  // ImageMagick's convert is needed as well as Pillow, since five layouts come only from it.
  if (!PillowPresent() || std::system("convert -version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-pil or imagemagick missing";
  }
  quarn_test::TempFolder folder("tiffs");
  // A failure here, once both tools were found, fails the test rather than skipping it.
  ASSERT_TRUE(WriteOutsideTiffs(folder.Path()));
  std::vector<fs::path> files;
  for (const WrittenTiff& t : kWrittenTiffs) files.push_back(folder.Path() / t.name);
  const std::vector<PillowPicture> pillowPictures = PillowPictures(files);
  for (size_t f = 0; f < files.size(); ++f) {
    const WrittenTiff& want = kWrittenTiffs[f];
    SCOPED_TRACE(want.name);
    const std::vector<uint8_t> file = ReadFileBytes(files[f]);
    TiffInfo info;
    std::string error;
    ASSERT_TRUE(ReadTiffInfo(file, info, error)) << error;
    EXPECT_EQ(info.pages, want.pages);
    EXPECT_EQ(info.alpha, want.alpha);
    DecodedPicture decoded;
    ASSERT_TRUE(DecodeTiff(file, decoded, error)) << error;
    EXPECT_EQ(decoded.IsTrueColour(), !want.indexed);
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba = OurRgba(decoded, width, height);
    ASSERT_EQ(width, pillowPictures[f].width);
    ASSERT_EQ(height, pillowPictures[f].height);
    std::vector<uint8_t> pillow = pillowPictures[f].rgba;
    // For layouts without alpha both alpha bytes are forced to 255, so only colour is compared;
    // the comparison then needs every byte to match exactly.
    if (!want.alpha) {
      for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = pillow[i] = 255;
    }
    EXPECT_TRUE(rgba == pillow);
  }
}

// One indexed and one true-colour TIFF of the same pixels, both of which Pillow must read back as
// our own RGBA.
TEST(OutsideTiff, PillowReadsWhatWeWrite) {
  if (!PillowPresent()) GTEST_SKIP() << "python3-pil missing";
  quarn_test::TempFolder folder("tiffs");
  Picture indexed;
  indexed.pixels = base::Surface(45, 29);
  for (int y = 0; y < 29; ++y) {
    // Values wrap to eight bits: at x 44, y 28, 44 * 29 = 1276 becomes 252.
    for (int x = 0; x < 45; ++x) indexed.pixels.Row(y)[x] = static_cast<uint8_t>(x * y + x);
  }
  // All 256 entries are set so any wrapped index has a colour; i * 7 wraps too, 100 giving 188.
  for (size_t i = 0; i < 256; ++i) indexed.palette.Set(i, {uint8_t(i * 7), uint8_t(i), uint8_t(255 - i)});
  DecodedPicture asIndexed;
  asIndexed.indexed = indexed;
  uint32_t width = 0, height = 0;
  // The expected pixels come from our own indexed-to-RGBA conversion, so both files are judged
  // against one reference.
  const std::vector<uint8_t> want = OurRgba(asIndexed, width, height);
  TrueColourPicture colour{width, height, {}};
  // Each RGBA pixel is stored as blue, green, red and 255, the component order the other
  // true-colour pictures here are built in.
  for (size_t i = 0; i < want.size(); i += 4) colour.pixels.insert(colour.pixels.end(), {want[i + 2], want[i + 1], want[i], 255});
  const std::vector<fs::path> paths = {folder.Path() / "palette.tif", folder.Path() / "rgb.tif"};
  ASSERT_TRUE(testing_files::WriteFileBytes(paths[0], EncodeTiff(indexed)));
  ASSERT_TRUE(testing_files::WriteFileBytes(paths[1], EncodeTiff(colour)));
  // Both files, indexed and true colour, must read back as the same `want`.
  for (const PillowPicture& read : PillowPictures(paths)) {
    EXPECT_EQ(read.width, 45u);
    EXPECT_EQ(read.height, 29u);
    EXPECT_TRUE(read.rgba == want);
  }
}

// Damaged TIFFs must each be read or refused with a message, and no decoder output may reach
// stderr.
TEST(OutsideTiff, DamagedFilesAreReadOrRefused) {
  const std::vector<fs::path> files =
      OutsideFiles({kPixbufTests, kPixbufImages / "fail", kPixbufImages / "randomly-modified"}, {".tif", ".tiff"});
  if (files.empty()) GTEST_SKIP() << "gdk-pixbuf-tests missing";
  // Everything written to stderr while the files are decoded is captured and must be empty at the
  // end.
  testing::internal::CaptureStderr();
  size_t refused = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> file = ReadFileBytes(path);
    DecodedPicture decoded;
    std::string error;
    if (!DecodeTiff(file, decoded, error)) {
      EXPECT_NE(error, "");
      ++refused;
    }
  }
  EXPECT_GE(refused, 2u);  // the two of the "fail" folder
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace media
