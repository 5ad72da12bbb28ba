// The Tolvek container: opening and its refusals, the track tables and selection, the frame
// walk, the sound of each track as the transform decoder gives it, and the frame and sound
// inputs on Tolvek files.
#include <gtest/gtest.h>

#include <moxutil.h>
#include <moxutil_owners.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "media/gfile.h"
#include "quarn/audio_decode.h"
#include "temp_folder.h"
#include "tolvek/tolvek_file.h"
#include "tolvek/tolvek_writer_helpers.h"
#include "vocabulary/little_endian.h"

namespace {

using tolvek::File;
using tolvek_test::Recipe;
using tolvek_test::Track;

constexpr uint32_t kMono16Dct = 0x50000000 | 22050;   // sound (28), 16-bit (30), mono
constexpr uint32_t kStereo16Dft = 0xE0000000 | 22050;  // sound (31), 16-bit, stereo
// The Recipe default of 15 frames a second makes one such chunk exactly one frame of sound.
constexpr size_t kFrameSamples = 1470;                 // 1/15 s at 22050 Hz

std::vector<std::vector<int16_t>> SineFrames(size_t frames, uint32_t channels) {
  std::vector<std::vector<int16_t>> out;
  // Frame f starts at sample f * 1470, so the chunks join into one unbroken sine with a period of
  // 100 samples.
  for (size_t f = 0; f < frames; ++f) out.push_back(tolvek_test::Sine(kFrameSamples, channels, 0.01, f * kFrameSamples));
  return out;
}

// Channels, rate and variant come from the format word, so the packets match that track; the
// number of pictures, three dummy bytes each, sets the frame count Build writes.
Recipe SoundRecipe(size_t frames, uint32_t format, uint32_t identifier = 0) {
  Recipe recipe;
  const tolvek::TrackFormat f = tolvek::DescribeTrackFormat(format);
  recipe.tracks.push_back({identifier, format, tolvek_test::EncodePackets(SineFrames(frames, f.channels), f.rate, f.channels, f.dct)});
  recipe.pictures.assign(frames, std::vector<uint8_t>{1, 2, 3});
  return recipe;
}

// Returns null and fills error when the bytes are refused.
std::unique_ptr<File> OpenBytes(const std::vector<uint8_t>& bytes, std::string& error, uint32_t flags = 0) {
  return File::OpenMemory(bytes, flags, error);
}

// Everything one track decodes, frame by frame from the first.
std::vector<uint8_t> DecodeAll(File& file, tolvek::SoundTrack& track) {
  std::vector<uint8_t> all, buffer(track.bufferSize);
  // Rewinding first lets a track be decoded twice with equal results; the do-while decodes the
  // current frame before NextFrame, so frame 0 is included.
  file.Rewind();
  do {
    // Only the first got bytes are new; a frame without sound adds nothing.
    const size_t got = file.DecodeSound(track, buffer);
    all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  } while (file.NextFrame());
  return all;
}

// What a fresh transform decoder makes of the blocks of every packet, in order.
std::vector<uint8_t> DecodeDirectly(const Track& track, uint32_t rate, uint32_t channels, bool dct) {
  // One decoder serves all packets in order, as one continuous stream.
  auto decoder = quarn::TransformDecoder::Create(rate, channels, dct);
  std::vector<uint8_t> all;
  for (const auto& packet : track.packets) {
    // Packets shorter than the length word are empty frames with no blocks.
    if (packet.size() < 4) continue;
    const uint32_t wanted = base::LoadLe32(packet.data());
    const std::span<const uint8_t> stream = std::span<const uint8_t>(packet).subspan(4);
    size_t offset = 0, produced = 0;
    // Blocks are decoded until the packet's promised byte count is reached, the last one cut to
    // fit: with 3000 wanted and blocks of 2048, say, 2048 then 952 are kept.
    while (produced < wanted) {
      size_t next = 0;
      auto block = decoder->DecodeBlock(stream, offset, &next);
      // An empty block ends the packet early.
      if (block.empty()) break;
      const size_t take = std::min(block.size(), wanted - produced);
      all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(take));
      produced += take;
      offset = next;
    }
  }
  return all;
}

