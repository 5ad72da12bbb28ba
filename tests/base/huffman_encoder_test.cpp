// Huffman encoder: tree shapes, the stream format, escapes and the code-length limit.
#include <gtest/gtest.h>
#include <moxutil.h>
#include <moxutil_owners.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/huffman_encoder.h"
#include "moxfile_fixture.h"

namespace {

using moxfile_test::MoxFileTest;

class HuffmanEncoderTest : public MoxFileTest {
 protected:
  // Runs `body` with an encoder writing to a fresh file and returns the bits written, in
  // stream order, as '0'/'1' characters (padding bits of the last byte dropped).
  std::string Bits(int eightBit, const std::function<void(HuffEncoder*)>& body) {
    const std::string path = PathOf("stream.bin");
    mox::FilePtr file(MoxFileCreate(4096, path.c_str()));
    EXPECT_NE(file, nullptr);
    mox::HuffPtr encoder(HuffOpen(eightBit));
    EXPECT_NE(encoder, nullptr);
    HuffSetOutput(encoder.get(), file.get());
    HuffInitStats(encoder.get());
    body(encoder.get());
    const uint32_t bitsInLastByte = MoxFileBitPos(file.get());
    encoder.reset();
    file.reset();  // the written bits reach the file
    std::string bits;
    for (uint8_t byte : ReadFile(path)) {
      for (int i = 0; i < 8; ++i) bits += (byte >> i & 1) ? '1' : '0';
    }
    if (bitsInLastByte != 0) bits.resize(bits.size() - (8 - bitsInLastByte));
    return bits;
  }

