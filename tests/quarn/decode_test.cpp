// Bit reader, trees, block decoding and palette commands, on streams written by the test writer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quarn/bit_reader.h"
#include "quarn/palette.h"
#include "quarn/quarn_helpers.h"
#include "quarn/trees.h"
#include "quarn/video.h"

namespace quarn {
namespace {

using testing::BitWriter;
using testing::TreeWriter;
using testing::TreeWriters;
using testing::TypeValue;

TEST(BitReader, ReadsLeastSignificantBitFirstAndDetectsOverrun) {
  const std::vector<uint8_t> data = {0xB4, 0x01, 0xFF};
  BitReader bits(data);
  EXPECT_EQ(bits.Read(3), 0x4u);    // 100
  EXPECT_EQ(bits.Read(6), 0x36u);   // 1011 0 + bit 0 of the next byte (1)
  EXPECT_EQ(bits.Read(15), 0x7F80u);
  EXPECT_FALSE(bits.Overrun());
  EXPECT_EQ(bits.ReadBit(), 0u);  // past the end: zeros
  EXPECT_TRUE(bits.Overrun());
}

TEST(BitReader, LongStreamsUseTheWideRefill) {
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
  BitReader bits(data);
  for (size_t i = 0; i < data.size(); ++i) {
    ASSERT_EQ(bits.Read(8), data[i]) << i;
  }
  EXPECT_FALSE(bits.Overrun());
  EXPECT_EQ(bits.BytesConsumed(data.data()), data.size());
}

// Reads a set of trees and decodes `values` from a stream of their codes.
struct TreeCase {
  TreeWriters writers;
  TreeSet trees;
  bool Load() { return LoadBlock(writers.Block(), writers.Sizes()); }
  bool LoadBlock(const std::vector<uint8_t>& block, std::array<uint32_t, 4> sizes) {
    return trees.Read(block, sizes);
  }
};

TEST(Trees, DecodesLiteralsThroughTableAndLongCodes) {
  // 5000 values make codes longer than the 12-bit table, so some decodes walk on.
  std::vector<uint16_t> values;
  for (uint16_t v = 0; v < 5000; ++v) values.push_back(static_cast<uint16_t>(v * 13));
  TreeCase c;
  c.writers.full = TreeWriter(values, {1, 2, 3});  // 1, 2, 3 are not among the values
  ASSERT_TRUE(c.Load());
  BitWriter stream;
  std::vector<uint16_t> order = {values[4999], values[0], values[2500], values[17], values[4999]};
  for (uint16_t v : order) c.writers.full.Encode(stream, v);
  BitReader bits(stream.Bytes());
  for (uint16_t v : order) EXPECT_EQ(c.trees.full.Decode(bits), v);
  EXPECT_FALSE(bits.Overrun());
}

TEST(Trees, CacheCellsFollowTheRecentValues) {
  // Escapes 100, 101, 102 are leaves and decode to cells 0, 1, 2.
  TreeCase c;
  c.writers.colourPair = TreeWriter({7, 8, 9, 10, 100, 101, 102}, {100, 101, 102});
  ASSERT_TRUE(c.Load());
  BitWriter stream;
  for (uint16_t v : {7, 7, 8, 9, 100, 102, 101, 10, 101}) c.writers.colourPair.Encode(stream, v);
  BitReader bits(stream.Bytes());
  BigTree& tree = c.trees.colourPair;
  EXPECT_EQ(tree.Decode(bits), 7);
  EXPECT_EQ(tree.Decode(bits), 7);  // same value twice: cache unchanged
  EXPECT_EQ(tree.Cells(), (std::array<uint16_t, 3>{7, 0, 0}));
  EXPECT_EQ(tree.Decode(bits), 8);
  EXPECT_EQ(tree.Decode(bits), 9);
  EXPECT_EQ(tree.Cells(), (std::array<uint16_t, 3>{9, 8, 7}));
  EXPECT_EQ(tree.Decode(bits), 9);  // cell 0
  EXPECT_EQ(tree.Decode(bits), 7);  // cell 2, moves to the front
  EXPECT_EQ(tree.Cells(), (std::array<uint16_t, 3>{7, 9, 8}));
  EXPECT_EQ(tree.Decode(bits), 9);  // cell 1
  EXPECT_EQ(tree.Decode(bits), 10);
  EXPECT_EQ(tree.Decode(bits), 9);
  c.trees.ResetCaches();
  EXPECT_EQ(tree.Cells(), (std::array<uint16_t, 3>{0, 0, 0}));
}

TEST(Trees, SingleLeafAndAbsentTreesConsumeNoBits) {
  TreeCase c;
  c.writers.pattern = TreeWriter({0x1234});
  ASSERT_TRUE(c.Load());  // colour-pair, full and type trees absent
  const std::vector<uint8_t> stream = {0xA5};
  BitReader bits(stream);
  EXPECT_EQ(c.trees.pattern.Decode(bits), 0x1234);
  EXPECT_EQ(c.trees.full.Decode(bits), 0);
  EXPECT_EQ(bits.Read(8), 0xA5u);
}

// Hand-written big tree: root internal, leaves 5 (code 0) and escape e0 = 5 again (code 1):
// the last leaf carrying an escape is the cache cell, the earlier one decodes as 0.
TEST(Trees, EarlierLeafOfARepeatedEscapeDecodesAsZero) {
  BitWriter block;
  block.PutBit(true);                      // present
  block.PutBit(true);                      // low-byte tree: single leaf 5
  block.PutBit(false);
  block.Put(5, 8);
  block.PutBit(false);
  block.PutBit(false);                     // no high-byte tree: high byte 0
  block.Put(5, 16);
  block.Put(6, 16);
  block.Put(7, 16);
  block.PutBit(true);                      // internal
  block.PutBit(false);                     // leaf 5 (no bits for its bytes)
  block.PutBit(false);                     // leaf 5 again
  block.PutBit(false);                     // closing bit
  for (int i = 0; i < 3; ++i) block.PutBit(false);  // the other trees are absent
  TreeSet trees;
  ASSERT_TRUE(trees.Read(block.Bytes(), {20, 0, 0, 0}));
  const std::vector<uint8_t> stream = {0b0000'0110};  // codes 0, 1, 1
  BitReader bits(stream);
  trees.pattern.ResetCache();
  EXPECT_EQ(trees.pattern.Decode(bits), 0);  // the earlier leaf
  EXPECT_EQ(trees.pattern.Decode(bits), 0);  // cache cell 0 is still 0
  EXPECT_EQ(trees.pattern.Decode(bits), 0);
}

TEST(Trees, RejectsDamagedBlocks) {
  TreeWriters writers = testing::SimpleTrees({TypeValue(2, 0), TypeValue(3, 1, 4), TypeValue(0, 5)},
                                             {1, 2, 3, 4});
  const std::vector<uint8_t> block = writers.Block();
  TreeSet trees;
  ASSERT_TRUE(trees.Read(block, writers.Sizes()));
  // Cut short: the trees run past the block.
  EXPECT_FALSE(trees.Read(std::span(block).first(block.size() - 2), writers.Sizes()));
  // A size field smaller than the nodes of its tree.
  std::array<uint32_t, 4> small = writers.Sizes();
  small[1] = 8;
  EXPECT_FALSE(trees.Read(block, small));
  // All ones: an endless chain of internal nodes.
  const std::vector<uint8_t> ones(64, 0xFF);
  EXPECT_FALSE(trees.Read(ones, {100000, 100000, 100000, 100000}));
}

// A picture, its target and the trees, for block decoding tests.
struct Picture {
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> pixels;
  VideoTarget target;
  std::vector<uint16_t> colours;

  Picture(uint32_t w, uint32_t h, bool sixteen = false, bool doubled = false)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h * (doubled ? 2 : 1) * (sixteen ? 2 : 1), 0xEE),
        colours(256) {
    for (int i = 0; i < 256; ++i) colours[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 257 + 1);
    const int rowBytes = static_cast<int>(w) * (sixteen ? 2 : 1);
    target.picture = base::Surface::View(pixels.data(), rowBytes, static_cast<int>(h) * (doubled ? 2 : 1), rowBytes);
    target.blocksPerRow = w / 4;
    target.blockRows = h / 4;
    target.doubled = doubled;
    target.sixteenBit = sixteen;
    target.colours = colours.data();
  }
  uint8_t At(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

TEST(Video, TwoColourBlockFollowsThePatternBits) {
  TreeWriters w = testing::SimpleTrees({TypeValue(0, 0)}, {0x0A05}, {0x0001});
  TreeSet trees;
  ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
  Picture pic(4, 4);
  EXPECT_EQ(DecodeVideo({}, trees, pic.target, VideoCode().Scalar()), VideoResult::Complete);  // no bits needed
  EXPECT_EQ(pic.At(0, 0), 10);
  for (uint32_t i = 1; i < 16; ++i) EXPECT_EQ(pic.At(i % 4, i / 4), 5) << i;
}

TEST(Video, SolidRunOf2048BlocksCrossesRowsAndStops) {
  TreeWriters w = testing::SimpleTrees({TypeValue(3, 63, 127), TypeValue(2, 63)});
  TreeSet trees;
  ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
  BitWriter s;
  w.type.Encode(s, TypeValue(3, 63, 127));
  w.type.Encode(s, TypeValue(2, 63));  // skip the remaining 1952 blocks
  Picture pic(320, 200);
  EXPECT_EQ(DecodeVideo(s.Bytes(), trees, pic.target, VideoCode().Scalar()), VideoResult::Complete);
  // 25 full block rows (100 pixel rows) and 48 blocks (192 pixels) of the 26th.
  EXPECT_EQ(pic.At(319, 99), 127);
  EXPECT_EQ(pic.At(191, 103), 127);
  EXPECT_EQ(pic.At(192, 100), 0xEE);
  EXPECT_EQ(pic.At(0, 104), 0xEE);
  // Map: 128 groups of 16 blocks changed, the rest not.
  for (uint32_t g = 0; g < pic.target.GroupCount(); ++g) EXPECT_EQ(pic.target.changeMap[g], g < 128 ? 1 : 0) << g;
}

TEST(Video, AllSkipLeavesPictureAndClearsMap) {
  TreeWriters w = testing::SimpleTrees({TypeValue(2, 63)});
  TreeSet trees;
  ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
  Picture pic(64, 32);
  pic.target.changeMap.assign(16, 1);
  EXPECT_EQ(DecodeVideo({}, trees, pic.target, VideoCode().Scalar()), VideoResult::Complete);
  for (uint8_t p : pic.pixels) ASSERT_EQ(p, 0xEE);
  for (size_t g = 0; g < pic.target.GroupCount(); ++g) EXPECT_EQ(pic.target.changeMap[g], 0);
}

TEST(Video, ChangeMapMarksGroupsWithAnyCodedBlock) {
  // 64 blocks: skip 20, solid 1 (block 20, group 1), skip 30, solid 13 (blocks 51..63, group 3).
  TreeWriters w = testing::SimpleTrees({TypeValue(2, 19), TypeValue(3, 0, 9), TypeValue(2, 29),
                                        TypeValue(3, 12, 9)});
  TreeSet trees;
  ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
  BitWriter s;
  for (uint16_t t : {TypeValue(2, 19), TypeValue(3, 0, 9), TypeValue(2, 29), TypeValue(3, 12, 9)}) w.type.Encode(s, t);
  Picture pic(64, 16);
  pic.target.changeMap.assign(4, 1);
  DecodeVideo(s.Bytes(), trees, pic.target, VideoCode().Scalar());
  EXPECT_EQ(pic.target.changeMap, (std::vector<uint8_t>{0, 1, 0, 1}));
}

TEST(Video, FullBlocksOfBothVersions) {
  const std::vector<uint16_t> fulls = {0x0201, 0x0403, 0x0605, 0x0807, 0x0A09, 0x0C0B, 0x0E0D, 0x100F};
  TreeWriters w = testing::SimpleTrees({TypeValue(1, 0)}, {1}, {1}, fulls);
  TreeSet trees;
  ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
  auto expectRows = [](const Picture& pic, std::vector<std::vector<uint8_t>> rows) {
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(pic.At(x, y), rows[y][x]) << x << "," << y;
  };
  {  // version 2: A then B per row; B fills the left half.
    BitWriter s;
    for (uint16_t v : fulls) w.full.Encode(s, v);
    Picture pic(4, 4);
    EXPECT_EQ(DecodeVideo(s.Bytes(), trees, pic.target, VideoCode().Scalar()), VideoResult::Complete);
    expectRows(pic, {{3, 4, 1, 2}, {7, 8, 5, 6}, {11, 12, 9, 10}, {15, 16, 13, 14}});
  }
  {  // version 4, double block: exactly two values
    BitWriter s;
    s.PutBit(true);
    w.full.Encode(s, 0x0201);
    w.full.Encode(s, 0x0403);
    w.full.Encode(s, 0x0605);  // must stay unread
    Picture pic(4, 4);
    pic.target.version = Version::V4;
    DecodeVideo(s.Bytes(), trees, pic.target, VideoCode().Scalar());
    expectRows(pic, {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}});
    EXPECT_EQ(trees.full.Cells()[0], 0x0403);
  }
  {  // version 4, half block
    BitWriter s;
    s.PutBit(false);
    s.PutBit(true);
    for (uint16_t v : {0x0201, 0x0403, 0x0605, 0x0807}) w.full.Encode(s, v);
    Picture pic(4, 4);
    pic.target.version = Version::V4;
    DecodeVideo(s.Bytes(), trees, pic.target, VideoCode().Scalar());
    expectRows(pic, {{3, 4, 1, 2}, {3, 4, 1, 2}, {7, 8, 5, 6}, {7, 8, 5, 6}});
  }
  {  // version 4, bits 0 0: as version 2
    BitWriter s;
    s.Put(0, 2);
    for (uint16_t v : fulls) w.full.Encode(s, v);
    Picture pic(4, 4);
    pic.target.version = Version::V4;
    DecodeVideo(s.Bytes(), trees, pic.target, VideoCode().Scalar());
    expectRows(pic, {{3, 4, 1, 2}, {7, 8, 5, 6}, {11, 12, 9, 10}, {15, 16, 13, 14}});
  }
}

TEST(Video, WidthRemainderIsNeverWritten) {
  TreeWriters w = testing::SimpleTrees({TypeValue(3, 63, 3)});
  TreeSet trees;
  ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
  BitWriter s;
  w.type.Encode(s, TypeValue(3, 63, 3));
  Picture pic(322, 6);  // 80 blocks per row, one block row; two rows below too
  DecodeVideo(s.Bytes(), trees, pic.target, VideoCode().Scalar());
  EXPECT_EQ(pic.At(319, 3), 3);
  EXPECT_EQ(pic.At(320, 0), 0xEE);
  EXPECT_EQ(pic.At(321, 3), 0xEE);
  EXPECT_EQ(pic.At(0, 4), 0xEE);
}

TEST(Video, DoubledRowsAndSixteenBitOutput) {
  TreeWriters w = testing::SimpleTrees({TypeValue(0, 0)}, {0x0A05}, {0x8001});
  TreeSet trees;
  ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
  Picture pic(4, 4, true, true);
  DecodeVideo({}, trees, pic.target, VideoCode().Scalar());
  auto px = [&](uint32_t x, uint32_t y) {
    uint16_t v;
    std::memcpy(&v, pic.pixels.data() + (y * 4 + x) * 2, 2);
    return v;
  };
  const uint16_t fg = pic.colours[10];
  const uint16_t bg = pic.colours[5];
  EXPECT_EQ(px(0, 0), fg);
  EXPECT_EQ(px(0, 1), fg);  // row 0 shown twice
  EXPECT_EQ(px(1, 0), bg);
  EXPECT_EQ(px(3, 6), fg);  // pixel (3, 3) on rows 6 and 7
  EXPECT_EQ(px(3, 7), fg);
  EXPECT_EQ(px(2, 7), bg);
}

TEST(Video, TruncatedStreamStopsWithoutWritingGuesses) {
  std::vector<uint16_t> patterns;
  for (uint16_t v = 0; v < 64; ++v) patterns.push_back(static_cast<uint16_t>(v * 1000));
  TreeWriters w = testing::SimpleTrees({TypeValue(0, 3)}, {0x0102, 0x0304}, patterns);
  TreeSet trees;
  ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
  BitWriter s;
  w.colourPair.Encode(s, 0x0102);
  w.pattern.Encode(s, 0);
  w.colourPair.Encode(s, 0x0304);  // the second block's pattern is missing
  Picture pic(16, 4);
  const auto bytes = s.Bytes();  // 8 bits: one block and a bit
  EXPECT_EQ(DecodeVideo(bytes, trees, pic.target, VideoCode().Scalar()), VideoResult::Overrun);
  EXPECT_EQ(pic.At(0, 0), 2);  // pattern 0: all background
  EXPECT_EQ(pic.At(4, 0), 0xEE);
  EXPECT_EQ(pic.target.changeMap[0], 1);
}

TEST(Palette, CommandsReadThePreviousPalette) {
  uint8_t pal[768];
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(i / 3);
  struct Case {
    std::vector<uint8_t> commands;
    std::vector<std::pair<int, std::array<uint8_t, 3>>> expect;
  };
  const std::vector<Case> cases = {
      {{0xFF, 0xFF}, {{0, {0, 0, 0}}, {200, {200, 200, 200}}}},
      {{0x41, 0x10, 0xFF, 0xFF}, {{0, {16, 16, 16}}, {1, {17, 17, 17}}, {2, {2, 2, 2}}}},
      {{0x3F, 0x00, 0x20, 0xFF, 0xFF}, {{0, {255, 0, 130}}, {1, {1, 1, 1}}}},
      // Swap entries 0 and 1: the copy reads the snapshot, not the rewritten entry 0.
      {{0x40, 0x01, 0x40, 0x00, 0xFF, 0xFF}, {{0, {1, 1, 1}}, {1, {0, 0, 0}}}},
      // A copy of 10 entries from 250 at entry 246: the source stops at 255, the rest keep.
      {{0xFF, 0xF5, 0x49, 250}, {{246, {250, 250, 250}}, {251, {255, 255, 255}}, {252, {252, 252, 252}}}},
      // Components above 63 use their low 6 bits.
      {{0x00, 0x7F, 0xC1, 0xFF, 0xFF}, {{0, {0, 255, 4}}, {1, {1, 1, 1}}}},
  };
  for (const Case& c : cases) {
    uint8_t p[768];
    std::memcpy(p, pal, 768);
    ApplyPaletteCommands(c.commands, p);
    for (const auto& [entry, rgb] : c.expect) {
      EXPECT_EQ(p[3 * entry], rgb[0]) << entry;
      EXPECT_EQ(p[3 * entry + 1], rgb[1]) << entry;
      EXPECT_EQ(p[3 * entry + 2], rgb[2]) << entry;
    }
  }
}

TEST(Palette, ExpansionAndColourTables) {
  EXPECT_EQ(Expand6(0), 0);
  EXPECT_EQ(Expand6(1), 4);
  EXPECT_EQ(Expand6(16), 65);
  EXPECT_EQ(Expand6(32), 130);
  EXPECT_EQ(Expand6(63), 255);
  uint8_t pal[768] = {};
  pal[0] = 255;
  pal[1] = 130;
  pal[2] = 8;
  uint16_t table[256];
  BuildColourTable(pal, ColourLayout::Rgb555, table);
  EXPECT_EQ(table[0], (31 << 10) | (16 << 5) | 1);
  BuildColourTable(pal, ColourLayout::Rgb565, table);
  EXPECT_EQ(table[0], (31 << 11) | (32 << 5) | 1);
}

}  // namespace
}  // namespace quarn