TEST(TolvekFile, OpeningRefusesWhatIsNotAUsableFile) {
  std::vector<uint8_t> good = tolvek_test::Build(SoundRecipe(2, kMono16Dct));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string_view error;
  };
  std::vector<Case> cases;
  auto revisionE = good;
  // Byte 3 holds the revision letter after "TVK"; e and j lie outside the f to i accepted below.
  revisionE[3] = 'e';
  cases.push_back({"revision e", revisionE, tolvek::kErrorNotTolvek});
  auto revisionJ = good;
  revisionJ[3] = 'j';
  cases.push_back({"revision j", revisionJ, tolvek::kErrorNotTolvek});
  // Twenty bytes end inside the 44-byte header.
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 20), tolvek::kErrorNotTolvek});
  // No bytes at all fail with the opening error rather than the format one.
  cases.push_back({"empty", {}, tolvek::kErrorOpening});
  auto noFrames = good;
  // Offset 8 is the frame count, the first word after the size field.
  base::StoreLe32(noFrames.data() + 8, 0);
  cases.push_back({"no frames", noFrames, tolvek::kErrorNoFrames});
  // The header is 44 bytes and one track adds 12 bytes of tables, so the index starts at 56;
  // cutting at 60 keeps only its first entry.
  cases.push_back({"cut in the index", std::vector<uint8_t>(good.begin(), good.begin() + 44 + 12 + 4), tolvek::kErrorHeader});
  auto hugeIndex = good;
  // Offset 16 holds the second copy of the frame count, which sizes the index.
  base::StoreLe32(hugeIndex.data() + 16, 0xFFFFFFFF);
  cases.push_back({"index past the file", hugeIndex, tolvek::kErrorHeader});
  auto hugeTracks = good;
  // Offset 40 is the track count; 2^30 tracks of 12 table bytes each cannot fit.
  base::StoreLe32(hugeTracks.data() + 40, 0x40000000);
  cases.push_back({"track tables past the file", hugeTracks, tolvek::kErrorHeader});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(OpenBytes(c.bytes, error), nullptr) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  for (char revision : {'f', 'g', 'h', 'i'}) {
    auto bytes = good;
    bytes[3] = static_cast<uint8_t>(revision);
    std::string error;
    EXPECT_NE(OpenBytes(bytes, error), nullptr) << revision;
  }
  std::string error;
  // A missing file fails with the same opening error as empty bytes.
  EXPECT_EQ(File::OpenName("/nonexistent/clip.tvk", 0, error, platform::NameLookup::Literal), nullptr);
  EXPECT_EQ(error, tolvek::kErrorOpening);
}

TEST(TolvekFile, HeaderFactsAndScalingModes) {
  Recipe recipe = SoundRecipe(3, kMono16Dct);
  recipe.width = 40;
  recipe.height = 30;
  recipe.rateNumerator = 30000;
  recipe.rateDenominator = 1001;
  // Durations are in units of 10 microseconds: 1001/30000 s is 3336.67 units, kept as 3336.
  EXPECT_EQ(tolvek::FrameDuration(30000, 1001), 3336u);
  // 29.97 rounds to 30, and 1/3 gives 1 rather than 0.
  EXPECT_EQ(tolvek::RoundedRate(30000, 1001), 30u);
  EXPECT_EQ(tolvek::RoundedRate(1, 3), 1u);
  struct Case {
    uint32_t fileMode, openMode, width, height;
  };
  // Bits 28 up of the picture flags pick the file's scaling mode, and the same bits of the open
  // flags can override it: 1 and 2 double the height, 3 the width, 4 and 5 both; open mode 0 keeps
  // the file's, 7 over 4 gives 40x30 and 1 over 3 gives 40x60.
  for (const Case& c : {Case{0, 0, 40, 30}, Case{1, 0, 40, 60}, Case{2, 0, 40, 60}, Case{3, 0, 80, 30},
                        Case{4, 0, 80, 60}, Case{5, 0, 80, 60}, Case{6, 0, 40, 30}, Case{4, 7, 40, 30},
                        Case{0, 3, 80, 30}, Case{3, 1, 40, 60}}) {
    recipe.pictureFlags = (c.fileMode << 28) | tolvek::kPictureAlpha;
    const auto bytes = tolvek_test::Build(recipe);
    std::string error;
    auto file = OpenBytes(bytes, error, c.openMode << 28);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->Width(), c.width) << c.fileMode << " " << c.openMode;
    EXPECT_EQ(file->Height(), c.height) << c.fileMode << " " << c.openMode;
    EXPECT_EQ(file->Frames(), 3u);
    EXPECT_EQ(file->RateNumerator(), 30000u);
    EXPECT_EQ(file->RateDenominator(), 1001u);
    EXPECT_TRUE(file->HasAlpha());
  }
}

