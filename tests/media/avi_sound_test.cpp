// The sound of AVI files through SFileOpen: GStreamer's avimux sound byte for byte as its own
// demuxer gives it, starts and ends counted in video frames, and AVI files without PCM sound
// left alone.
#include <gtest/gtest.h>
#include <moxutil.h>
#include <moxutil_owners.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "gst_tools.h"
#include "media/avi_writer.h"
#include "temp_folder.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the stream from where it stands to its end in 5000-byte blocks, keeping only the n bytes
// each SFileGet call returns, so a short last block is taken as it is and a return of 0 ends the
// loop.
Bytes ReadAll(SoundSource* source) {
  Bytes all;
  Bytes block(5000);
  for (uint32_t n; (n = SFileGet(source, block.data(), static_cast<uint32_t>(block.size()))) > 0;) {
    all.insert(all.end(), block.begin(), block.begin() + n);
  }
  return all;
}

// Start and end go straight to SFileOpen; with both left at 0 the whole file's sound is read, and
// the negative values below pick a stretch counted in video frames.
mox::SoundSourcePtr Open(const std::string& name, int32_t start = 0, int32_t end = 0) {
  return mox::SoundSourcePtr(SFileOpen(name.c_str(), 0, 0, 0, start, end, 0, 0, 0, 0, nullptr));
}

TEST(AviSound, GstreamersMuxerSound) {
  // Each of the four elements is needed to build and demux the reference file, so the test is
  // skipped if any one is missing.
  if (!media_test::GstHas({"avimux", "avidemux", "videotestsrc", "audiotestsrc"})) {
    GTEST_SKIP() << "GStreamer's avimux is not installed";
  }
  quarn_test::TempFolder folder("avi-sound");
  const std::string name = folder.PathOf("gst.avi");
  // Ten video frames at 10 frames per second and six buffers of 16-bit stereo pink noise at 22050
  // Hz are muxed into one file by GStreamer's avimux.
  ASSERT_TRUE(media_test::GstRun("videotestsrc num-buffers=10 ! video/x-raw,format=BGR,width=32,height=16,"
                                 "framerate=10/1 ! avimux name=m ! filesink location='" + name +
                                 "' audiotestsrc num-buffers=6 wave=pink-noise ! "
                                 "audio/x-raw,format=S16LE,rate=22050,channels=2 ! m."));
  auto source = Open(name);
  ASSERT_TRUE(source);
  EXPECT_STREQ(source->kindName, "AVI");
  EXPECT_EQ(source->sourceRate, 22050u);
  EXPECT_EQ(source->sourceBits, 16u);
  EXPECT_EQ(source->sourceChannels, 2u);
  const Bytes ours = ReadAll(source.get());
  // Without this check, an empty read and an empty reference would still compare equal.
  EXPECT_GT(ours.size(), 10000u);
  EXPECT_EQ(ours, media_test::GstAviSound(name));
}

TEST(AviSound, FramesCountedInTheVideosFrames) {
  quarn_test::TempFolder folder("avi-sound");
  const std::string name = folder.PathOf("ours.avi");
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Rgb24, 4, 4, 10, 1}, error, 8192);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->AddSound({8000, 8, 1, 0}));
  Bytes sound;
  // Each frame is given 800 bytes: a tenth of a second at 8000 one-byte mono samples, so the sound
  // keeps pace with the 10 frames per second.
  for (int k = 0; k < 10; ++k) {
    Bytes chunk(800);
    // The pattern depends on k, so a chunk read in the wrong place shows up in the comparison.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(k * 16 + i % 7);
    ASSERT_EQ(writer->PutSound(chunk), chunk.size());
    sound.insert(sound.end(), chunk.begin(), chunk.end());
    ASSERT_TRUE(writer->PutColour(Bytes(64), 16));
  }
  ASSERT_TRUE(writer->Close());

  auto whole = Open(name);
  ASSERT_TRUE(whole);
  EXPECT_EQ(ReadAll(whole.get()), sound);

  // Frames 3 to 5 of a 10 frames-per-second video: from 200 ms to 500 ms, 2400 bytes at 8000 Hz.
  auto part = Open(name, -3, -5);
  ASSERT_TRUE(part);
  // 200 ms at 8000 bytes per second is byte 1600 and 500 ms is byte 4000.
  const Bytes expected(sound.begin() + 1600, sound.begin() + 4000);
  EXPECT_EQ(ReadAll(part.get()), expected);
  // The second read must give the same stretch, so a reset returns to the chosen start and not to
  // the start of the file.
  SFileReset(part.get());
  EXPECT_EQ(ReadAll(part.get()), expected) << "after a reset";
}

TEST(AviSound, FilesWithoutPcmSoundAreNotTaken) {
  quarn_test::TempFolder folder("avi-sound");
  const std::string name = folder.PathOf("silent.avi");
  std::string error;
  auto writer = AviWriter::Create(name, {AviVideoCoding::Rgb24, 4, 4, 10, 1}, error);
  ASSERT_TRUE(writer) << error;
  ASSERT_TRUE(writer->PutColour(Bytes(64), 16));
  ASSERT_TRUE(writer->Close());
  // A file with video and no sound stream makes SFileOpen return null.
  EXPECT_FALSE(Open(name));
}

}  // namespace
}  // namespace media
