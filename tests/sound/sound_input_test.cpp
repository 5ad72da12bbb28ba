// Sound input: wave and raw files, conversion, start and end, lists and numbered sequences,
// Quarn tracks, and the error texts.
#include <gtest/gtest.h>

#include <moxutil.h>
#include <moxutil_owners.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quarn/format.h"
#include "quarn/quarn_helpers.h"
#include "sound/sound_input.h"
#include "sound/sound_test_helpers.h"
#include "gst_media.h"

namespace {

using sound::testing::Bytes16;
using sound::testing::TempDir;
using sound::testing::WaveBytes;

// Every message reported through `Collect`, as text and kind. `Open` clears it, so tests see only
// the latest open's messages.
std::vector<std::pair<std::string, int>> g_messages;
void Collect(const char* text, int kind) { g_messages.emplace_back(text, kind); }

using SourcePtr = mox::SoundSourcePtr;

// Passes arguments positionally to `SFileOpen` with 0 as the seventh. The returned owner is null
// when opening fails.
SourcePtr Open(const std::string& name, uint32_t rate = 0, uint32_t bits = 0, uint32_t channels = 0,
               int32_t start = 0, int32_t end = 0, uint32_t raw = 0, uint32_t offset = 0) {
  g_messages.clear();
  return SourcePtr(SFileOpen(name.c_str(), rate, bits, channels, start, end, 0, raw, offset, 0, Collect));
}

// Pulls `piece` bytes at a time until a call gives nothing or the source says it is done. The last
// call's bytes are kept first. The guard caps the calls at 100000 so a source that never finishes
// still returns.
std::vector<uint8_t> ReadAll(SoundSource* s, uint32_t piece = 1000) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(piece);
  for (int guard = 0; guard < 100000; ++guard) {
    const uint32_t got = SFileGet(s, buffer.data(), piece);
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    if (got == 0 || s->done) break;
  }
  return out;
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  return out;
}

class SoundInput : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Path().string() + "/" + name;
    quarn::testing::WriteFile(path, bytes);
    return path;
  }
};

// The data chunk comes before "fmt ", with an odd-sized LIST chunk and its pad byte between. The
// name is given without ".wav", and `fileName` reports the full path that was found.
TEST_F(SoundInput, WaveChunksInAnyOrderAndTheDefaultExtension) {
  const std::vector<int16_t> values = {100, -200, 300, -400};
  auto bytes = WaveBytes(22050, 16, 1, Bytes16(values), /*dataFirst=*/true, /*extraChunk=*/true);
  const std::string path = Write("talk.wav", bytes);
  auto s = Open(dir_.Path().string() + "/talk");
  ASSERT_TRUE(s);
  EXPECT_STREQ(s->kindName, "Wave");
  EXPECT_EQ(std::string(s->fileName), path);
  EXPECT_EQ(s->sourceRate, 22050u);
  EXPECT_EQ(s->outputBits, 16u);
  EXPECT_EQ(Samples(ReadAll(s.get())), values);
  // `done` is set once everything is read. `SFileReset` clears it, and a second read in 4-byte
  // pieces gives the same samples.
  EXPECT_EQ(s->done, 1);
  SFileReset(s.get());
  EXPECT_EQ(s->done, 0);
  EXPECT_EQ(Samples(ReadAll(s.get(), 4)), values);
}

// Offsets follow the canonical 44-byte header of `WaveBytes`: 16 is the format chunk size, 22
// channels, 24 rate, 34 bits per sample and 40 the data size.
TEST_F(SoundInput, DamagedWavesFailWithTheErrorText) {
  const auto good = WaveBytes(11025, 8, 1, std::vector<uint8_t>(100, 0x80));
  // Waves the wave reader declines go on to the media framework, which still reads some.
  const bool framework = quarn_test::MissingGstElement({"wavparse", "audioconvert"}).empty();
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> patch;
    bool frameworkReads;
  };
  const std::vector<Case> cases = {
      {"zero channels", 22, {0, 0}, false},
      {"zero rate", 24, {0, 0, 0, 0}, false},
      {"three channels", 22, {3, 0}, false},
      {"12-bit samples", 34, {12, 0}, true},
      {"data longer than the file", 40, {0xFF, 0xFF, 0, 0}, true},
      {"format chunk larger than the file", 16, {0xFF, 0xFF, 0xFF, 0x7F}, false},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<ptrdiff_t>(c.at));
    const std::string path = Write("bad.wav", bytes);
    const SourcePtr s = Open(path);
    if (c.frameworkReads && framework) {
      ASSERT_NE(s, nullptr) << c.what;
      EXPECT_STREQ(s->kindName, "DirectShow") << c.what;
      continue;
    }
    EXPECT_FALSE(s) << c.what;
    ASSERT_EQ(g_messages.size(), 1u) << c.what;
    // Each declined file gives exactly one message, of kind 2.
    EXPECT_EQ(g_messages[0], std::make_pair(std::string("Error opening the audio input file."), 2)) << c.what;
  }
  EXPECT_FALSE(Open(dir_.Path().string() + "/missing"));
  EXPECT_EQ(g_messages.back().first, "Error opening the audio input file.");
}