TEST(TolvekFile, FormatWords) {
  // 0xAC44 is 44100; a top nibble of 7 is a stereo 16-bit DCT track and E its DFT twin, while 0
  // has no sound and reads as 8-bit mono.
  const tolvek::TrackFormat dct = tolvek::DescribeTrackFormat(0x7000AC44);
  EXPECT_EQ(dct.rate, 44100u);
  EXPECT_EQ(dct.bits, 16u);
  EXPECT_EQ(dct.channels, 2u);
  EXPECT_TRUE(dct.sound);
  EXPECT_TRUE(dct.dct);
  const tolvek::TrackFormat dft = tolvek::DescribeTrackFormat(0xE000AC44);
  EXPECT_EQ(dft.rate, 44100u);
  EXPECT_EQ(dft.bits, 16u);
  EXPECT_EQ(dft.channels, 2u);
  EXPECT_TRUE(dft.sound);
  EXPECT_FALSE(dft.dct);
  const tolvek::TrackFormat silent = tolvek::DescribeTrackFormat(0x0000AC44);
  EXPECT_FALSE(silent.sound);
  EXPECT_EQ(silent.bits, 8u);
  EXPECT_EQ(silent.channels, 1u);
}

TEST(TolvekFile, SoundOfEachVariantIsWhatTheTransformDecoderGives) {
  // Mono DCT and stereo DFT must each come out of the file exactly as the standalone decoder makes
  // them.
  for (uint32_t format : {kMono16Dct, kStereo16Dft}) {
    const Recipe recipe = SoundRecipe(6, format);
    const auto bytes = tolvek_test::Build(recipe);
    std::string error;
    auto file = OpenBytes(bytes, error);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_EQ(file->OpenedTracks().size(), 1u);
    tolvek::SoundTrack& track = file->OpenedTracks()[0];
    const tolvek::TrackFormat f = tolvek::DescribeTrackFormat(format);
    EXPECT_EQ(track.rate, 22050u);
    EXPECT_EQ(track.channels, f.channels);
    EXPECT_EQ(track.bufferSize % 256, 0u);
    const auto decoded = DecodeAll(*file, track);
    EXPECT_EQ(decoded, DecodeDirectly(recipe.tracks[0], f.rate, f.channels, f.dct));
    // More than five of the six frames' PCM must come out, two bytes per sample per channel.
    EXPECT_GT(decoded.size(), 5 * kFrameSamples * 2 * f.channels);
    // Again from the start after a rewind, with the decoder started afresh.
    EXPECT_EQ(DecodeAll(*file, track), decoded);
  }
}

TEST(TolvekFile, EightBitTracksKeepTheHighByteOfEachSample) {
  Recipe recipe = SoundRecipe(4, kMono16Dct);
  const auto sixteen = tolvek_test::Build(recipe);
  // Clearing bit 30 turns the same packets into an 8-bit track.
  recipe.tracks[0].format = kMono16Dct & ~(1u << 30);
  const auto eight = tolvek_test::Build(recipe);
  std::string error;
  auto wide = OpenBytes(sixteen, error);
  auto narrow = OpenBytes(eight, error);
  ASSERT_TRUE(wide && narrow);
  ASSERT_EQ(narrow->OpenedTracks()[0].bits, 8u);
  const auto samples = DecodeAll(*wide, wide->OpenedTracks()[0]);
  const auto bytes = DecodeAll(*narrow, narrow->OpenedTracks()[0]);
  ASSERT_EQ(bytes.size() * 2, samples.size());
  // Byte i*2+1 is the high byte of the little-endian sample; adding 128 moves it from signed to
  // unsigned.
  for (size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(bytes[i], static_cast<uint8_t>(samples[i * 2 + 1] + 128)) << i;  // 0x1234 becomes 0x92
  }
}

