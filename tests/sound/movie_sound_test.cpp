// The sound of movies and sound files through the media framework: files made by GStreamer
// pipelines at test time, read through SFileOpen and the QuickTime sound calls, and compared
// with the sound GStreamer decodes from the same files.
#include <gtest/gtest.h>
#include <moxutil.h>
#include <moxutil_owners.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gst_media.h"
#include "temp_folder.h"

namespace {

using quarn_test::GstLaunch;
using quarn_test::GstSound;
using quarn_test::MissingGstElement;

// The source makes 20 buffers of 2205 samples, which is 44100 frames, or 2 seconds at 22050 Hz. At
// 2 channels of 16 bits, each frame is 4 bytes, so the full sound is 176400 bytes.
constexpr uint32_t kRate = 22050;
constexpr uint64_t kSeconds = 2;

// The elements list names every GStreamer element needed to make and decode the file. The encode
// string is spliced into the pipeline. The lossless flag marks files whose decoded length must
// match exactly.
struct Sound {
  const char* file;
  const char* kindName;
  std::initializer_list<const char*> elements;
  const char* encode;
  bool lossless;
};

// The tests below index this table directly: entry 1 is the FLAC file and entry 3 is the QuickTime
// file.
const Sound kSounds[] = {
    {"tone.ogg", "DirectShow", {"vorbisenc", "oggmux", "vorbisdec"}, "vorbisenc ! oggmux", false},
    {"tone.flac", "DirectShow", {"flacenc", "flacparse", "flacdec"}, "flacenc", true},
    {"tone.mp3", "DirectShow", {"lamemp3enc", "mpegaudioparse", "mpg123audiodec"}, "lamemp3enc ! id3v2mux", false},
    {"tone.mov", "QuickTime", {"qtmux", "qtdemux"}, "qtmux", true},  // 16-bit PCM in a QuickTime file
};

// Stereo 16-bit sound of two seconds, its channels different.
const char* kSource =
    "audiotestsrc num-buffers=20 samplesperbuffer=2205 wave=white-noise volume=0.3 ! "
    "audio/x-raw,format=S16LE,rate=22050,channels=2,layout=interleaved";

std::vector<uint8_t> ReadAll(SoundSource* s) {
  std::vector<uint8_t> out;
  uint8_t buffer[3000];
  // Reads 3000 bytes at a time until SFileGet returns 0.
  for (uint32_t n; (n = SFileGet(s, buffer, sizeof buffer)) > 0;) out.insert(out.end(), buffer, buffer + n);
  return out;
}

class MovieSound : public ::testing::Test {
 protected:
  // One folder serves the whole suite, so a file made by one test is reused by the later ones.
  static void SetUpTestSuite() { folder_ = new quarn_test::TempFolder("movie-sound"); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // The file, made once; empty (with `missing` set) when a plug-in is missing.
  static std::string Make(const Sound& sound, std::string& missing) {
    // The encode and decode elements are checked first, then the shared audiotestsrc source. The
    // name of the first missing one is reported.
    missing = MissingGstElement(sound.elements);
    if (missing.empty()) missing = MissingGstElement({"audiotestsrc"});
    if (!missing.empty()) return {};
    const std::string path = (folder_->Path() / sound.file).string();
    // The file is encoded only if it is not already there, so each sound is made at most once per
    // suite run.
    if (!std::filesystem::exists(path)) GstLaunch(std::string(kSource) + " ! audioconvert ! " + sound.encode + " ! filesink location=\"" + path + "\"");
    return path;
  }
  static quarn_test::TempFolder* folder_;
};
quarn_test::TempFolder* MovieSound::folder_ = nullptr;

TEST_F(MovieSound, TheSoundIsWhatGStreamerDecodes) {
  for (const Sound& sound : kSounds) {
    SCOPED_TRACE(sound.file);
    std::string missing;
    const std::string path = Make(sound, missing);
    // The test prints the skip and continues rather than calling GTEST_SKIP, so the remaining
    // formats are still tested.
    if (!missing.empty()) {
      std::printf("skipped %s: GStreamer lacks %s\n", sound.file, missing.c_str());
      continue;
    }
    const std::vector<uint8_t> reference = GstSound(path);
    ASSERT_FALSE(reference.empty());
    mox::SoundSourcePtr s(SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->kindName, sound.kindName);
    EXPECT_EQ(s->sourceRate, kRate);
    EXPECT_EQ(s->sourceBits, 16u);
    EXPECT_EQ(s->sourceChannels, 2u);
    const std::vector<uint8_t> ours = ReadAll(s.get());
    // The byte count follows the stream's duration; whatever the decoder leaves short of it is
    // silence.
    if (sound.lossless) {
      // Lossless files must give exactly kRate * kSeconds * 4 = 176400 bytes.
      EXPECT_EQ(ours.size(), kRate * kSeconds * 4);
    }
    const size_t common = std::min(ours.size(), reference.size());
    // The common part must exceed 158760 bytes, which is nine tenths of the full length.
    EXPECT_GT(common, kRate * kSeconds * 4 * 9 / 10);
    EXPECT_EQ(std::memcmp(ours.data(), reference.data(), common), 0);
    // Bytes past the reference are required to be zero, which is silence for signed 16-bit
    // samples.
    for (size_t i = common; i < ours.size(); ++i) ASSERT_EQ(ours[i], 0) << "byte " << i;
    // Reset starts again from the beginning.
    SFileReset(s.get());
    uint8_t again[4000];
    // 4000 bytes is 1000 stereo 16-bit frames from the start of the sound.
    ASSERT_EQ(SFileGet(s.get(), again, sizeof again), sizeof again);
    EXPECT_EQ(std::memcmp(again, reference.data(), sizeof again), 0);
  }
}

TEST_F(MovieSound, StartEndAndConversionApplyToMovieSound) {
  std::string missing;
  const std::string path = Make(kSounds[1], missing);
  if (!missing.empty()) GTEST_SKIP() << "GStreamer lacks " << missing;
  const std::vector<uint8_t> reference = GstSound(path);
  ASSERT_EQ(reference.size(), kRate * kSeconds * 4);
  // From 500 ms to 1500 ms, as 8-bit mono: each frame the average of left and right.
  mox::SoundSourcePtr s(SFileOpen(path.c_str(), 0, 8, 1, 500, 1500, 0, 0, 0, 0, nullptr));
  ASSERT_NE(s, nullptr);
  const std::vector<uint8_t> ours = ReadAll(s.get());
  ASSERT_EQ(ours.size(), kRate);
  for (size_t i = 0; i < ours.size(); i += 997) {
    // Output sample i lies at reference frame kRate / 2 + i, because 500 ms is 11025 frames. Each
    // frame is 4 bytes.
    const size_t at = (kRate / 2 + i) * 4;
    const int left = static_cast<int16_t>(reference[at] | reference[at + 1] << 8);
    const int right = static_cast<int16_t>(reference[at + 2] | reference[at + 3] << 8);
    // Division truncates toward zero, both here and below. For example, a mixed value of -300
    // gives -300 / 256 = -1, and -1 + 128 = 127.
    const int mixed = left == right ? left : (left + right) / 2;
    EXPECT_EQ(ours[i], static_cast<uint8_t>(mixed / 256 + 128)) << "sample " << i;
  }
}

TEST_F(MovieSound, TheQuickTimeSoundCalls) {
  std::string missing;
  const std::string path = Make(kSounds[3], missing);
  if (!missing.empty()) GTEST_SKIP() << "GStreamer lacks " << missing;
  const std::vector<uint8_t> reference = GstSound(path);
  ASSERT_EQ(reference.size(), kRate * kSeconds * 4);
  QTSFile* sound = QTSFileOpen(path.c_str(), 0, nullptr);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->rate, kRate);
  EXPECT_EQ(sound->bits, 16u);
  EXPECT_EQ(sound->channels, 2u);
  EXPECT_EQ(sound->totalBytes, reference.size());
  std::vector<uint8_t> buffer(8000);
  ASSERT_EQ(QTSFileGet(sound, buffer.data(), 8000), 8000u);
  EXPECT_EQ(std::memcmp(buffer.data(), reference.data(), 8000), 0);
  // To one second in, then past the end: the request is cut to what remains.
  ASSERT_EQ(QTSFileGoto(sound, 1000), 1);
  ASSERT_EQ(QTSFileGet(sound, buffer.data(), 8000), 8000u);
  EXPECT_EQ(std::memcmp(buffer.data(), reference.data() + kRate * 4, 8000), 0);
  ASSERT_EQ(QTSFileGoto(sound, 1990), 1);
  // At 1990 ms the position is 1990 * 22050 / 1000 = 43879 frames (integer division), which is
  // 175516 bytes. That leaves 176400 - 175516 = 884 bytes, so only 884 are returned.
  EXPECT_EQ(QTSFileGet(sound, buffer.data(), 8000), reference.size() - uint64_t{1990} * kRate / 1000 * 4);
  EXPECT_EQ(QTSFileGet(sound, buffer.data(), 8000), 0u);
  // 5000 ms lies past the two-second end, so the seek returns 0.
  EXPECT_EQ(QTSFileGoto(sound, 5000), 0);
  QTSFileClose(sound);
  MoxQTShutdown();

  std::vector<std::string> errors;
  // The error callback lambda captures nothing, so it reaches the vector through this static
  // pointer.
  static std::vector<std::string>* sink = nullptr;
  sink = &errors;
  EXPECT_EQ(QTSFileOpen((folder_->Path() / "none.mov").c_str(), 0, [](const char* text, int) { sink->push_back(text); }),
            nullptr);
  // Opening a missing file must report exactly one error.
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(MovieSound, AMovieWithoutSoundIsNoSoundSource) {
  const std::string missing = MissingGstElement({"theoraenc", "oggmux"});
  if (!missing.empty()) GTEST_SKIP() << "GStreamer lacks " << missing;
  const std::string path = (folder_->Path() / "silent.ogv").string();
  // A Theora-only Ogg file with no audio stream must give no sound source.
  ASSERT_TRUE(GstLaunch("videotestsrc num-buffers=5 ! video/x-raw,width=32,height=32 ! theoraenc ! oggmux ! "
                        "filesink location=\"" + path + "\""));
  EXPECT_EQ(SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
}

}  // namespace
