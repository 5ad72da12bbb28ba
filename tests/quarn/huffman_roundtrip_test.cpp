// Trees and codes from the Huffman encoder read back through the playback library's tree reader.
#include <gtest/gtest.h>
#include <moxutil.h>
#include <moxutil_owners.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "quarn/bit_reader.h"
#include "quarn/trees.h"
#include "temp_folder.h"

namespace quarn {
namespace {

struct EncodedStream {
  std::vector<uint8_t> bytes;
  uint32_t storage = 0;
};

// Statistics and encoding with the cache restarted every `restartEvery` values, as a writer
// restarts it at every frame.
EncodedStream Encode(int eightBit, const std::vector<uint16_t>& values, size_t restartEvery) {
  const quarn_test::TempFolder folder;
  const std::filesystem::path path = folder.Path() / "stream.bin";
  mox::FilePtr output(MoxFileCreate(1 << 16, path.string().c_str()));
  mox::HuffPtr encoder(HuffOpen(eightBit));
  HuffEncoder* e = encoder.get();
  HuffSetOutput(e, output.get());
  HuffInitStats(e);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % restartEvery == 0) HuffInitLasts(e);
    HuffAddStat(e, values[i]);
  }
  EncodedStream out;
  out.storage = HuffStartEncode(e);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % restartEvery == 0) HuffInitLasts(e);
    HuffEncode(e, values[i]);
  }
  encoder.reset();
  output.reset();  // the written bits reach the file
  std::ifstream in(path, std::ios::binary);
  out.bytes.resize(static_cast<size_t>(std::filesystem::file_size(path)));
  in.read(reinterpret_cast<char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
  return out;
}

struct Case {
  const char* name;
  std::vector<uint16_t> values;
  size_t restartEvery;
};

std::vector<Case> Cases() {
  std::mt19937 random(7);
  std::vector<Case> cases;
  cases.push_back({"one value", std::vector<uint16_t>(40, 0x1234), 1000});
  cases.push_back({"zero only", std::vector<uint16_t>(40, 0), 8});
  cases.push_back({"two values", {5, 9, 5, 5, 9, 9, 9, 5}, 1000});
  {
    // Long runs of repeats: the slot-0 escape enters the tree with a short code.
    std::vector<uint16_t> v;
    for (int i = 0; i < 400; ++i) v.push_back(static_cast<uint16_t>(i % 50 < 40 ? 7 : random() % 300));
    cases.push_back({"repeats", v, 64});
  }
  {
    // Three values cycling: slots 1 and 2 match again and again.
    std::vector<uint16_t> v;
    for (int i = 0; i < 600; ++i) v.push_back(static_cast<uint16_t>(1000 + (i % 3) * 77));
    cases.push_back({"cycle of three", v, 100});
  }
  {
    // A wide alphabet with skewed counts: codes longer than the 12-bit lookup table.
    std::vector<uint16_t> v;
    std::geometric_distribution<int> skew(0.002);
    for (int i = 0; i < 20000; ++i) v.push_back(static_cast<uint16_t>(skew(random) * 37));
    cases.push_back({"wide alphabet", v, 500});
  }
  {
    std::vector<uint16_t> v;
    for (int i = 0; i < 3000; ++i) v.push_back(static_cast<uint16_t>(random()));
    cases.push_back({"uniform noise", v, 300});
  }
  {
    // Every 16-bit value in use: no value is left for the escapes, so slot 0's cache cell
    // shares the value 0 with the literal and the other slots stay unused.
    std::vector<uint16_t> v;
    for (uint32_t i = 0; i < 65536; ++i) {
      v.push_back(static_cast<uint16_t>(i * 40503u));
      if (i % 7 == 0) v.push_back(v.back());                 // slot 0 matches
      if (i % 11 == 0) v.push_back(static_cast<uint16_t>(i * 40503u - 40503u));  // slot 1
    }
    cases.push_back({"every value", v, 5000});
  }
  {
    // Every value once: the cache cell of slot 0 is hardly used but must still not take the
    // literal 0's leaf.
    std::vector<uint16_t> v;
    for (uint32_t i = 0; i < 65536; ++i) v.push_back(static_cast<uint16_t>(i * 40503u + 1));
    cases.push_back({"every value once", v, 70000});
  }
  {
    // One unused value only: slot 0 gets it, the later slots repeat it unused.
    std::vector<uint16_t> v;
    for (uint32_t i = 0; i < 65536; ++i) {
      if (i == 777) continue;
      v.push_back(static_cast<uint16_t>(i));
      if (i % 5 == 0) v.push_back(static_cast<uint16_t>(i));
      if (i % 9 == 0 && i > 2) v.push_back(static_cast<uint16_t>(i - 2));
    }
    cases.push_back({"one unused value", v, 3000});
  }
  return cases;
}

TEST(HuffmanRoundTrip, BigTreesDecodeEveryValueWithTheCache) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const EncodedStream s = Encode(0, c.values, c.restartEvery);
    ASSERT_NE(s.storage, HUFF_TOO_LONG);
    BitReader bits(s.bytes);
    BigTree tree(12);
    ASSERT_TRUE(tree.Read(bits, s.storage));
    for (size_t i = 0; i < c.values.size(); ++i) {
      if (i % c.restartEvery == 0) tree.ResetCache();
      ASSERT_EQ(tree.Decode(bits), c.values[i]) << "value " << i;
    }
    EXPECT_FALSE(bits.Overrun());
  }
}

TEST(HuffmanRoundTrip, ByteTreesDecodeEveryValue) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> bytes;
    for (uint16_t v : c.values) bytes.push_back(static_cast<uint8_t>(v ^ v >> 8));
    const EncodedStream s = Encode(1, bytes, bytes.size() + 1);
    BitReader bits(s.bytes);
    ASSERT_EQ(bits.ReadBit(), 1u);  // present
    ByteTree tree;
    ASSERT_TRUE(tree.Read(bits));
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(tree.Decode(bits), bytes[i]) << i;
    EXPECT_FALSE(bits.Overrun());
  }
}

}  // namespace
}  // namespace quarn
