// mox info and mox audio on movies and sound files made by GStreamer pipelines.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gst_media.h"
#include "temp_folder.h"

namespace {

// The tool's standard output, and its exit status in `status`.
std::string MoxOutput(const std::string& args, int& status) {
  std::string text;
  FILE* pipe = popen((std::string(MOX_BINARY) + " " + args + " 2>/dev/null").c_str(), "r");
  // When popen fails, `status` keeps whatever the caller put there, which is -1 in the test below,
  // and the text comes back empty.
  if (pipe == nullptr) return text;
  char buffer[4096];
  // Reads in 4096-byte chunks until fread returns 0, so all output is gathered before pclose waits
  // for the tool to end.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int raw = pclose(pipe);
  // A run ended by a signal reports -1 rather than an exit code.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

TEST(MoxMovies, InfoAndAudioTakeMoviesAndSoundFiles) {
  const std::string missing =
      quarn_test::MissingGstElement({"theoraenc", "vorbisenc", "oggmux", "flacenc", "theoradec", "flacdec"});
  // An empty name list means every element needed for encoding and decoding is present.
  if (!missing.empty()) GTEST_SKIP() << "GStreamer lacks " << missing;
  quarn_test::TempFolder folder("mox-movies");
  const std::string movie = (folder.Path() / "clip.ogv").string();
  // Ten video buffers at 5 frames a second are 2 seconds, and 8 audio buffers of 2756 samples at
  // 11025 Hz are 22048 samples, also about 2 seconds; info must report frames 10 and rate 5/1.
  ASSERT_TRUE(quarn_test::GstLaunch(
      "videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=5/1 ! theoraenc ! queue ! mux. "
      "audiotestsrc num-buffers=8 samplesperbuffer=2756 ! audio/x-raw,rate=11025,channels=1 ! audioconvert ! "
      "vorbisenc ! queue ! mux. oggmux name=mux ! filesink location=\"" + movie + "\""));
  int status = -1;
  const std::string info = MoxOutput("info \"" + movie + "\"", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(info.find("kind: DirectShow"), std::string::npos) << info;
  EXPECT_NE(info.find("width: 64"), std::string::npos) << info;
  EXPECT_NE(info.find("frames: 10"), std::string::npos) << info;
  EXPECT_NE(info.find("rate: 5/1"), std::string::npos) << info;
  EXPECT_NE(info.find("sound: 1"), std::string::npos) << info;

  // A FLAC file's sound, exactly as it went in.
  const std::string flac = (folder.Path() / "tone.flac").string();
  const std::string wave = (folder.Path() / "tone.raw").string();
  // The tee sends the same S16LE samples to the FLAC encoder and, unencoded, to tone.raw: 4 ×
  // 11025 = 44100 samples, or 2 seconds at 22050 Hz.
  ASSERT_TRUE(quarn_test::GstLaunch("audiotestsrc num-buffers=4 samplesperbuffer=11025 ! "
                                    "audio/x-raw,format=S16LE,rate=22050,channels=1 ! tee name=t ! queue ! flacenc ! "
                                    "filesink location=\"" + flac + "\" t. ! queue ! filesink location=\"" + wave + "\""));
  const std::string out = (folder.Path() / "out.raw").string();
  MoxOutput("audio \"" + flac + "\" 0 \"" + out + "\"", status);
  EXPECT_EQ(status, 0);
  // FLAC is lossless, so the extracted sound must match the raw capture byte for byte.
  EXPECT_EQ(quarn_test::ReadBytes(out), quarn_test::ReadBytes(wave));
}

}  // namespace