TEST(TolvekFile, PacketsOfOtherTracksAreSkippedByTheirLengths) {
  // Three tracks: position 0 empty, position 1 a 100-byte packet of noise, position 2 sound.
  std::vector<uint32_t> delivered;
  // With a single frame the encoder is also flushed, so delivered[0] is everything the packet
  // decodes to.
  const auto packets = tolvek_test::EncodePackets(SineFrames(1, 1), 22050, 1, true, &delivered);
  Recipe recipe;
  // Position 0 has one empty packet, written as only a zero length word.
  recipe.tracks.push_back({0, kMono16Dct, {{}}});
  recipe.tracks.push_back({0, kMono16Dct, {std::vector<uint8_t>(100, 0x5A)}});
  recipe.tracks.push_back({0, kMono16Dct, {packets[0]}});
  recipe.pictures = {{9, 9}};
  const auto bytes = tolvek_test::Build(recipe);
  std::string error;
  auto file = OpenBytes(bytes, error);
  ASSERT_NE(file, nullptr) << error;
  ASSERT_EQ(file->OpenedTracks().size(), 3u);
  std::vector<uint8_t> buffer(1 << 16);
  EXPECT_EQ(file->DecodeSound(*file->OpenSoundTrack(0), buffer), 0u);
  // Getting the whole count from position 2 shows the reader stepped over track 0's 4-byte length
  // and track 1's 4 + 100 bytes.
  EXPECT_EQ(file->DecodeSound(*file->OpenSoundTrack(2), buffer), delivered[0]);
  const auto picture = file->PictureBytes();
  EXPECT_EQ(std::vector<uint8_t>(picture.begin(), picture.end()), (std::vector<uint8_t>{9, 9}));
  // Three length words, the packet bodies, two picture bytes, and one pad byte when 114 plus the
  // packet size is odd.
  EXPECT_EQ(file->FrameBytes().size(), 4 + 0 + 4 + 100 + 4 + packets[0].size() + 2 + (packets[0].size() % 2));
}

TEST(TolvekFile, RegisteredTrackListChoosesTheTracks) {
  Recipe recipe = SoundRecipe(2, kMono16Dct, 5);
  // Position 0 carries identifier 5, position 1 identifier 7 with the same packets, position 2
  // identifier 0 with no sound.
  recipe.tracks.push_back({7, kMono16Dct, recipe.tracks[0].packets});
  recipe.tracks.push_back({0, 0x0000AC44, {}});  // identifier 0 without sound
  const auto bytes = tolvek_test::Build(recipe);
  std::string error;
  tolvek::RegisterTracks(std::array<uint32_t, 2>{7, 5});
  // With the keep flag tracks open in registered order: 7 from position 1, then 5 from position 0;
  // position 2 is not listed.
  auto kept = OpenBytes(bytes, error, tolvek::kOpenKeepTracks);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->OpenedTracks().size(), 2u);
  EXPECT_EQ(kept->OpenedTracks()[0].identifier, 7u);
  EXPECT_EQ(kept->OpenedTracks()[0].position, 1u);
  EXPECT_EQ(kept->OpenedTracks()[1].position, 0u);
  // Without the keep flag the list is identifier 0 again, and that track has no sound.
  tolvek::RegisterTracks(std::array<uint32_t, 1>{5});
  auto reset = OpenBytes(bytes, error);
  ASSERT_NE(reset, nullptr);
  EXPECT_TRUE(reset->OpenedTracks().empty());
  EXPECT_EQ(tolvek::RegisteredTracks(), std::vector<uint32_t>{0});
  // Registering 5 just before shows the list is replaced; the track tables still count all three.
  EXPECT_EQ(reset->TrackCount(), 3u);
  EXPECT_EQ(reset->TrackIdentifier(1), 7u);
}

