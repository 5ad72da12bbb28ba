// Re-decided frames: whatever the code lengths, the tuned words decode to the same pixels, and
// version-4 words turned into version-2 ones too.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "quarn/symbol_tuning.h"
#include "quarn/video.h"
#include "quarn/video_encoder.h"

namespace quarn {
namespace {

using Bytes = std::vector<uint8_t>;

// Applies a frame's words to `picture` as the player decodes them; false when the words do not
// make exactly one frame.
bool Apply(std::span<const uint16_t> words, uint32_t width, uint32_t height, Version version, Bytes& picture) {
  // Blocks are 4x4 and go in row order. 148 x 52 gives 37 per row and 481 in all, and block b
  // starts at picture row (b/perRow)*4 and column (b%perRow)*4.
  const uint32_t perRow = width / 4;
  const uint32_t total = perRow * (height / 4);
  size_t next = 0;
  // Past the end take yields 0 instead of reading out of range, so a block that is cut short still
  // finishes, and the final check on next reports the mismatch.
  auto take = [&] { return next < words.size() ? words[next++] : uint16_t{0}; };
  for (uint32_t block = 0; block < total;) {
    // Each run must start with a type word of its own.
    if (next >= words.size()) return false;
    const uint16_t t = take();
    // Bits 2 to 7 index kRunLengths. The run is capped at the blocks left, so an oversized last
    // run ends exactly at the frame's end.
    const uint32_t run = std::min<uint32_t>(kRunLengths[(t >> 2) & 63], total - block);
    for (uint32_t i = 0; i < run; ++i, ++block) {
      uint8_t* origin = picture.data() + size_t{block / perRow} * 4 * width + size_t{block % perRow} * 4;
      auto put = [&](int x, int y, uint8_t v) { origin[size_t(y) * width + size_t(x)] = v; };
      // The left word gives pixels 0 and 1 (low byte first) and the right word gives pixels 2 and
      // 3.
      auto row = [&](int y, uint16_t left, uint16_t right) {
        put(0, y, left & 0xFF), put(1, y, static_cast<uint8_t>(left >> 8));
        put(2, y, right & 0xFF), put(3, y, static_cast<uint8_t>(right >> 8));
      };
      switch (static_cast<BlockType>(t & 3)) {
        case BlockType::Skip:
          break;
        case BlockType::Solid:
          // The high byte of the type word fills all 16 pixels.
          for (int p = 0; p < 16; ++p) put(p % 4, p / 4, static_cast<uint8_t>(t >> 8));
          break;
        case BlockType::TwoColour: {
          const uint16_t pair = take();
          const uint16_t pattern = take();
          for (int p = 0; p < 16; ++p) {
            // Pattern bit p chooses pixel p in row order: 1 takes the pair's high byte, 0 its low
            // byte.
            put(p % 4, p / 4, static_cast<uint8_t>((pattern >> p & 1) ? pair >> 8 : pair & 0xFF));
          }
          break;
        }
        case BlockType::Full: {
          // Version-2 full blocks carry no subtype word and read as 0, which falls through to the
          // plain four-row branch.
          const uint16_t subtype = version == Version::V4 ? take() : 0;
          if (subtype == static_cast<uint16_t>(FullSubtype::Double)) {
            const uint16_t a = take(), b = take();
            const auto twice = [](uint16_t v) { return static_cast<uint16_t>((v & 0xFF) * 0x101); };
            // a covers rows 0 and 1 and b covers rows 2 and 3, with each byte doubled across two
            // pixels. For a = 0x0705 those rows read 5, 5, 7, 7.
            for (int y = 0; y < 4; ++y) row(y, twice(y < 2 ? a : b), twice(static_cast<uint16_t>((y < 2 ? a : b) >> 8)));
          } else if (subtype == static_cast<uint16_t>(FullSubtype::Half)) {
            for (int y = 0; y < 4; y += 2) {
              // Each pair of words fills two identical rows, with the right word read before the
              // left.
              const uint16_t right = take(), left = take();
              row(y, left, right), row(y + 1, left, right);
            }
          } else {
            for (int y = 0; y < 4; ++y) {
              const uint16_t right = take(), left = take();
              row(y, left, right);
            }
          }
          break;
        }
      }
    }
  }
  // A frame counts only if every word was used and none was missing.
  return next == words.size();
}

// Pictures of every kind of block, with long solid and unchanged stretches for the runs.
Bytes MakePicture(std::mt19937& random, uint32_t width, uint32_t height, const Bytes* before) {
  // Later frames start from the previous picture, and kind 6 then leaves the block unchanged. On
  // the first frame kind 6 falls through to noise.
  Bytes picture = before != nullptr ? *before : Bytes(size_t{width} * height, 0);
  for (uint32_t by = 0; by < height / 4; ++by) {
    for (uint32_t bx = 0; bx < width / 4; ++bx) {
      // Blocks where (bx/9 + by) % 3 == 0 are all colour 3, which gives stretches of 9 blocks for
      // long solid runs.
      const unsigned kind = (bx / 9 + by) % 3 == 0 ? 0 : random() % 7;
      if (before != nullptr && kind == 6) continue;
      // The small ranges for a and the noise make colours repeat across blocks.
      const uint8_t a = static_cast<uint8_t>(random() % 5), b = static_cast<uint8_t>(random());
      const uint16_t pattern = static_cast<uint16_t>(random());
      for (uint32_t p = 0; p < 16; ++p) {
        const uint32_t x = p % 4, y = p / 4;
        const uint8_t noise = static_cast<uint8_t>(random() % 6);
        uint8_t v = kind == 0 ? 3 : kind == 1 ? a : kind == 2 ? ((pattern >> p & 1) ? a : b) : noise;
        // Kind 3 makes 2x2 squares of equal colour, matching the doubled full block. Kind 4 makes
        // rows repeated in pairs, matching the halved one.
        if (kind == 3) v = static_cast<uint8_t>((x / 2) * 7 + (y / 2) * 3);        // double
        if (kind == 4) v = static_cast<uint8_t>(x * 5 + (y / 2) * 11 + by % 2);  // half
        picture[size_t{by * 4 + y} * width + bx * 4 + x] = v;
      }
    }
  }
  return picture;
}

TreeCost RandomCost(std::mt19937& random) {
  std::vector<uint8_t> lengths(65536);
  // Every 16-bit value gets a random code length from 1 to 20.
  for (auto& l : lengths) l = static_cast<uint8_t>(1 + random() % 20);
  return TreeCost(std::move(lengths), {static_cast<uint8_t>(random() % 8), static_cast<uint8_t>(random() % 12), 255});
}

TEST(SymbolTuning, TunedWordsDecodeToThePicturesUnderAnyCodeLengths) {
  struct Case {
    Version version;
    uint32_t width, height;  // 37 x 13 and 200 x 11 blocks end on a partial run
  };
  // 148 x 52 is 37 x 13 = 481 blocks and 800 x 44 is 200 x 11 = 2200 blocks.
  for (const Case c : {Case{Version::V4, 148, 52}, Case{Version::V2, 148, 52}, Case{Version::V4, 800, 44}}) {
    std::mt19937 random(c.width + c.height);
    VideoCoding coding;
    coding.width = c.width;
    coding.height = c.height;
    coding.version = c.version;
    VideoEncoder encoder(coding);
    Bytes shown(size_t{c.width} * c.height, 0);
    Bytes picture;
    for (int frame = 0; frame < 4; ++frame) {
      // MakePicture copies *before into its result before the assignment replaces picture.
      picture = MakePicture(random, c.width, c.height, frame == 0 ? nullptr : &picture);
      // Decoding checks start from the picture as shown before this frame's words.
      Bytes before = shown;
      std::vector<uint16_t> words;
      encoder.Encode(picture, shown, frame != 0, base::Palette{}, true, words);
      if (c.version == Version::V4) {
        // The same frame spelt out for a version-2 file, doubled and halved blocks included.
        std::vector<uint16_t> plain;
        // The version-4 words rewritten for version 2 must decode to the same picture.
        ASSERT_TRUE(PlainFullBlocks(words, coding.BlockCount(), plain));
        Bytes decoded = before;
        ASSERT_TRUE(Apply(plain, c.width, c.height, Version::V2, decoded));
        ASSERT_EQ(decoded, picture);
      }
      for (int tries = 0; tries < 2; ++tries) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " frame " + std::to_string(frame));
        TreeCosts costs;
        // Two fresh random cost sets per frame: the tuned words must decode correctly under any
        // costs.
        for (auto& tree : costs.tree) tree = RandomCost(random);
        SymbolTuner tuner(coding.BlockCount(), c.version, costs);
        std::vector<uint16_t> tuned;
        ASSERT_TRUE(tuner.Retune(words, tuned));
        Bytes decoded = before;
        ASSERT_TRUE(Apply(tuned, c.width, c.height, c.version, decoded));
        ASSERT_EQ(decoded, picture);
        // Every two-colour pattern leaves its first pixel to the low colour.
        struct Patterns {
          bool firstLow = true;
          void Type(uint16_t) {}
          void Pair(uint16_t) {}
          void Pattern(uint16_t p) { firstLow = firstLow && (p & 1) == 0; }
          void Subtype(uint16_t) {}
          void Full(uint16_t) {}
        } patterns;
        ASSERT_TRUE(WalkSymbols(tuned, coding.BlockCount(), c.version, patterns));
        EXPECT_TRUE(patterns.firstLow);
      }
    }
  }
}

TEST(SymbolTuning, WordsThatDoNotMakeAFrameComeBackUntouched) {
  TreeCosts costs;
  SymbolTuner tuner(10, Version::V4, costs);
  std::vector<uint16_t> tuned;
  // Run index 4 covers fewer than the tuner's 10 blocks, so Retune refuses and hands back the
  // input unchanged.
  const std::vector<uint16_t> shortRun = {static_cast<uint16_t>(4 << 2 | 2)};  // 5 of 10 blocks
  EXPECT_FALSE(tuner.Retune(shortRun, tuned));
  EXPECT_EQ(tuned, shortRun);
  // Here a run with index 9 is followed by one more word, and these words are also returned
  // unchanged.
  const std::vector<uint16_t> leftOver = {static_cast<uint16_t>(9 << 2 | 2), 7};
  EXPECT_FALSE(tuner.Retune(leftOver, tuned));
  EXPECT_EQ(tuned, leftOver);
}

}  // namespace
}  // namespace quarn
