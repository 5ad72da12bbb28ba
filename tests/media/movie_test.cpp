// Movies through the media framework: files made by GStreamer pipelines at test time, read
// through the frame input and the QuickTime calls, and compared with what GStreamer decodes
// from the same files and what gst-discoverer-1.0 says of them.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gst_media.h"
#include "media/frame_reader.h"
#include "media/gfile.h"
#include "media/movie_video.h"
#include "temp_folder.h"

namespace media {
namespace {

using quarn_test::Discover;
using quarn_test::GstLaunch;
using quarn_test::GstPictures;
using quarn_test::MissingGstElement;

// The size, frame count and (in MakeMovie) 12 per second rate every generated movie has, which the
// readers' results are checked against.
constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kFrames = 24;

// One test movie: its file name in the shared folder, the kind the frame input must report for it,
// the GStreamer elements needed to encode it and decode the reference, and the encoder and muxer
// part of the pipeline.
struct Movie {
  const char* file;
  const char* kindName;
  int32_t kind;
  std::initializer_list<const char*> elements;
  const char* encode;  // what follows the test source, up to the file sink
};

// Tests below pick entries by index (0, 1 and 3), so reordering changes which file those tests
// read.
const Movie kMovies[] = {
    {"theora.ogv", "DirectShow", GFILE_DIRECTSHOW, {"theoraenc", "oggmux", "theoradec"}, "theoraenc ! oggmux"},
    {"vp8.webm", "DirectShow", GFILE_DIRECTSHOW, {"vp8enc", "webmmux", "vp8dec"}, "vp8enc ! webmmux"},
    // Our own AVI reader declines VP8 and hands the file on.
    {"vp8.avi", "DirectShow", GFILE_DIRECTSHOW, {"vp8enc", "avimux", "vp8dec"}, "vp8enc ! avimux"},
    {"mjpeg.mov", "QuickTime", GFILE_QUICKTIME, {"jpegenc", "qtmux", "jpegdec"}, "jpegenc ! qtmux"},
};

// Fills missing from MissingGstElement and returns an empty path when it is non-empty. An existing
// file is reused, so each movie is encoded once for the whole suite. The launch result is not
// checked here; callers check that the file exists.
std::string MakeMovie(const std::filesystem::path& dir, const Movie& movie, std::string& missing) {
  missing = MissingGstElement(movie.elements);
  if (!missing.empty()) return {};
  const std::string path = (dir / movie.file).string();
  // For example "video/x-raw,width=96,height=64,framerate=12/1".
  const std::string caps = "video/x-raw,width=" + std::to_string(kWidth) + ",height=" + std::to_string(kHeight) +
                           ",framerate=12/1";
  if (!std::filesystem::exists(path)) {
    GstLaunch("videotestsrc pattern=ball num-buffers=" + std::to_string(kFrames) + " ! " + caps + " ! " +
              movie.encode + " ! filesink location=\"" + path + "\"");
  }
  return path;
}

// Lets std::unique_ptr close inputs with GFileClose.
struct GFileCloser {
  void operator()(GFileInput* input) const { GFileClose(input); }
};
using GFilePtr = std::unique_ptr<GFileInput, GFileCloser>;

// first and last are passed as a frame range; the range test passes 9 and 12 and expects frames 8
// to 11, so they count from one.
GFilePtr OpenTrueColour(const std::string& name, uint32_t first = 0, uint32_t last = 0) {
  return GFilePtr(GFileOpen(name.c_str(), GFILE_KEEP_ALPHA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, first, last, 0, 0, 256, 0, 0,
                            0, nullptr, nullptr, nullptr));
}

// True when the blue, green and red of every pixel agree.
bool SamePicture(const uint8_t* ours, const std::vector<uint8_t>& theirs) {
  // Only the first three bytes of each four-byte pixel are compared; the length is taken from
  // theirs.
  for (size_t i = 0; i < theirs.size(); i += 4) {
    if (std::memcmp(ours + i, theirs.data() + i, 3) != 0) return false;
  }
  return true;
}

class Movies : public ::testing::Test {
 protected:
  // One folder for the whole suite, so movies made by one test are reused by the next.
  static void SetUpTestSuite() { folder_ = new quarn_test::TempFolder("movies"); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static quarn_test::TempFolder* folder_;
};
quarn_test::TempFolder* Movies::folder_ = nullptr;

// Declares missing and path in the test's scope, so it can be used once per test. It skips when
// GStreamer lacks an element and fails when the pipeline wrote no file.
#define MAKE_OR_SKIP(movie, path)                                              \
  std::string missing;                                                         \
  const std::string path = MakeMovie(folder_->Path(), movie, missing);         \
  if (!missing.empty()) GTEST_SKIP() << "GStreamer lacks " << missing;         \
  ASSERT_TRUE(std::filesystem::exists(path)) << "gst-launch-1.0 made no " << movie.file

// A missing element prints a note and goes on, so the remaining movies are still checked.
TEST_F(Movies, EveryFrameAndFactAgreesWithGStreamer) {
  for (const Movie& movie : kMovies) {
    SCOPED_TRACE(movie.file);
    std::string missing;
    const std::string path = MakeMovie(folder_->Path(), movie, missing);
    if (!missing.empty()) {
      std::printf("skipped %s: GStreamer lacks %s\n", movie.file, missing.c_str());
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto reference = GstPictures(path, kWidth, kHeight);
    ASSERT_EQ(reference.size(), size_t{kFrames});
    const auto discovered = Discover(path);
    ASSERT_TRUE(discovered.ok);

    GFilePtr input = OpenTrueColour(path);
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->kindName, movie.kindName);
    EXPECT_EQ(input->kind, movie.kind);
    EXPECT_EQ(input->sourceWidth, kWidth);
    EXPECT_EQ(input->sourceHeight, kHeight);
    EXPECT_EQ(input->totalFrames, uint32_t{kFrames});
    // Rates are compared by cross-multiplying, so 24/2 matches 12/1.
    EXPECT_EQ(uint64_t{input->nativeRateNumerator} * discovered.rateDenominator,
              uint64_t{input->nativeRateDenominator} * discovered.rateNumerator);
    // Durations are in 100 ns units: 24 frames at 12 per second give 24 * 10,000,000 / 12 =
    // 20,000,000.
    EXPECT_EQ(int64_t{input->totalFrames} * 10000000 * input->nativeRateDenominator / input->nativeRateNumerator,
              discovered.duration);
    EXPECT_EQ(input->hasSound, 0);
    EXPECT_EQ(input->fileSize, std::filesystem::file_size(path));
    // Each GFileGet with these arguments yields the next frame in order.
    for (int k = 0; k < kFrames; ++k) {
      ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
      ASSERT_TRUE(SamePicture(input->output, reference[static_cast<size_t>(k)])) << "frame " << k;
    }
    EXPECT_EQ(input->atEnd, 1);
    // Back to the start after the stream has ended.
    GFileReset(input.get());
    ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
    EXPECT_TRUE(SamePicture(input->output, reference[0]));
  }
}

TEST_F(Movies, FramesAreFetchedByTimeGoingBackAndForth) {
  MAKE_OR_SKIP(kMovies[0], path);
  const auto reference = GstPictures(path, kWidth, kHeight);
  ASSERT_EQ(reference.size(), size_t{kFrames});
  platform::MediaOpenStatus status;
  std::string error;
  auto video = MovieVideo::Open(path, platform::NameLookup::Literal, status, error);
  ASSERT_NE(video, nullptr) << error;
  // Forward, then back to a later frame (a seek) and to the first (a restart), then past the
  // end, where the last picture stays.
  const uint32_t order[] = {0, 1, 2, 10, 5, 6, 0, 23, 30, 3};
  for (uint32_t n : order) {
    video->nextFrame = n;
    video->Fetch(error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_TRUE(video->HasPicture());
    // For n = 30 the expected picture is frame 23.
    const size_t expected = std::min<size_t>(n, kFrames - 1);
    EXPECT_TRUE(SamePicture(video->Picture().data(), reference[expected])) << "frame " << n;
  }
  // Past the end no new picture comes.
  video->nextFrame = 23;
  // Fetching 23 first makes the kept picture the last frame before asking for 40, where Fetch
  // returns false.
  video->Fetch(error);
  video->nextFrame = 40;
  EXPECT_FALSE(video->Fetch(error));
  EXPECT_TRUE(SamePicture(video->Picture().data(), reference[kFrames - 1]));
}

TEST_F(Movies, ARangeStartsAtItsFirstFrameAndResetGoesBackToIt) {
  MAKE_OR_SKIP(kMovies[1], path);
  const auto reference = GstPictures(path, kWidth, kHeight);
  ASSERT_EQ(reference.size(), size_t{kFrames});
  // Two passes show that the reset returns to the range's first frame, not to frame 0.
  GFilePtr input = OpenTrueColour(path, 9, 12);
  ASSERT_NE(input, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 8; k < 12; ++k) {
      ASSERT_TRUE(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0));
      EXPECT_TRUE(SamePicture(input->output, reference[static_cast<size_t>(k)])) << "frame " << k;
    }
    EXPECT_EQ(input->atEnd, 1);
    GFileReset(input.get());
  }
}

TEST_F(Movies, QuickTimeNamesAndTheQuickTimeCalls) {
  MAKE_OR_SKIP(kMovies[3], path);
  const auto reference = GstPictures(path, kWidth, kHeight);
  ASSERT_EQ(reference.size(), size_t{kFrames});
  // A name without its extension finds the ".mov" file.
  const std::string bare = path.substr(0, path.size() - 4);
  GFilePtr input = OpenTrueColour(bare);
  ASSERT_NE(input, nullptr);
  EXPECT_STREQ(input->kindName, "QuickTime");

  QTFile* movie = QTFileOpen(path.c_str());
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->width, kWidth);
  EXPECT_EQ(movie->height, kHeight);
  EXPECT_EQ(movie->frameCount, uint32_t{kFrames});
  EXPECT_EQ(movie->rateNumerator * 1u, 12u * movie->rateDenominator);
  // No picture exists before the first QTFileGet.
  EXPECT_EQ(movie->pixels, nullptr);
  EXPECT_EQ(QTFileGet(movie), 1);
  EXPECT_EQ(movie->nextFrame, 1u);
  // Integer division: the file size shared evenly over 24 frames.
  EXPECT_EQ(movie->frameDataSize, movie->fileSize / kFrames);
  EXPECT_TRUE(SamePicture(movie->pixels, reference[0]));
  // Goto returns 1 and the next Get delivers that frame; 24, one past the last frame, returns 0.
  EXPECT_EQ(QTFileGoto(movie, 17), 1);
  EXPECT_EQ(QTFileGet(movie), 1);
  EXPECT_TRUE(SamePicture(movie->pixels, reference[17]));
  EXPECT_EQ(QTFileGoto(movie, 4), 1);
  EXPECT_EQ(QTFileGet(movie), 1);
  EXPECT_TRUE(SamePicture(movie->pixels, reference[4]));
  EXPECT_EQ(QTFileGoto(movie, kFrames), 0);
  QTFileClose(movie);
  EXPECT_EQ(QTFileOpen((folder_->Path() / "none.mov").c_str()), nullptr);
}

TEST_F(Movies, SoundWithoutPicturesIsASoundOnlyInput) {
  const std::string missing = MissingGstElement({"vorbisenc", "oggmux", "vorbisdec"});
  if (!missing.empty()) GTEST_SKIP() << "GStreamer lacks " << missing;
  const std::string path = (folder_->Path() / "tune.ogg").string();
  // 20 buffers of 2205 samples at 22050 Hz: 44100 samples, two seconds.
  ASSERT_TRUE(GstLaunch("audiotestsrc num-buffers=20 samplesperbuffer=2205 ! audio/x-raw,rate=22050,channels=1 ! "
                        "vorbisenc ! oggmux ! filesink location=\"" + path + "\""));
  GFilePtr input = OpenTrueColour(path);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->kind, GFILE_SOUND_ONLY);
  EXPECT_EQ(input->hasSound, 1);
  EXPECT_EQ(input->totalFrames, 31u);  // two seconds at 15 frames a second, and one
}