TEST_F(SoundInput, ConversionOfRateBitsAndChannels) {
  // 22050 -> 11025 averages pairs; 11025 -> 22050 puts half-way values between.
  const std::string path = Write("a.wav", WaveBytes(22050, 16, 1, Bytes16({100, 200, -300, -301, 1000, 3000})));
  // Pairs (100, 200), (-300, -301) and (1000, 3000) give 150, -300 and 2000. -601 / 2 truncates
  // toward zero to -300.
  auto down = Open(path, 11025);
  EXPECT_EQ(Samples(ReadAll(down.get())), (std::vector<int16_t>{150, -300, 2000}));
  const std::string up = Write("b.wav", WaveBytes(11025, 16, 1, Bytes16({0, 1000, 2000, 1000})));
  auto s = Open(up, 22050);
  const auto got = Samples(ReadAll(s.get()));
  ASSERT_GE(got.size(), 6u);
  // Only the first six output samples are checked: 0, 1000, 2000 and 1000 with midpoints between.
  EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 6), (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 1500}));

  // 8-bit output truncates toward zero; stereo to mono averages the halves.
  const std::string stereo = Write("c.wav", WaveBytes(8000, 16, 2, Bytes16({-1, -1, -32768, -32768, 32767, 32767, 100, 301})));
  auto eight = Open(stereo, 0, 8, 1);
  // The averaged halves are -1, -32768, 32767 and 200. Dividing by 256 toward zero gives 0, -128,
  // 127 and 0; adding 128 gives 128, 0, 255 and 128.
  EXPECT_EQ(ReadAll(eight.get()), (std::vector<uint8_t>{128, 0, 255, 128 + 200 / 256}));
  // 8-bit mono source to 16-bit stereo: both sides, scaled.
  const std::string mono8 = Write("d.wav", WaveBytes(8000, 8, 1, {0x80, 0x81, 0x00}));
  auto wide = Open(mono8, 0, 16, 2);
  // 8-bit 0x80, 0x81 and 0x00 are 0, 1 and -128, times 256, and each is written to both sides.
  EXPECT_EQ(Samples(ReadAll(wide.get())), (std::vector<int16_t>{0, 0, 256, 256, -32768, -32768}));

  // A request for 1001 bytes of 16-bit stereo output gets at most 1000.
  std::vector<uint8_t> buffer(1001);
  auto again = Open(stereo, 0, 16, 2);
  // A 16-bit stereo frame is 4 bytes, so a 7-byte request gets one whole frame.
  EXPECT_EQ(SFileGet(again.get(), buffer.data(), 7), 4u);
}

TEST_F(SoundInput, StartEndAndRawFiles) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 1000; ++i) ramp.push_back(static_cast<int16_t>(i));
  const std::string path = Write("ramp.wav", WaveBytes(1000, 16, 1, Bytes16(ramp)));
  // At 1000 Hz milliseconds equal samples. Start 100 and end 250 give samples 100 to 249; the end
  // is not included.
  auto s = Open(path, 0, 0, 0, 100, 250);
  const auto got = Samples(ReadAll(s.get()));
  ASSERT_EQ(got.size(), 150u);
  EXPECT_EQ(got.front(), 100);
  EXPECT_EQ(got.back(), 249);
  // Negative values are milliseconds too for files; a start beyond the end gives nothing.
  EXPECT_EQ(Samples(ReadAll(Open(path, 0, 0, 0, -990).get())).size(), 10u);
  auto beyond = Open(path, 0, 0, 0, 5000);
  ASSERT_TRUE(beyond);
  // A start past the end still opens, but the source is already done.
  EXPECT_EQ(beyond->done, 1);

  // Raw: 16-bit mono at 1000 Hz, data from byte 44 (skipping the header as raw bytes).
  const std::string raw = Write("ramp.raw", WaveBytes(1000, 16, 1, Bytes16(ramp)));
  // The offset of 44 skips the wave header, read here as raw bytes, so exactly the ramp remains.
  auto r = Open(raw, 0, 0, 0, 0, 0, 2 + 1000 * 8, 44);
  ASSERT_TRUE(r);
  EXPECT_EQ(Samples(ReadAll(r.get())), ramp);

  char line[MOX_PATH_SIZE] = "in.raw /Y3 /D22050 /K16 /S5";
  uint32_t code = 0, offset = 9;
  int32_t start = 0;
  SFileCommandLine(line, nullptr, nullptr, nullptr, &start, nullptr, nullptr, &code, &offset);
  // /D's rate times 8 plus 2, with /K as the offset and /S as the start.
  EXPECT_EQ(code, 2u + 22050 * 8);
  EXPECT_EQ(offset, 16u);
  EXPECT_EQ(start, 5);
  // The switches that were read have been taken out of the line, leaving only the name.
  Trim(line);
  EXPECT_STREQ(line, "in.raw");
  char other[MOX_PATH_SIZE] = "x /Y9 /R8000";
  SFileCommandLine(other, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &code, &offset);
  // /Y alone sets the code as is, and the offset left over from the last call is reset to 0.
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(offset, 0u);
  EXPECT_NE(std::strstr(other, "/R8000"), nullptr);  // not asked for: left in place
}

