// Sound compression: quality tables, codec choice, shaping in time, and round trips of every codec
// variant through the playback library's decoders.
#include <gtest/gtest.h>

#include <moxutil.h>
#include <moxutil_owners.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "quarn/audio_decode.h"
#include "quarn/format.h"
#include "quarn/quarn_helpers.h"
#include "sound/sound_compress.h"
#include "sound/sound_test_helpers.h"
#include "vocabulary/little_endian.h"

namespace {

using sound::testing::Bytes16;
using sound::testing::TempDir;
using sound::testing::WaveBytes;

// One chunk as read back from the compressor's output file. `length` counts the whole chunk
// including its own 4-byte field. `unpacked` is read from the second word of compressed chunks;
// for plain chunks it is derived as `length` minus 4.
struct Chunk {
  uint32_t length = 0;
  uint32_t unpacked = 0;
  std::vector<uint8_t> payload;  // after the length (plain) or after the unpacked size
};

// Result of one `Run`. `format` is taken from the open compressor before anything is written.
// `chunks` are in file order. `pcm` is every chunk's decoded bytes joined in that order.
struct Compressed {
  uint32_t format = 0;
  std::vector<Chunk> chunks;
  std::vector<uint8_t> pcm;  // decoded
  // Read from the compressor's `totalWritten` before the compressor is released.
  uint32_t bytesWritten = 0;
};

// Every `Run` writes to the same `chunks.bin` in the fixture's folder, so a later run in the same
// test overwrites an earlier one.
class SoundCompress : public ::testing::Test {
 protected:
  TempDir dir_;

  // Writes a canonical PCM wave file into the test folder and returns its path. Reusing a name
  // replaces the earlier file.
  std::string Wave(const std::string& name, uint32_t rate, uint32_t bits, uint32_t channels,
                   const std::vector<uint8_t>& data) {
    const std::string path = dir_.Path().string() + "/" + name;
    quarn::testing::WriteFile(path, WaveBytes(rate, bits, channels, data));
    return path;
  }

  // Compresses `input` in chunks of `chunk` PCM bytes until `chunks` were asked for, then reads the
  // chunks back and decodes them.
  Compressed Run(const std::string& input, int32_t level, uint32_t chunk, int chunks, int32_t loop = 0,
                 int32_t repeat = 0, uint32_t leadIn = 0, uint32_t length = 0, uint32_t raw = 0) {
    Compressed result;
    // Arguments are positional: level, loop, repeat, lead-in, length, then `raw` as the
    // thirteenth. Every other slot is zero.
    mox::CSFilePtr owner(CSFileOpen(input.c_str(), level, loop, repeat, leadIn, length, 0, 0, 0, 0, 0, 0, raw, 0, nullptr));
    CSFile* f = owner.get();
    // EXPECT rather than ASSERT, because this helper returns a value. On failure an empty result
    // comes back, and the caller's own checks fail on it.
    EXPECT_NE(f, nullptr);
    if (!f) return result;
    result.format = sound::TrackFormatOf(*f);
    const std::string out = dir_.Path().string() + "/chunks.bin";
    mox::FilePtr file(MoxFileCreate(4096, out.c_str()));
    CSFileSetOutput(f, file.get());
    // Each call asks for `chunk` PCM bytes. All `chunks` calls are made, even after the input has
    // run out.
    for (int i = 0; i < chunks; ++i) CSFilePut(f, chunk);
    result.bytesWritten = f->totalWritten;
    owner.reset();  // the compressor writes its last chunk into the file first
    // The output file is closed only after the compressor, and the file is read only after both
    // are released, so the last chunk is on disk.
    file.reset();
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The compressed bit decides the chunk head size: 8 bytes (length and unpacked size) instead
    // of 4.
    const bool compressed = (result.format & quarn::kTrackCompressed) != 0;
    std::unique_ptr<quarn::TransformDecoder> transform;
    if (result.format & quarn::kTrackTransform) {
      // The decoder gets the low 24 bits of the format word, a channel count of 2 when the stereo
      // bit is set (else 1), and the variant flag.
      transform = quarn::TransformDecoder::Create(result.format & 0xFFFFFF, (result.format & quarn::kTrackStereo) ? 2 : 1,
                                                  (result.format & quarn::kTrackTransformVariant) != 0);
    }
    // Declared outside the loop, so whatever the trees hold carries over from chunk to chunk in
    // file order.
    quarn::DeltaTrees trees;
    size_t at = 0;
    // Parsing stops once fewer than 4 bytes remain, so a short tail is never read as a chunk.
    while (at + 4 <= bytes.size()) {
      Chunk c;
      c.length = base::LoadLe32(bytes.data() + at);
      EXPECT_EQ(c.length % 4, 0u);
      // A length under 4 would never advance `at`, and one past the end means a cut-off chunk.
      // Either case stops parsing.
      if (c.length < 4 || at + c.length > bytes.size()) {
        ADD_FAILURE() << "bad chunk at " << at;
        break;
      }
      const size_t head = compressed ? 8 : 4;
      // For example, a plain chunk with length 12 carries 8 PCM bytes.
      c.unpacked = compressed ? base::LoadLe32(bytes.data() + at + 4) : c.length - 4;
      c.payload.assign(bytes.begin() + static_cast<ptrdiff_t>(at + head), bytes.begin() + static_cast<ptrdiff_t>(at + c.length));
      at += c.length;
      // The ring has 65536 bytes of room beyond the chunk's own size. Both decoders write from
      // offset 0 with the whole ring as their limit.
      std::vector<uint8_t> ring(c.unpacked + 65536);
      size_t got = 0;
      if (!compressed) {
        got = c.unpacked;
        std::copy(c.payload.begin(), c.payload.end(), ring.begin());
      } else if (transform) {
        got = quarn::DecodeTransformChunk(*transform, c.payload, c.unpacked, ring, 0, ring.size());
        EXPECT_EQ(got, c.unpacked);
      } else {
        got = quarn::DecodeDeltaChunk(c.payload, c.unpacked, ring, 0, ring.size(), trees);
        EXPECT_EQ(got, c.unpacked);
      }
      // Only the `got` bytes actually produced are appended.
      result.pcm.insert(result.pcm.end(), ring.begin(), ring.begin() + static_cast<ptrdiff_t>(got));
      result.chunks.push_back(std::move(c));
    }
    return result;
  }
};

// Pairs little-endian bytes into samples, so {0x34, 0x12} gives 0x1234. An odd last byte is
// dropped.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  return out;
}