TEST(TolvekFile, OpensFromAPositionedHandleAndThroughTheInputHook) {
  const auto bytes = tolvek_test::Build(SoundRecipe(3, kMono16Dct));
  quarn_test::TempFolder dir;
  std::vector<uint8_t> embedded(1000, 0xEE);
  // The Tolvek bytes sit after 1000 filler bytes, as inside a larger file.
  embedded.insert(embedded.end(), bytes.begin(), bytes.end());
  const auto path = dir.Path() / "program.bin";
  ASSERT_TRUE(testing_files::WriteFileBytes(path, embedded));
  std::string error;
  auto reference = OpenBytes(bytes, error);
  const auto expected = DecodeAll(*reference, reference->OpenedTracks()[0]);

  const platform::FileHandle handle = platform::OpenExistingFile(path.string(), platform::FileAccess::Read,
                                                                 platform::NameLookup::Literal);
  // The handle is positioned at the embedded start before it is passed on, and its sound must
  // match the copy opened from memory.
  ASSERT_TRUE(platform::SeekFile(handle, 1000));
  auto fromHandle = File::OpenHandle(handle, 0, error);
  ASSERT_NE(fromHandle, nullptr) << error;
  EXPECT_EQ(DecodeAll(*fromHandle, fromHandle->OpenedTracks()[0]), expected);

  tolvek::InputHook hook;
  // The context is untyped, so the const vector is cast to fit; the callback only copies from it.
  hook.context = const_cast<std::vector<uint8_t>*>(&bytes);
  hook.size = bytes.size();
  hook.read = [](void* context, uint64_t offset, void* destination, size_t count) -> size_t {
    const auto& source = *static_cast<const std::vector<uint8_t>*>(context);
    std::memcpy(destination, source.data() + offset, count);
    return count;
  };
  tolvek::RegisterInputHook(hook);
  // With the hook flag the name "anything" need not name a file.
  auto hooked = File::OpenName("anything", tolvek::kOpenThroughHook, error);
  // Clearing the hook before the assertion keeps an early return from leaving it registered for
  // later tests.
  tolvek::RegisterInputHook({});
  ASSERT_NE(hooked, nullptr) << error;
  EXPECT_EQ(DecodeAll(*hooked, hooked->OpenedTracks()[0]), expected);
}

TEST(TolvekFile, LyingIndexEntriesLoseTheirFrameOnly) {
  auto bytes = tolvek_test::Build(SoundRecipe(3, kMono16Dct));
  // The index follows the 44-byte header and one track's 12 bytes of tables, 4 bytes an entry.
  const size_t index = 44 + 12;
  base::StoreLe32(bytes.data() + index + 4 * 2, 0x7FFFFFF0);  // frame 1 ends, frame 2 starts, far away
  std::string error;
  auto file = OpenBytes(bytes, error);
  ASSERT_NE(file, nullptr) << error;
  // Frame 0 is untouched: its entry has the key bit and its bounds hold.
  EXPECT_TRUE(file->KeyFrame());
  EXPECT_FALSE(file->FrameDamaged());
  std::vector<uint8_t> buffer(file->OpenedTracks()[0].bufferSize);
  ASSERT_TRUE(file->NextFrame());
  EXPECT_TRUE(file->FrameDamaged());
  // A damaged frame gives no sound, yet the walk goes on.
  EXPECT_EQ(file->DecodeSound(file->OpenedTracks()[0], buffer), 0u);
  ASSERT_TRUE(file->NextFrame());
  EXPECT_TRUE(file->FrameDamaged());
  // Frame 2, also out of bounds, is the last of three.
  EXPECT_FALSE(file->NextFrame());
}

// Shared by both message callbacks; each input test clears it before opening.
std::vector<std::pair<std::string, int>> g_messages;
uint8_t RecordFrameMessage(const char* text, int kind) {
  g_messages.emplace_back(text, kind);
  return 0;
}
void RecordSoundMessage(const char* text, int kind) { g_messages.emplace_back(text, kind); }