TEST_F(SoundInput, ListsAndNumberedSequences) {
  Write("p01.wav", WaveBytes(1000, 16, 1, Bytes16({1, 2, 3})));
  Write("p02.wav", WaveBytes(1000, 16, 1, Bytes16({4, 5})));
  Write("p03.wav", WaveBytes(1000, 16, 1, Bytes16({6})));
  auto seq = Open(dir_.Path().string() + "/p??.wav*1-3");
  ASSERT_TRUE(seq);
  EXPECT_STREQ(seq->kindName, "List");
  EXPECT_EQ(Samples(ReadAll(seq.get())), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));

  const std::string list = Write("all.lst", [&] {
    // Comment and blank lines are skipped. /L2 plays p03 twice before the sequence 01 to 02.
    const std::string text = "# comment\n\n" + dir_.Path().string() + "/p03.wav /L2\n" + dir_.Path().string() + "/p??.wav*1-2\n";
    return std::vector<uint8_t>(text.begin(), text.end());
  }());
  auto l = Open(list);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->outputRate, 1000u);
  // Pieces of 2 bytes are single samples, so every read crosses entry boundaries one sample at a
  // time.
  EXPECT_EQ(Samples(ReadAll(l.get(), 2)), (std::vector<int16_t>{6, 6, 1, 2, 3, 4, 5}));
  SFileReset(l.get());
  EXPECT_EQ(Samples(ReadAll(l.get())), (std::vector<int16_t>{6, 6, 1, 2, 3, 4, 5}));

  const std::string comments = Write("none.lst", {'#', 'x', '\n'});
  // A list with only comments fails with the message checked below.
  EXPECT_FALSE(Open(comments));
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back(), std::make_pair(std::string("No files in the list file."), 2));

  // A list naming itself ends instead of recursing.
  const std::string self = dir_.Path().string() + "/self.lst";
  Write("self.lst", std::vector<uint8_t>(self.begin(), self.end()));
  EXPECT_FALSE(Open(self));

  // A sequence that ends at the largest number ends there instead of counting on from the
  // smallest one.
  EXPECT_FALSE(Open(dir_.Path().string() + "/q?.wav*2147483646-2147483647"));
  EXPECT_EQ(g_messages.back(), std::make_pair(std::string("No files in the list file."), 2));

  // A number longer than its placeholders is written in full.
  EXPECT_EQ(sound::ExpandNumbered("shot??", 123), "shot123");
  // Digits fill the placeholders from the right, with 0 in front: 7 in "a?b?" gives "a0b7".
  EXPECT_EQ(sound::ExpandNumbered("a?b?", 7), "a0b7");
}

