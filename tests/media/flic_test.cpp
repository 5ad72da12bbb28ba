// The FLIC reader and writer: outside files against an independent decoder's pixels, round
// trips through every chunk kind the writer chooses, and damaged files that must neither crash
// nor touch memory outside the frame.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "media/flic_format.h"
#include "media/frame_reader.h"
#include "temp_folder.h"
#include "vocabulary/little_endian.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string kData = std::string(QUARN_TEST_DATA_DIR) + "/flic/";

uint32_t Fnv(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A flic's frames as width x height pixels, with a guard zone after the caller's buffer.
struct Player {
  explicit Player(MoxFlic* f) : flic(f) {
    if (flic) buffer.assign(static_cast<size_t>(flic->pitch) * static_cast<size_t>(flic->roundedHeight) + kGuard, 0xA5);
  }
  ~Player() { MoxFlicClose(flic); }
  int Next() { return MoxFlicGetNext(flic, buffer.data()); }
  Bytes Pixels() const {
    Bytes p;
    for (int y = 0; y < flic->height; ++y) {
      const uint8_t* row = buffer.data() + static_cast<size_t>(y) * static_cast<size_t>(flic->pitch);
      p.insert(p.end(), row, row + flic->width);
    }
    return p;
  }
  bool GuardIntact() const {
    for (size_t i = buffer.size() - kGuard; i < buffer.size(); ++i) {
      if (buffer[i] != 0xA5) return false;
    }
    return true;
  }
  static constexpr size_t kGuard = 64;
  MoxFlic* flic;
  Bytes buffer;
};

// The frames' pixel checksums come from Pillow's decoder (python3-pil) over the same files. It
// takes the prefix chunk of 2422.flc for a frame of its own, so its frame k is our frame k - 1.
TEST(FlicReader, OutsideFilesDecodeAsAnIndependentDecoderDoes) {
  struct Frame {
    int index;
    uint32_t pixels;
  };
  struct Case {
    const char* name;
    int width, height, frames, duration;
    std::vector<Frame> checked;
  };
  const Case cases[] = {
      {"a.fli", 320, 200, 384, -7142, {{0, 0x2525bd1f}, {1, 0x2525bd1f}, {192, 0x0d0cb1a0}, {383, 0xdcb4c178}}},
      {"2422.flc", 320, 200, 27, -17100, {{0, 0x0d9541e3}, {1, 0x2cd0354d}, {25, 0x78e87713}}},
      {"hopper.fli", 128, 128, 1, -4000, {{0, 0x675f2bea}}},
      {"hopper_palette_chunk_second.fli", 128, 128, 1, -4000, {{0, 0x675f2bea}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player player(MoxFlicOpen((kData + c.name).c_str()));
    ASSERT_NE(player.flic, nullptr);
    EXPECT_EQ(player.flic->width, c.width);
    EXPECT_EQ(player.flic->height, c.height);
    EXPECT_EQ(player.flic->frames, c.frames);
    EXPECT_EQ(player.flic->duration, c.duration);
    size_t next = 0;
    for (int k = 0; k < c.frames && next < c.checked.size(); ++k) {
      EXPECT_NE(player.Next(), 0);
      if (c.checked[next].index != k) continue;
      const Bytes pixels = player.Pixels();
      EXPECT_EQ(Fnv(pixels.data(), pixels.size()), c.checked[next].pixels) << "frame " << k;
      ++next;
    }
    EXPECT_TRUE(player.GuardIntact());
  }
  // Both hopper files carry the same 256-level palette, before or after the pixels.
  for (const char* name : {"hopper.fli", "hopper_palette_chunk_second.fli"}) {
    Player player(MoxFlicOpen((kData + name).c_str()));
    ASSERT_NE(player.flic, nullptr);
    EXPECT_EQ(player.Next(), 2);
    EXPECT_EQ(Fnv(MoxFlicGetPalette(player.flic), 768), 0x638c5fc3u) << name;
  }
}

// The ring frame after the last one turns the last frame back into the first: decoding it over
// the reader's last frame checks every delta of the file against the first frame's byte run.
TEST(FlicReader, TheRingFrameOfOutsideFilesLeadsBackToTheFirstFrame) {
  for (const char* name : {"a.fli", "2422.flc"}) {
    SCOPED_TRACE(name);
    Player player(MoxFlicOpen((kData + name).c_str()));
    ASSERT_NE(player.flic, nullptr);
    player.Next();
    const Bytes first = player.Pixels();
    for (int k = 1; k < player.flic->frames; ++k) player.Next();
    const Bytes file = ReadFile(kData + name);
    const size_t ring = MoxFileGetPos(player.flic->file);
    ASSERT_LE(ring + 16, file.size());
    const uint32_t size = base::LoadLe32(&file[ring]);
    ASSERT_LE(ring + size, file.size());
    base::Surface canvas =
        base::Surface::View(player.buffer.data(), player.flic->width, player.flic->height, player.flic->pitch);
    uint8_t palette[768] = {};
    flic::DecodeFrame(std::span(file).subspan(ring + 16, size - 16), base::LoadLe16(&file[ring + 6]), canvas, palette);
    EXPECT_EQ(player.Pixels(), first);
    // The reader itself never shows the ring frame: it starts over.
    player.Next();
    EXPECT_EQ(player.flic->framesRead, 1);
  }
}

struct FrameKinds {
  uint16_t chunks[2];
  size_t count;
};

// The chunk types of every frame of a FLC, ring frame included.
std::vector<FrameKinds> ChunkKinds(const Bytes& file) {
  std::vector<FrameKinds> frames;
  size_t pos = base::LoadLe32(&file[80]);
  while (pos + 16 <= file.size()) {
    const uint32_t size = base::LoadLe32(&file[pos]);
    FrameKinds kinds{{0, 0}, base::LoadLe16(&file[pos + 6])};
    size_t chunk = pos + 16;
    for (size_t i = 0; i < kinds.count && i < 2; ++i) {
      kinds.chunks[i] = base::LoadLe16(&file[chunk + 4]);
      chunk += base::LoadLe32(&file[chunk]);
    }
    frames.push_back(kinds);
    if (size < 16) break;
    pos += size;
  }
  return frames;
}

class FlicFiles : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return PathOf(name);
  }
  quarn_test::TempFolder folder_{"flic"};
  const std::filesystem::path dir_ = folder_.Path();
};

Bytes Noise(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = static_cast<uint8_t>(random());
  return b;
}

// Frames that make the writer pick each of its encodings, written and read back.
TEST_F(FlicFiles, WriterChoosesEachEncodingAndTheReaderGetsTheFramesBack) {
  using flic::Chunk;
  constexpr uint16_t P = static_cast<uint16_t>(Chunk::Palette256);
  for (const auto& [width, height, delta] : {std::tuple{320, 200, Chunk::LineDelta}, std::tuple{640, 48, Chunk::WordDelta}}) {
    SCOPED_TRACE(width);
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    Bytes palette = Noise(768, 1);
    Bytes palette2 = palette;
    palette2[3 * 7] ^= 0xFF;
    palette2[3 * 255 + 2] ^= 0xFF;
    std::vector<Bytes> frames;
    frames.push_back(Bytes(n, 3));                // byte run
    frames.push_back(frames.back());              // unchanged: no chunk at all
    frames.push_back(frames.back());              // unchanged pixels, palette changes only
    Bytes small = frames.back();
    for (size_t i = 0; i < n; i += 97) small[i] = static_cast<uint8_t>(i);
    std::fill_n(small.begin() + static_cast<ptrdiff_t>(n / 2), 40, 9);  // runs and literals
    frames.push_back(small);                      // delta
    Bytes sparse = small;                         // skips longer than one packet holds, rows left out
    sparse[5 * static_cast<size_t>(width) + static_cast<size_t>(width) - 2] ^= 0xFF;
    sparse[7 * static_cast<size_t>(width) + static_cast<size_t>(width) - 1] ^= 0xFF;
    frames.push_back(sparse);
    frames.push_back(Noise(n, 2));                // nothing compresses: copy
    // Runs of three: too short for the deltas' repeats, long enough for the byte run's.
    Bytes triples(n);
    for (size_t i = 0; i < n; ++i) {
      triples[i] = static_cast<uint8_t>((i % static_cast<size_t>(width)) / 3 % 7 * 13 + i / static_cast<size_t>(width) % 5);
    }
    frames.push_back(triples);
    const std::vector<const Bytes*> palettes = {&palette, nullptr, &palette2, &palette2, nullptr, &palette, &palette};
    const std::vector<FrameKinds> expected = {
        {{P, 15}, 2}, {{0, 0}, 0}, {{P, 0}, 1}, {{static_cast<uint16_t>(delta), 0}, 1},
        {{static_cast<uint16_t>(delta), 0}, 1}, {{P, 16}, 2}, {{15, 0}, 1}, {{static_cast<uint16_t>(delta), 0}, 1}};  // last: the ring frame

    const std::string name = PathOf("anim" + std::to_string(width));
    MoxOFlic* writer = MoxOFlicCreate(name.c_str(), width, height, -6667);
    ASSERT_NE(writer, nullptr);
    for (size_t k = 0; k < frames.size(); ++k) {
      EXPECT_TRUE(MoxOFlicPutNext(writer, frames[k].data(), palettes[k] ? palettes[k]->data() : nullptr));
    }
    const uint64_t size = MoxOFlicClose(writer);

    const Bytes file = ReadFile(name + ".flc");
    ASSERT_EQ(file.size(), size);
    EXPECT_EQ(base::LoadLe32(&file[0]), size);
    EXPECT_EQ(base::LoadLe16(&file[6]), frames.size());
    EXPECT_EQ(base::LoadLe32(&file[16]), 66u);
    EXPECT_EQ(static_cast<int32_t>(base::LoadLe32(&file[26])), -6667);
    EXPECT_EQ(base::LoadLe16(&file[38]), width == 320 ? 6 : 1);
    EXPECT_EQ(base::LoadLe16(&file[40]), width == 320 ? 5 : 1);
    EXPECT_EQ(base::LoadLe32(&file[84]), 128 + base::LoadLe32(&file[128]));
    const std::vector<FrameKinds> kinds = ChunkKinds(file);
    ASSERT_EQ(kinds.size(), expected.size());
    for (size_t k = 0; k < kinds.size(); ++k) {
      EXPECT_EQ(kinds[k].count, expected[k].count) << "frame " << k;
      for (size_t i = 0; i < kinds[k].count; ++i) EXPECT_EQ(kinds[k].chunks[i], expected[k].chunks[i]) << "frame " << k;
    }

    Player player(MoxFlicOpen(name.c_str()));  // found with its default extension
    ASSERT_NE(player.flic, nullptr);
    EXPECT_EQ(player.flic->duration, -6667);
    const Bytes* shown = nullptr;
    for (size_t k = 0; k < frames.size(); ++k) {
      const bool paletteChanges = palettes[k] != nullptr && palettes[k] != shown;
      EXPECT_EQ(player.Next(), paletteChanges ? 2 : 1) << "frame " << k;
      if (palettes[k]) shown = palettes[k];
      EXPECT_EQ(player.Pixels(), frames[k]) << "frame " << k;
      EXPECT_EQ(std::memcmp(MoxFlicGetPalette(player.flic), shown->data(), 768), 0) << "frame " << k;
    }
    player.Next();  // after the last frame: the first again
    EXPECT_EQ(player.Pixels(), frames[0]);
    EXPECT_EQ(MoxFlicGoto(player.flic, 4, player.buffer.data()), 2);
    EXPECT_EQ(player.Pixels(), frames[3]);
    EXPECT_TRUE(player.GuardIntact());
  }
}

TEST_F(FlicFiles, WriterRatesAndRefusals) {
  const Bytes frame(8 * 2, 1);
  struct Case {
    int32_t rate;
    uint32_t speed;
    int32_t creator;
    int32_t duration;
  };
  for (const Case c : {Case{-6667, 66, -6667, -6667}, Case{67, 67, 0, -6700}, Case{-5, 0, -5, -5}}) {
    const std::string name = PathOf("rate" + std::to_string(c.rate) + ".flc");
    MoxOFlic* writer = MoxOFlicCreate(name.c_str(), 8, 2, c.rate);
    ASSERT_NE(writer, nullptr);
    MoxOFlicPutNext(writer, frame.data(), nullptr);
    MoxOFlicClose(writer);
    const Bytes file = ReadFile(name);
    EXPECT_EQ(base::LoadLe32(&file[16]), c.speed);
    EXPECT_EQ(static_cast<int32_t>(base::LoadLe32(&file[26])), c.creator);
    MoxFlic* flic = MoxFlicOpen(name.c_str());
    ASSERT_NE(flic, nullptr);
    EXPECT_EQ(flic->duration, c.duration) << c.rate;
    EXPECT_EQ(flic->pitch, 8);
    EXPECT_EQ(flic->roundedHeight, 4);
    char copy[MOX_PATH_SIZE];
    EXPECT_STREQ(MoxFlicGetName(flic, copy), copy);
    MoxFlicClose(flic);
  }
  EXPECT_EQ(MoxOFlicCreate(PathOf("odd.flc").c_str(), 321, 200, 67), nullptr);
  EXPECT_EQ(MoxOFlicCreate(PathOf("none.flc").c_str(), 0, 200, 67), nullptr);
  EXPECT_EQ(MoxOFlicCreate((dir_ / "missing" / "x.flc").string().c_str(), 320, 200, 67), nullptr);
  EXPECT_EQ(MoxFlicOpen(PathOf("missing").c_str()), nullptr);
  EXPECT_EQ(MoxFlicGetNext(nullptr, nullptr), 0);
}

// A one-frame 8 x 4 FLC (FLI when `fli`) whose frame holds the given chunks.
Bytes MakeFlic(const std::vector<std::pair<uint16_t, Bytes>>& chunks, uint16_t width = 8, uint16_t height = 4,
               bool fli = false, uint32_t speed = 5) {
  Bytes f(128, 0);
  base::StoreLe16(&f[4], fli ? 0xAF11 : 0xAF12);
  base::StoreLe16(&f[6], 1);
  base::StoreLe16(&f[8], width);
  base::StoreLe16(&f[10], height);
  base::StoreLe16(&f[12], 8);
  base::StoreLe32(&f[16], speed);
  base::StoreLe32(&f[80], 128);
  Bytes frame(16, 0);
  for (const auto& [type, data] : chunks) {
    Bytes chunk(6);
    base::StoreLe32(&chunk[0], static_cast<uint32_t>(data.size() + 6));
    base::StoreLe16(&chunk[4], type);
    chunk.insert(chunk.end(), data.begin(), data.end());
    frame.insert(frame.end(), chunk.begin(), chunk.end());
  }
  base::StoreLe32(&frame[0], static_cast<uint32_t>(frame.size()));
  base::StoreLe16(&frame[4], 0xF1FA);
  base::StoreLe16(&frame[6], static_cast<uint16_t>(chunks.size()));
  f.insert(f.end(), frame.begin(), frame.end());
  return f;
}

Bytes WithField32(Bytes f, size_t at, uint32_t v) {
  base::StoreLe32(&f[at], v);
  return f;
}

// Every size the file gives is checked: damaged files open or not as listed, and their frames
// never write outside the frame buffer.
TEST_F(FlicFiles, DamagedFilesAreRefusedOrDrawnWithinTheFrame) {
  const Bytes good = MakeFlic({{15, Bytes{0, 8, 7, 0, 8, 7, 0, 8, 7, 0, 8, 7}}});
  struct Case {
    const char* what;
    Bytes file;
    bool opens;
    uint32_t firstRow;  // checksum of the first row after one frame, 0: not checked
  };
  const Case cases[] = {
      {"a good byte run", good, true, Fnv(Bytes(8, 7).data(), 8)},
      {"short header", Bytes(good.begin(), good.begin() + 100), false, 0},
      {"unknown magic", WithField32(good, 4, 0x1234), false, 0},
      {"FLC side above 8192", MakeFlic({}, 8200, 4), false, 0},
      {"FLC depth 16", WithField32(good, 12, 16), false, 0},
      {"picture too large to allocate", MakeFlic({}, 65534, 65534, true), false, 0},
      {"first frame past the file", WithField32(good, 80, 0x7FFFFFF0), false, 0},
      {"frame size below 16", WithField32(good, 128, 8), true, Fnv(Bytes(8, 0).data(), 8)},
      {"frame size past the file", WithField32(good, 128, 0xFFFFFFF0), true, Fnv(Bytes(8, 7).data(), 8)},
      {"chunk size 0", WithField32(good, 144, 0), true, Fnv(Bytes(8, 0).data(), 8)},
      {"chunk size past the frame", WithField32(good, 144, 0x7FFFFFFF), true, Fnv(Bytes(8, 7).data(), 8)},
      {"byte run past a row", MakeFlic({{15, Bytes{0, 127, 5, 0, 0x81, 1, 2, 3}}}), true, Fnv(Bytes(8, 5).data(), 8)},
      {"line delta past a row", MakeFlic({{12, Bytes{0, 0, 4, 0, 2, 6, 120, 7, 0x81, 9}}}), true, 0},
      {"line delta rows past the frame", MakeFlic({{12, Bytes{3, 0, 0xFF, 0xFF, 1, 0, 2, 1, 1}}}), true, 0},
      {"word delta past a row", MakeFlic({{7, Bytes{1, 0, 2, 0, 6, 127, 1, 2, 4, 0x81, 5, 6}}}), true, 0},
      {"word delta skipping past the frame", MakeFlic({{7, Bytes{3, 0, 0x00, 0xC0, 1, 0, 0, 1, 1, 1}}}), true, 0},
      {"word delta last byte then count", MakeFlic({{7, Bytes{1, 0, 9, 0x80, 0, 0}}}), true, 0},
      {"palette run past entry 255", MakeFlic({{4, Bytes{2, 0, 250, 0, 0, 200}}}), true, 0},
      {"64-level palette run past 255", MakeFlic({{11, Bytes{1, 0, 255, 4, 1, 2, 3, 4, 5, 6}}}), true, 0},
      {"uncompressed copy cut short", MakeFlic({{16, Bytes{1, 2, 3}}}), true, 0},
      {"packet count far beyond the data", MakeFlic({{12, Bytes{0, 0, 0xFF, 0xFF, 0xFF}}}), true, 0},
      {"huge FLI speed", MakeFlic({}, 8, 4, true, 0xFFFFFFFF), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = Write("damaged.flc", c.file);
    Player player(MoxFlicOpen(name.c_str()));
    ASSERT_EQ(player.flic != nullptr, c.opens);
    if (!player.flic) continue;
    EXPECT_LT(player.flic->duration, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NE(player.Next(), 0);
    EXPECT_TRUE(player.GuardIntact());
    if (c.firstRow != 0) {
      EXPECT_EQ(Fnv(player.buffer.data(), 8), c.firstRow);
    }
  }
  // The palette run past entry 255 stops there; the entries before it are taken.
  Player player(MoxFlicOpen(Write("p.flc", MakeFlic({{4, Bytes{1, 0, 254, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9}}})).c_str()));
  ASSERT_NE(player.flic, nullptr);
  EXPECT_EQ(player.Next(), 2);
  EXPECT_EQ(player.flic->palette[3 * 254], 1);
  EXPECT_EQ(player.flic->palette[3 * 255 + 2], 6);
}

// Outside files made to break readers: each is refused or read, quickly and within bounds.
TEST(FlicReader, OutsideDamagedFilesAreReadOrRefusedCleanly) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kData + "damaged")) {
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    Player player(MoxFlicOpen(entry.path().string().c_str()));
    if (!player.flic) continue;
    for (int k = 0; k < 50; ++k) player.Next();
    EXPECT_TRUE(player.GuardIntact());
  }
  EXPECT_GT(files, 40);
}

// `mox encode` reads FLICs through the reader table, without the ring frame.
TEST(FlicReader, TheFrameInputDeliversEveryFrameOnce) {
  std::string error;
  const FrameReaderKind* kind = nullptr;
  auto reader = OpenFrameInput(kData + "2422.flc", NameMode::Literal, error, &kind);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_EQ(kind->code, 128);
  EXPECT_EQ(reader->FrameRate(), -17100);
  Picture p;
  int frames = 0;
  while (reader->Get(p, error)) ++frames;
  EXPECT_EQ(frames, 27);
  EXPECT_EQ(Fnv(p.pixels.Pixels().data(), p.pixels.Pixels().size()), 0x0d9541e3u);  // back at the first picture
  ASSERT_TRUE(reader->Reset(error));
  EXPECT_TRUE(reader->Get(p, error));
  EXPECT_TRUE(reader->Get(p, error));
  EXPECT_EQ(Fnv(p.pixels.Pixels().data(), p.pixels.Pixels().size()), 0x2cd0354du);
}

}  // namespace
}  // namespace media