// Music-like test sound: a few partials with slow vibrato, plus a little noise.
std::vector<int16_t> TestSound(size_t samples, unsigned channels, uint32_t rate, uint32_t seed = 1) {
  // The fixed seed makes every call with the same arguments return the same samples.
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 200);
  std::vector<int16_t> out;
  const double pi = std::numbers::pi;
  for (size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Samples are interleaved by channel. The second partial is 660 + 40·c Hz, so the two stereo
    // channels differ.
    for (unsigned c = 0; c < channels; ++c) {
      const double v = 6000 * std::sin(2 * pi * 220 * t + 0.5 * std::sin(2 * pi * 5 * t)) +
                       3000 * std::sin(2 * pi * (660 + 40 * c) * t) + 1500 * std::sin(2 * pi * 2500 * t) + noise(random);
      // The partials peak at 6000 + 3000 + 1500 = 10500. Only large noise could reach the clamp.
      out.push_back(static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
  }
  return out;
}

// Compares only the shorter length. With no error at all it returns 200 instead of dividing by
// zero; for example, signal 100 and error 1 give 20 dB.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
  double signal = 0;
  double error = 0;
  const size_t n = std::min(reference.size(), decoded.size());
  for (size_t i = 0; i < n; ++i) {
    signal += static_cast<double>(reference[i]) * reference[i];
    const double d = static_cast<double>(reference[i]) - decoded[i];
    error += d * d;
  }
  return error == 0 ? 200.0 : 10 * std::log10(signal / error);
}

TEST(DeltaQuality, FollowsTheTables) {
  struct Case {
    uint32_t level, bits, mask, limit;
  };
  // Each case pins a mask and an error limit to a level and bit depth. For example, level 35 at 16
  // bits keeps the top 12 bits (0xFFF0) with a limit of 40.
  for (const Case& c : {Case{104, 8, 0xFF, 0}, Case{104, 16, 0xFFFF, 1}, Case{35, 8, 0xFC, 2}, Case{35, 16, 0xFFF0, 40},
                        Case{0, 16, 0xFFFF, 0}, Case{99, 8, 0xE0, 31}, Case{299, 16, 0xF800, 2969}}) {
    uint32_t mask = 0;
    uint32_t limit = 0;
    sound::DeltaQuality(c.level, c.bits, &mask, &limit);
    EXPECT_EQ(mask, c.mask) << c.level << " " << c.bits;
    EXPECT_EQ(limit, c.limit) << c.level << " " << c.bits;
  }
}