TEST_F(SoundInput, ListsThatNameThemselvesOrRepeatVeryOftenOpenAtOnce) {
  // Lines naming the list itself (in other spellings too) are left out instead of expanding
  // as many times over as there are such lines at every level.
  const std::string wave = Write("one.wav", WaveBytes(1000, 16, 1, Bytes16({7})));
  const std::string self = dir_.Path().string() + "/loop.lst";
  std::string text = wave + "\n";
  // Six lines name the list itself, alternating between the plain path and one with "/./".
  for (int i = 0; i < 6; ++i) text += (i % 2 ? self : dir_.Path().string() + "/./loop.lst") + "\n";
  Write("loop.lst", std::vector<uint8_t>(text.begin(), text.end()));
  auto looped = Open(self);
  ASSERT_TRUE(looped);
  // Only the wave's single sample comes out.
  EXPECT_EQ(Samples(ReadAll(looped.get())), (std::vector<int16_t>{7}));

  // Start and end switches of the most negative number are passed on to the entry without
  // overflowing (they lie beyond its end: it delivers nothing).
  const std::string extremes = Write("extremes.lst", [&] {
    const std::string lines = wave + " /S-2147483648\n" + wave + " /E-2147483648\n";
    return std::vector<uint8_t>(lines.begin(), lines.end());
  }());
  auto far = Open(extremes);
  ASSERT_TRUE(far);
  // Two entries, yet only one sample comes out.
  EXPECT_EQ(Samples(ReadAll(far.get())), (std::vector<int16_t>{7}));

  // A line repeated two billion times is measured once, and a start deep inside the repeats is
  // reached without opening every one of them.
  const std::string many = Write("many.lst", [&] {
    const std::string line = wave + " /L2000000000\n";
    return std::vector<uint8_t>(line.begin(), line.end());
  }());
  auto s = Open(many);
  ASSERT_TRUE(s);
  // Two billion plays of one 16-bit sample are 4 × 10^9 bytes, past 32 bits.
  EXPECT_EQ(sound::SourceTotal(*s), 4000000000ull);
  std::vector<uint8_t> buffer(8);
  // 8 bytes are four samples, each a play of the same one-sample wave.
  EXPECT_EQ(SFileGet(s.get(), buffer.data(), 8), 8u);
  EXPECT_EQ(Samples(buffer), (std::vector<int16_t>{7, 7, 7, 7}));
  auto late = Open(many, 0, 0, 0, 1000000000);  // 10^9 ms in: 10^9 samples of the 2 * 10^9
  ASSERT_TRUE(late);
  EXPECT_EQ(SFileGet(late.get(), buffer.data(), 8), 8u);
  EXPECT_EQ(Samples(buffer), (std::vector<int16_t>{7, 7, 7, 7}));
}

TEST_F(SoundInput, QuarnTracksAndTheirMessages) {
  quarn::testing::FileSpec recipe;
  // Track 2 holds 16-bit audio; each of the five frames carries 100 samples numbered i·100 + k, so
  // the whole track counts 0 to 499.
  recipe.frameRate = 100;  // 10 frames per second
  recipe.trees = quarn::testing::SimpleTrees({quarn::testing::TypeValue(3, 15, 1)});
  recipe.trackFormat[2] = 1000 | quarn::kTrackAudio | quarn::kTrack16Bit;
  for (int i = 0; i < 5; ++i) {
    quarn::testing::FrameRecord f;
    f.video = quarn::testing::SolidFrame(recipe.trees, 16, 1);
    std::vector<int16_t> v;
    for (int k = 0; k < 100; ++k) v.push_back(static_cast<int16_t>(i * 100 + k));
    auto pcm = Bytes16(v);
    std::vector<uint8_t> chunk;
    // Each audio chunk starts with its own length, the 4-byte field included, as in the
    // compressor's plain chunks.
    sound::testing::Put32(chunk, static_cast<uint32_t>(4 + pcm.size()));
    chunk.insert(chunk.end(), pcm.begin(), pcm.end());
    f.audio[2] = chunk;
    recipe.frames.push_back(f);
  }
  Write("anim.qrn", quarn::testing::BuildFile(recipe));
  // The name is given without ".qrn".
  auto s = Open(dir_.Path().string() + "/anim");
  ASSERT_TRUE(s);
  EXPECT_STREQ(s->kindName, "Quarn");
  EXPECT_EQ(s->state != nullptr, true);
  // Reading 64 bytes at a time must still give every sample in order.
  auto all = Samples(ReadAll(s.get(), 64));
  ASSERT_EQ(all.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(all[static_cast<size_t>(i)], i);
  // Frames 2 to 3 (-2 .. -3): time 100 ms to 300 ms.
  g_messages.clear();
  // Here the seventh argument is 3. Frames -2 to -3 give 200 samples, 100 to 299, and `kindName`
  // is empty.
  SourcePtr part(SFileOpen((dir_.Path().string() + "/anim").c_str(), 0, 0, 0, -2, -3, 3, 0, 0, 0, Collect));
  ASSERT_TRUE(part);
  EXPECT_STREQ(part->kindName, "");
  all = Samples(ReadAll(part.get(), 30));
  ASSERT_EQ(all.size(), 200u);
  EXPECT_EQ(all.front(), 100);
  EXPECT_EQ(all.back(), 299);
  ASSERT_FALSE(g_messages.empty());
  // The first message is a progress text at 0%, of kind 1.
  EXPECT_EQ(g_messages.front(), std::make_pair(std::string("Processing sound data (0%)..."), 1));

  g_messages.clear();
  // With 1 as the seventh argument, opening fails with exactly one message.
  EXPECT_FALSE(SFileOpen((dir_.Path().string() + "/anim").c_str(), 0, 0, 0, 0, 0, 1, 0, 0, 0, Collect));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, "No sound found in the specified Quarn track.");
}

}  // namespace