  static std::string Value(uint32_t value, int count) {
    std::string bits;
    for (int i = 0; i < count; ++i) bits += (value >> i & 1) ? '1' : '0';
    return bits;
  }
};

TEST_F(HuffmanEncoderTest, WithoutStatisticsWritesOneZeroBit) {
  for (int eightBit : {1, 0}) {
    uint32_t result = 0;
    EXPECT_EQ(Bits(eightBit, [&](HuffEncoder* e) { result = HuffStartEncode(e); }), "0");
    EXPECT_EQ(result, 12u);
  }
}

TEST_F(HuffmanEncoderTest, OneSymbolTreeIsALeafAndCostsNoBits) {
  uint32_t result = 0;
  HuffEncoder* seen = nullptr;
  const std::string bits = Bits(1, [&](HuffEncoder* e) {
    for (int i = 0; i < 5; ++i) HuffAddStat(e, 65);
    result = HuffStartEncode(e);
    for (int i = 0; i < 5; ++i) HuffEncode(e, 65);
    EXPECT_EQ(e->bitsWritten, 0u);
    EXPECT_EQ(e->bytesEncoded, 5u);
    EXPECT_EQ(e->lengths[65], 0u);
    seen = e;
  });
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(bits, "10" + Value(65, 8) + "0");
  EXPECT_EQ(result, 20u);
}

TEST_F(HuffmanEncoderTest, LightestPairBecomesTheFirstNode) {
  // A, B, C with counts 5, 2, 2: B and C share a node (B left), A is the root's left child.
  constexpr uint32_t A = 'A', B = 'B', C = 'C';
  uint32_t result = 0;
  const std::string bits = Bits(1, [&](HuffEncoder* e) {
    for (int i = 0; i < 5; ++i) HuffAddStat(e, A);
    for (int i = 0; i < 2; ++i) HuffAddStat(e, B), HuffAddStat(e, C);
    result = HuffStartEncode(e);
    EXPECT_EQ(e->lengths[A], 1u);
    EXPECT_EQ(e->codes[A], 0u);
    EXPECT_EQ(e->lengths[B], 2u);
    EXPECT_EQ(e->codes[B], 1u);  // bits 1 then 0, first bit lowest
    EXPECT_EQ(e->codes[C], 3u);
    HuffEncode(e, B);
    HuffEncode(e, A);
    HuffEncode(e, C);
    EXPECT_EQ(e->bitsWritten, 5u);
  });
  const std::string tree = "1" "1" "0" + Value(A, 8) + "1" "0" + Value(B, 8) + "0" + Value(C, 8) + "0";
  EXPECT_EQ(bits, tree + "10" "0" "11");
  EXPECT_EQ(result, 32u);
}

TEST_F(HuffmanEncoderTest, EqualWeightTailItemMovesToTheEnd) {
  // Inserting 2 (weight 2) into [0, 1] (weights 1, 1) gives [2, 1, 0], not [2, 0, 1]: the
  // first node then has 1 on the left and 0 on the right.
  Bits(1, [&](HuffEncoder* e) {
    HuffAddStat(e, 0);
    HuffAddStat(e, 1);
    HuffAddStat(e, 2);
    HuffAddStat(e, 2);
    HuffStartEncode(e);
    EXPECT_EQ(e->lengths[2], 1u);
    EXPECT_EQ(e->codes[2], 0u);
    EXPECT_EQ(e->codes[1], 1u);  // 1, 0
    EXPECT_EQ(e->codes[0], 3u);  // 1, 1
  });
}

// The list rule written out literally, as the reference for the encoder's grouped list.
struct ReferenceCodes {
  std::vector<uint32_t> codes;
  std::vector<uint32_t> lengths;
};

ReferenceCodes BuildReference(const std::vector<uint32_t>& counts) {
  struct Node {
    uint64_t weight;
    int left = -1, right = -1, symbol = -1;
  };
  std::vector<Node> nodes;
  std::vector<int> list;
  auto insert = [&](int id) {
    const uint64_t w = nodes[static_cast<size_t>(id)].weight;
    size_t p = 0;
    while (p < list.size() && nodes[static_cast<size_t>(list[p])].weight >= w) ++p;
    if (p == list.size()) {
      list.push_back(id);
    } else if (nodes[static_cast<size_t>(list[p])].weight == nodes[static_cast<size_t>(list.back())].weight) {
      list.push_back(list[p]);
      list[p] = id;
    } else {
      list.insert(list.begin() + static_cast<ptrdiff_t>(p), id);
    }
  };
  for (size_t s = 0; s < counts.size(); ++s) {
    if (counts[s] == 0) continue;
    nodes.push_back({counts[s], -1, -1, static_cast<int>(s)});
    insert(static_cast<int>(nodes.size() - 1));
  }
  while (list.size() >= 2) {
    const int right = list.back();
    list.pop_back();
    const int left = list.back();
    list.pop_back();
    nodes.push_back({nodes[static_cast<size_t>(left)].weight + nodes[static_cast<size_t>(right)].weight, left, right, -1});
    insert(static_cast<int>(nodes.size() - 1));
  }
  ReferenceCodes out{std::vector<uint32_t>(counts.size()), std::vector<uint32_t>(counts.size())};
  std::function<void(int, uint32_t, uint32_t)> walk = [&](int id, uint32_t code, uint32_t depth) {
    const Node& n = nodes[static_cast<size_t>(id)];
    if (n.symbol >= 0) {
      out.codes[static_cast<size_t>(n.symbol)] = code;
      out.lengths[static_cast<size_t>(n.symbol)] = depth;
      return;
    }
    walk(n.left, code, depth + 1);
    walk(n.right, code | 1u << depth, depth + 1);
  };
  walk(list.front(), 0, 0);
  return out;
}

TEST_F(HuffmanEncoderTest, TreeShapeFollowsTheListRuleLiterally) {
  struct Case {
    int eightBit;
    uint32_t symbols;
    uint32_t maxCount;  // small counts give many equal weights
    uint32_t seed;
  };
  const Case cases[] = {{1, 256, 3, 1}, {1, 200, 1000, 2}, {0, 3000, 4, 3}, {0, 5000, 100000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    std::mt19937 random(c.seed);
    const uint32_t table = c.eightBit ? 256 : 65536;
    std::vector<uint32_t> counts(table, 0);
    for (uint32_t i = 0; i < c.symbols; ++i) counts[random() % table] = 1 + random() % c.maxCount;
    counts[1] = std::max(counts[1], 1u);
    Bits(c.eightBit, [&](HuffEncoder* e) {
      HuffAddStat(e, 1);  // marks the statistics; the counts are then set directly
      std::copy(counts.begin(), counts.end(), e->codes);
      ASSERT_NE(HuffStartEncode(e), HUFF_TOO_LONG);
      const ReferenceCodes want = BuildReference(counts);
      for (uint32_t s = 0; s < table; ++s) {
        if (counts[s] == 0) continue;
        ASSERT_EQ(e->lengths[s], want.lengths[s]) << s;
        ASSERT_EQ(e->codes[s], want.codes[s]) << s;
      }
    });
  }
}

TEST_F(HuffmanEncoderTest, SixteenBitStreamHoldsByteTreesEscapesAndLeafCodes) {
  // 0x0102, 0x0304, 0x0102: the repeat is a slot-1 match, so both values have count 1 and the
  // escapes (0, 1, 2: the lowest unused values) stay outside the tree.
  const std::string bits = Bits(0, [&](HuffEncoder* e) {
    HuffAddStat(e, 0x0102);
    HuffAddStat(e, 0x0304);
    HuffAddStat(e, 0x0102);
    EXPECT_EQ(HuffStartEncode(e), 24u);
    EXPECT_EQ(e->escapes[0], 0u);
    EXPECT_EQ(e->escapes[1], 1u);
    EXPECT_EQ(e->escapes[2], 2u);
    EXPECT_EQ(e->lengths[1], 255u);
  });
  const std::string lowTree = "1" "1" "0" + Value(0x02, 8) + "0" + Value(0x04, 8) + "0";
  const std::string highTree = "1" "1" "0" + Value(0x01, 8) + "0" + Value(0x03, 8) + "0";
  const std::string escapes = Value(0, 16) + Value(1, 16) + Value(2, 16);
  // Leaves carry their low-byte code and then their high-byte code.
  const std::string big = "1" "0" "0" "0" "0" "1" "1" "0";
  EXPECT_EQ(bits, "1" + lowTree + highTree + escapes + big);
}

TEST_F(HuffmanEncoderTest, EscapesNeverTakeAValueInUse) {
  // With every value but one in use, slot 0 takes it and the later slots repeat it, unused;
  // with every value in use, slot 0 becomes a second leaf of value 0.
  struct Case {
    int unused;  // -1: none
    uint32_t escapes[3];
  };
  const Case cases[] = {{777, {777, 0x20000 | 777, 0x20000 | 777}}, {65535, {65535, 0x2FFFF, 0x2FFFF}},
                        {-1, {0x10000, 0x20000, 0x20000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unused);
    Bits(0, [&](HuffEncoder* e) {
      HuffAddStat(e, 1);
      for (uint32_t v = 0; v < 65536; ++v) e->codes[v] = static_cast<int>(v) == c.unused ? 0 : 1 + v % 3;
      for (uint32_t& matches : e->escapes) matches = 100;
      if (c.unused < 0) e->escapes[0] = 3;  // rarely matched: the second leaf of 0 is still made
      ASSERT_NE(HuffStartEncode(e), HUFF_TOO_LONG);
      for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(e->escapes[slot], c.escapes[slot]) << slot;
      if (c.unused < 0) {
        EXPECT_NE(e->lengths[0x10000], 0u);
        EXPECT_NE(e->lengths[0x10000], 255u);
      }
    });
  }
}

TEST_F(HuffmanEncoderTest, RepeatUsesTheEscapeOnlyWhenItsCodeIsShorter) {
  struct Case {
    const char* name;
    int repeats;           // immediate repeats of 1000 after its first appearance
    uint32_t expectBits;   // code bits of encoding the whole sequence
  };
  // Sequence: 1000, then `repeats` x 1000, then 2000, 3000.
  // 99 repeats: the slot-0 escape (value 0, count 99) gets a 1-bit code; 1000, 2000 and 3000
  //   get 2, 3 and 3 bits: 2 + 99 + 3 + 3.
  // 20 repeats: the escape stays out of the tree; 1000 has count 1 like the others, so the
  //   repeats are written with 1000's own code.
  const Case cases[] = {{"frequent", 99, 2 + 99 + 3 + 3}, {"rare", 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bits(0, [&](HuffEncoder* e) {
      std::vector<uint32_t> values{1000};
      for (int i = 0; i < c.repeats; ++i) values.push_back(1000);
      values.push_back(2000);
      values.push_back(3000);
      for (uint32_t v : values) HuffAddStat(e, v);
      ASSERT_NE(HuffStartEncode(e), HUFF_TOO_LONG);
      for (uint32_t v : values) HuffEncode(e, v);
      if (c.repeats > 31) {
        EXPECT_EQ(e->escapes[0], 0u);
        EXPECT_EQ(e->lengths[0], 1u);
        EXPECT_EQ(e->bitsWritten, c.expectBits);
      } else {
        EXPECT_EQ(e->lengths[e->escapes[0]], 255u);
        EXPECT_EQ(e->bitsWritten, e->lengths[1000] * (1u + c.repeats) + e->lengths[2000] + e->lengths[3000]);
      }
      EXPECT_EQ(e->bytesEncoded, 2 * values.size());
    });
  }
}

TEST_F(HuffmanEncoderTest, ThirtyOneBitCodeIsRefusedAndFlattenedStatisticsFit) {
  for (int eightBit : {1, 0}) {
    SCOPED_TRACE(eightBit);
    Bits(eightBit, [&](HuffEncoder* e) {
      // Counts 1, 1, 2, 4, ... 2^30 over 32 symbols chain into a 31-deep tree.
      HuffAddStat(e, 1);
      e->codes[1] = 1;
      for (uint32_t k = 0; k <= 30; ++k) e->codes[k + 2] = 1u << k;
      const base::HuffStats saved = base::HuffSaveStats(*e);
      EXPECT_EQ(HuffStartEncode(e), HUFF_TOO_LONG);
      EXPECT_EQ(e->tooLong, 1u);
      base::HuffRestoreStats(*e, saved, 2);
      EXPECT_EQ(e->tooLong, 0u);
      EXPECT_NE(HuffStartEncode(e), HUFF_TOO_LONG);
      for (uint32_t s = 1; s <= 32; ++s) EXPECT_LE(e->lengths[s], 30u) << s;
    });
  }
}

TEST(HuffmanEncoder, NullRecordsAreHarmless) {
  HuffSetOutput(nullptr, nullptr);
  EXPECT_EQ(HuffInitStats(nullptr), 0);
  EXPECT_EQ(HuffInitLasts(nullptr), 0);
  HuffAddStat(nullptr, 1);
  EXPECT_EQ(HuffStartEncode(nullptr), HUFF_TOO_LONG);
  HuffEncode(nullptr, 1);
  HuffClose(nullptr);
}

}  // namespace