TEST(TolvekInputs, FrameInputDeliversBlackFramesOfTheDisplayedSizeWithOneNotice) {
  Recipe recipe = SoundRecipe(4, kMono16Dct);
  recipe.width = 24;
  recipe.height = 10;
  recipe.pictureFlags = 1u << 28;  // shown twice as high
  quarn_test::TempFolder dir;
  const auto path = dir.Path() / "clip.tvk";
  ASSERT_TRUE(testing_files::WriteFileBytes(path, tolvek_test::Build(recipe)));
  g_messages.clear();
  // Named without its extension: ".tvk" is tried.
  const std::string name = (dir.Path() / "clip").string();
  media::GFilePtr input(GFileOpen(name.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0, nullptr, nullptr,
                           RecordFrameMessage));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->kind, GFILE_TOLVEK);
  EXPECT_STREQ(input->kindName, "Tolvek");
  EXPECT_EQ(input->sourceWidth, 24);
  // Height 10 shown twice as high gives a 24x20 source.
  EXPECT_EQ(input->sourceHeight, 20);
  EXPECT_EQ(input->hasSound, 1);
  EXPECT_EQ(input->framesInRange, 4u);
  int frames = 0;
  // At most ten reads, in case the input never reaches its end.
  while (!input->atEnd && frames < 10) {
    ASSERT_EQ(GFileGet(input.get(), 0, 0, 0, 100, 1.0f, 0), 1);
    ++frames;
    for (int y = 0; y < input->windowHeight; ++y) {
      // The three picture bytes cannot be decoded, so every window byte, four per pixel, must be
      // zero.
      for (int x = 0; x < input->windowWidth * 4; ++x) ASSERT_EQ(input->output[y * input->outputPitch + x], 0);
    }
  }
  EXPECT_EQ(frames, 4);
  int notices = 0;
  // Undecodable pictures must be reported once for four frames, not once per frame.
  for (const auto& [text, kind] : g_messages) notices += kind == 4 && text.find("cannot be decoded") != std::string::npos;
  EXPECT_EQ(notices, 1);
}

TEST(TolvekInputs, SoundInputReadsTheRequestedTrack) {
  Recipe recipe = SoundRecipe(5, kMono16Dct, 2);
  quarn_test::TempFolder dir;
  const auto path = dir.Path() / "sound.tvk";
  ASSERT_TRUE(testing_files::WriteFileBytes(path, tolvek_test::Build(recipe)));
  g_messages.clear();
  // The 2 among the arguments matches the track's identifier; the same call with 3 below finds no
  // track.
  mox::SoundSourcePtr source(SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 2, 0, 0, 0, RecordSoundMessage));
  ASSERT_NE(source, nullptr);
  EXPECT_STREQ(source->kindName, "");
  EXPECT_EQ(source->sourceRate, 22050u);
  EXPECT_EQ(source->sourceBits, 16u);
  EXPECT_EQ(source->sourceChannels, 1u);
  std::vector<uint8_t> all, buffer(4000);
  // Reads until done, a zero read or 1000 reads.
  for (int guard = 0; guard < 1000 && !source->done; ++guard) {
    const uint32_t got = SFileGet(source.get(), buffer.data(), static_cast<uint32_t>(buffer.size()));
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    if (got == 0) break;
  }
  std::string error;
  // The reference opens the same track by registering its identifier and keeping that list.
  tolvek::RegisterTracks(std::array<uint32_t, 1>{2});
  auto file = File::OpenName(path.string(), tolvek::kOpenKeepTracks, error, platform::NameLookup::Literal);
  ASSERT_NE(file, nullptr);
  auto expected = DecodeAll(*file, file->OpenedTracks()[0]);
  // The total is the sound's length by the frame rate: 5 frames of 6666 units of 10 us at
  // 44100 bytes a second, rounded down to a multiple of 4.
  expected.resize(std::min<size_t>(expected.size(), 44100 * 5 * 6666 / 100000 / 4 * 4));
  EXPECT_EQ(all, expected);

  // Identifier 3 matches no track, so opening fails and reports with kind 2.
  EXPECT_EQ(SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 3, 0, 0, 0, RecordSoundMessage), nullptr);
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back(), (std::pair<std::string, int>{"No sound found in the Tolvek file.", 2}));
}

}  // namespace