TEST_F(Movies, ABrokenMovieFailsWithGStreamersReason) {
  MAKE_OR_SKIP(kMovies[0], path);
  // The stream headers overwritten: the container is known, its content cannot be decoded.
  std::vector<uint8_t> bytes = quarn_test::ReadBytes(path);
  ASSERT_GT(bytes.size(), 600u);
  // The first 40 bytes are left as written, so the file still starts as the container it was.
  for (size_t i = 40; i < 600; ++i) bytes[i] = static_cast<uint8_t>(i * 37);
  const std::string broken = (folder_->Path() / "broken.ogv").string();
  std::FILE* out = std::fopen(broken.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  platform::MediaOpenStatus status;
  std::string error;
  EXPECT_EQ(MovieVideo::Open(broken, platform::NameLookup::Literal, status, error), nullptr);
  EXPECT_EQ(status, platform::MediaOpenStatus::Failed);
  EXPECT_FALSE(error.empty());
  std::string reason;
  const FrameReaderKind* kind = nullptr;
  // The frame input must fail with exactly the reason MovieVideo::Open gave.
  EXPECT_EQ(OpenFrameInput(broken, NameMode::Literal, reason, &kind), nullptr);
  EXPECT_EQ(reason, error);
}

TEST(MovieTiming, MpegRateCodesAndFrameTimes) {
  struct RateCase {
    std::vector<uint8_t> header;
    uint32_t numerator, denominator;
  };
  // Unknown rate codes and a missing header fall back to 30000/1001.
  const RateCase rates[] = {
      {{0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x14}, 30000, 1001},  // code 4
      {{0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x13}, 25, 1},
      {{0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x18}, 60, 1},
      {{0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x19}, 30000, 1001},  // code 9: no such rate
      {{0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x10}, 30000, 1001},  // code 0
      {{}, 30000, 1001},                                        // no sequence header
  };
  for (const RateCase& c : rates) {
    uint32_t n = 0, d = 0;
    MpegRate(c.header, n, d);
    EXPECT_EQ(n, c.numerator);
    EXPECT_EQ(d, c.denominator);
  }
  // A frame's time is the later of its time at the rate and its share of the duration.
  EXPECT_EQ(FrameTime(0, 25, 1, 40000000, 100), 0);
  EXPECT_EQ(FrameTime(3, 25, 1, 0, 100), 1200000);
  EXPECT_EQ(FrameTime(3, 25, 1, 40000000, 50), 2400000);  // the duration holds fewer frames
  EXPECT_EQ(FrameTime(1, 30000, 1001, 0, 1), 333667);    // 333666.7 rounded
  // 0xFFFFFFFF * 10,000,000 * 0xFFFFFFFF does not fit in 64 bits, yet the result must stay
  // positive.
  EXPECT_GT(FrameTime(0xFFFFFFFF, 1, 0xFFFFFFFF, 0, 1), 0);  // no overflow
  // Frames of a stream that does not count them: from duration and rate, at least one.
  EXPECT_EQ(FramesOfDuration(20000000, 15, 1), 30u);
  EXPECT_EQ(FramesOfDuration(1000, 15, 1), 1u);
  EXPECT_EQ(FramesOfDuration(0, 15, 1), 1u);
}

}  // namespace
}  // namespace media
