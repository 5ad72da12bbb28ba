// The block decoder's table: every frame decoder of every vector level writes what the scalar
// one writes, on random trees, streams and picture sizes, and nothing beside the picture.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quarn/quarn.h"
#include "quarn/quarn_helpers.h"
#include "quarn/trees.h"
#include "quarn/video.h"
#include "vector_check.h"

namespace quarn {
namespace {

using quarn_test::GuardedPicture;

// Holds what one decode leaves behind: the decoder's result, a copy of every byte of the guarded
// picture, and the change map taken from the target. The scalar and candidate runs are then
// compared field by field.
struct Decoded {
  VideoResult result;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> changeMap;
};

// Describes one randomly chosen picture layout. With sixteen set, each row takes twice the bytes;
// with doubled set, the picture has twice the rows. With bottomUp set, the picture is walked from
// its last row upward. The pad value becomes the guard margin of GuardedPicture.
struct Case {
  bool sixteen;
  bool doubled;
  Version version;
  bool bottomUp;
  uint32_t blocksPerRow;
  uint32_t blockRows;
  size_t pad;
};

// Makes a fresh guarded picture filled with 0xEE on every call, so both routines start from
// identical bytes and nothing is carried over from an earlier decode.
Decoded Decode(const VideoRoutines& routines, const Case& c, std::span<const uint8_t> stream, TreeSet& trees,
               const std::vector<uint16_t>& colours) {
  // For example, 24 blocks per row in sixteen-bit mode gives 24 * 4 * 2 = 192 bytes a row, and 12
  // doubled block rows give 12 * 4 * 2 = 96 rows.
  const size_t rowBytes = size_t{c.blocksPerRow} * 4 * (c.sixteen ? 2 : 1);
  const size_t rows = size_t{c.blockRows} * 4 * (c.doubled ? 2 : 1);
  GuardedPicture picture(rowBytes, rows, c.pad, 0xEE);
  VideoTarget target;
  // Bottom-up pictures start the view at the last row and use a negative pitch, so the view's
  // first row is the picture's last.
  target.picture = base::Surface::View(c.bottomUp ? picture.Row(rows - 1) : picture.Row(0), static_cast<int>(rowBytes),
                                       static_cast<int>(rows), c.bottomUp ? -picture.Pitch() : picture.Pitch());
  target.blocksPerRow = c.blocksPerRow;
  target.blockRows = c.blockRows;
  target.doubled = c.doubled;
  target.sixteenBit = c.sixteen;
  target.version = c.version;
  target.colours = colours.data();
  const VideoResult result = DecodeVideo(stream, trees, target, routines);
  // A stray write only adds a failure; the result is still returned, so the comparison in the
  // caller still runs.
  EXPECT_EQ(picture.StrayWrite(), "");
  return {result, picture.Bytes(), target.changeMap};
}

void CheckAgainstScalar(const VideoRoutines& candidate, const VideoRoutines& scalar) {
  // The fixed seed gives every level being checked the same 64 rounds of trees, streams and sizes.
  std::mt19937 rng(1234);
  auto randomValues = [&](size_t n) {
    std::vector<uint16_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint16_t>(rng()));
    return v;
  };
  std::vector<uint16_t> colours(256);
  for (auto& colour : colours) colour = static_cast<uint16_t>(rng());
  // Bits 0 to 3 of the round number pick sixteen, doubled, version 4 and bottomUp, so 64 rounds
  // cover each of the 16 combinations four times. For example, round 13 is sixteen-bit, not
  // doubled, version 4, bottom-up.
  for (int round = 0; round < 64; ++round) {
    // Type values of every kind and run length, and random colours, patterns and rows.
    std::vector<uint16_t> types;
    for (int i = 0; i < 30; ++i) types.push_back(static_cast<uint16_t>(rng() & 0xFFFF));
    testing::TreeWriters w = testing::SimpleTrees(types, randomValues(40), randomValues(60), randomValues(50));
    TreeSet trees;
    ASSERT_TRUE(trees.Read(w.Block(), w.Sizes()));
    // The stream is 0 to 5999 random bytes, so the empty stream is among the possible cases.
    std::vector<uint8_t> stream(rng() % 6000);
    for (auto& b : stream) b = static_cast<uint8_t>(rng());
    const Case c{(round & 1) != 0,
                 (round & 2) != 0,
                 (round & 4) != 0 ? Version::V4 : Version::V2,
                 (round & 8) != 0,
                 1 + static_cast<uint32_t>(rng() % 24),
                 1 + static_cast<uint32_t>(rng() % 12),
                 1 + static_cast<size_t>(rng() % 16)};
    SCOPED_TRACE("round " + std::to_string(round));
    // Both decodes get the same stream, trees and colours; only the routine table differs.
    const Decoded want = Decode(scalar, c, stream, trees, colours);
    const Decoded got = Decode(candidate, c, stream, trees, colours);
    EXPECT_EQ(got.result, want.result);
    ASSERT_EQ(quarn_test::FirstDifference(got.bytes, want.bytes), "");
    ASSERT_EQ(quarn_test::FirstDifference(got.changeMap, want.changeMap), "");
  }
}

TEST(VideoCode, EveryLevelWritesWhatTheScalarCodeWritesAndNothingBeside) {
  const auto& table = VideoCode();
  // Comparing the scalar table with itself still runs the guard checks on the scalar code.
  CheckAgainstScalar(table.Scalar(), table.Scalar());  // the scalar code's own guards
  quarn_test::ForEachVectorLevel(table, CheckAgainstScalar);
}

TEST(VideoCode, SwitchingVectorCodeOffUsesTheScalarTable) {
  const auto& table = VideoCode();
  base::AllowVectorCode(false);
  EXPECT_EQ(&table.Active(), &table.Scalar());
  // With vector code switched off, both calls must leave the scalar table active. After
  // QuarnUseMMX(1), the active table must be the best one, and the call returns 1 only when a
  // vector level above scalar exists.
  EXPECT_EQ(QuarnUseMMX(2), 0u);
  EXPECT_EQ(QuarnUseMMX(1), base::BestVectorLevel() != base::VectorLevel::Scalar ? 1u : 0u);
  EXPECT_EQ(&table.Active(), &table.Best());
}

}  // namespace
}  // namespace quarn