// At 16 bits and 22050 Hz, level 104 picks the transform codec and 204 its variant. Level 99,
// 8-bit input and 11025 Hz all keep the delta codec. Every choice must give a playable format.
TEST_F(SoundCompress, CodecChoiceFollowsLevelSizeAndRate) {
  const std::string wide = Wave("w.wav", 22050, 16, 1, Bytes16(TestSound(100, 1, 22050)));
  const std::string narrow = Wave("n.wav", 22050, 8, 1, std::vector<uint8_t>(100, 0x80));
  const std::string slow = Wave("s.wav", 11025, 16, 1, Bytes16(TestSound(100, 1, 11025)));
  struct Case {
    std::string file;
    int32_t level;
    bool transform;
    bool dct;
  };
  for (const Case& c : {Case{wide, 104, true, false}, Case{wide, 204, true, true}, Case{wide, 99, false, false},
                        Case{narrow, 104, false, false}, Case{slow, 104, false, false}}) {
    const mox::CSFilePtr owner(CSFileOpen(c.file.c_str(), c.level, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr));
    const CSFile* f = owner.get();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->transform != nullptr, c.transform) << c.file << c.level;
    const uint32_t format = sound::TrackFormatOf(*f);
    EXPECT_EQ((format & quarn::kTrackTransformVariant) != 0, c.dct);
    EXPECT_TRUE(quarn::TrackPlayable(format));
  }
  // A file that does not exist gives no compressor.
  EXPECT_EQ(CSFileOpen((dir_.Path().string() + "/none").c_str(), 104, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
}

// Level 0 must reproduce every bit for 8 and 16 bits, mono and stereo.
TEST_F(SoundCompress, LosslessDeltaRoundTripsEveryLayout) {
  std::mt19937 random(3);
  for (unsigned bits : {8u, 16u}) {
    for (unsigned channels : {1u, 2u}) {
      std::vector<uint8_t> data;
      if (bits == 8) {
        // The high byte of each 16-bit sample, moved up by 128, becomes unsigned 8-bit.
        for (int16_t v : TestSound(5000, channels, 11025)) data.push_back(static_cast<uint8_t>((v >> 8) + 128));
      } else {
        data = Bytes16(TestSound(5000, channels, 11025));
      }
      // Extremes and jumps that wrap.
      data[0] = 0xFF;
      // Byte extremes at the start and middle make the deltas wrap.
      data[data.size() / 2] = 0x00;
      const std::string path = Wave("l.wav", 11025, bits, channels, data);
      // Chunks of one sample frame (no deltas at all), then uneven sizes.
      const uint32_t frame = bits / 8 * channels;
      Compressed one = Run(path, 0, frame, 1);
      ASSERT_EQ(one.chunks.size(), 1u);
      EXPECT_EQ(one.pcm, std::vector<uint8_t>(data.begin(), data.begin() + frame));
      // 100 requests of 1001 bytes exceed the largest input (5000 frames × 4 = 20000 bytes). The
      // input therefore runs out, and the output must equal the data exactly.
      Compressed all = Run(path, 0, 1001, 100);
      EXPECT_EQ(all.pcm, data) << bits << " bits, " << channels << " channels";
    }
  }
}

// 8000 stereo frames are 32000 bytes, which 100 requests of 4000 bytes cover in full.
TEST_F(SoundCompress, LossyDeltaStaysWithinTheErrorLimit) {
  const auto sound16 = TestSound(8000, 2, 11025);
  const std::string path = Wave("l.wav", 11025, 16, 2, Bytes16(sound16));
  for (int32_t level : {35, 60, 95}) {
    uint32_t mask = 0, limit = 0;
    sound::DeltaQuality(static_cast<uint32_t>(level), 16, &mask, &limit);
    Compressed c = Run(path, level, 4000, 100);
    const auto decoded = Samples(c.pcm);
    ASSERT_EQ(decoded.size(), sound16.size());
    int worst = 0;
    for (size_t i = 0; i < decoded.size(); ++i) worst = std::max(worst, std::abs(decoded[i] - sound16[i]));
    // The worst sample error of each lossy level must stay within the limit the table gives for
    // that level.
    EXPECT_LE(static_cast<uint32_t>(worst), limit) << level;
    Compressed exact = Run(path, 0, 4000, 100);
    // Each lossy level must write fewer bytes than the lossless run of the same input.
    EXPECT_LT(c.bytesWritten, exact.bytesWritten) << level;
  }
}

TEST_F(SoundCompress, TransformRoundTripsBothVariantsWithBoundedError) {
  struct Case {
    uint32_t rate;
    unsigned channels;
    int32_t level;
    double minimumSnr;
  };
  for (const Case& c : {Case{22050, 2, 104, 28}, Case{44100, 1, 204, 28}, Case{16000, 1, 100, 30},
                        Case{32000, 2, 230, 15}}) {
    // `rate` frames per channel is one second of sound.
    const auto input = TestSound(c.rate, c.channels, c.rate);  // one second
    const std::string path = Wave("t.wav", c.rate, 16, c.channels, Bytes16(input));
    // A tenth of a second of 16-bit PCM per request; for example, 22050 stereo gives 2205 × 2 × 2
    // = 8820 bytes. Twelve requests ask for more than the one second of input.
    Compressed out = Run(path, c.level, c.rate / 10 * 2 * c.channels, 12);
    const auto decoded = Samples(out.pcm);
    // Decoded output may run past the input, so only "at least as long" is required.
    ASSERT_GE(decoded.size(), input.size()) << c.rate;
    EXPECT_GT(SnrDb(input, decoded), c.minimumSnr) << c.rate << " " << c.level;
    // The input is one second long, so the bytes written times 8 are bits per second.
    const double bitsPerSecond = out.bytesWritten * 8.0;
    // Half the raw rate; for example, 22050 Hz stereo must stay under 352800 bits per second.
    EXPECT_LT(bitsPerSecond, c.rate * c.channels * 16 / 2.0) << c.rate << " " << c.level;  // at least 2:1
  }
}

TEST_F(SoundCompress, LeadInLengthLoopRepeatAndPlainStorage) {
  // Four samples at 1000 Hz are 4 ms of sound.
  const std::string path = Wave("s.wav", 1000, 16, 1, Bytes16({1, 2, 3, 4}));
  // 10 ms of lead-in at 1000 Hz is 10 samples of silence; loop over a length of 12 ms.
  Compressed looped = Run(path, 0, 6, 10, /*loop=*/1, 0, /*leadIn=*/10, /*length=*/22);
  EXPECT_EQ(Samples(looped.pcm), (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
  // Without loop the rest of the length is silence; without repeat nothing follows.
  Compressed plain = Run(path, 0, 8, 10, 0, 0, 0, 6);
  EXPECT_EQ(Samples(plain.pcm), (std::vector<int16_t>{1, 2, 3, 4, 0, 0}));
  // Repeat keeps delivering cycles.
  Compressed repeated = Run(path, 0, 6, 5, 0, 1);
  EXPECT_EQ(Samples(repeated.pcm), (std::vector<int16_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3}));
  // 1000 ms of lead-in at 22050 Hz 16-bit mono are 44100 bytes of zeros.
  const std::string other = Wave("o.wav", 22050, 16, 1, Bytes16({7}));
  // One request of 50000 bytes holds the 44100 zero bytes of lead-in and the sample 7 after them.
  Compressed lead = Run(other, 0, 50000, 1, 0, 0, 1000, 2000);
  ASSERT_GE(lead.pcm.size(), 44102u);
  EXPECT_EQ(std::vector<uint8_t>(lead.pcm.begin(), lead.pcm.begin() + 44100), std::vector<uint8_t>(44100, 0));
  // Sample 7 is little-endian, so its low byte 7 comes right after the lead-in.
  EXPECT_EQ(lead.pcm[44100], 7);

  // Raw input is stored as plain PCM, its chunks padded with silence.
  const std::string raw = dir_.Path().string() + "/r.raw";
  quarn::testing::WriteFile(raw, {0x10, 0x20, 0x30, 0x40, 0x50});
  // Level 104 is asked for, yet the raw input comes out uncompressed. Each 3-byte request becomes
  // a 4-byte payload padded with 0x80, so the chunk length stays a multiple of 4. The second
  // request finds only 2 bytes left.
  Compressed stored = Run(raw, 104, 3, 2, 0, 0, 0, 0, 0 + 8000 * 8);
  EXPECT_EQ(stored.format & quarn::kTrackCompressed, 0u);
  ASSERT_EQ(stored.chunks.size(), 2u);
  EXPECT_EQ(stored.chunks[0].payload, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x80}));
  EXPECT_EQ(stored.chunks[1].payload, (std::vector<uint8_t>{0x40, 0x50, 0x80, 0x80}));
}

TEST_F(SoundCompress, CommandLineSwitches) {
  // /L sets the level, /P the flag and /R the rate.
  char line[MOX_PATH_SIZE] = "in.wav /L35 /P /R22050";
  int32_t level = 0, flag = 0;
  uint32_t rate = 0;
  CSFileCommandline(line, &level, &flag, &rate, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(level, 35);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(rate, 22050u);
  char other[MOX_PATH_SIZE] = "in.wav";
  // With no switches, level and flag go back to 104 and 0, overwriting the previous call's values.
  // A null rate pointer is accepted.
  CSFileCommandline(other, &level, &flag, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(level, 104);
  EXPECT_EQ(flag, 0);
}

}  // namespace
