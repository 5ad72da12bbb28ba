// Every vector row routine of the blitter against its scalar twin on random rows of every length
// up to a few vector steps, with guard bytes around the output.
#include "blit/blit_rows.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vector_check.h"

namespace {

using blit::BlitRows;
using quarn_test::FirstDifference;
using quarn_test::GuardedPicture;

constexpr size_t kPad = 16;
constexpr int kLongest = 75;

struct Input {
  std::vector<uint8_t> row, above;
  std::vector<uint16_t> colours, pairs16;
  std::vector<uint8_t> pairs8;
};

Input RandomInput(uint32_t seed) {
  std::mt19937 random(seed);
  Input in{std::vector<uint8_t>(kLongest), std::vector<uint8_t>(kLongest), std::vector<uint16_t>(256),
           std::vector<uint16_t>(65536), std::vector<uint8_t>(65536)};
  for (uint8_t& p : in.row) p = static_cast<uint8_t>(random());
  for (uint8_t& p : in.above) p = static_cast<uint8_t>(random());
  for (uint16_t& c : in.colours) c = static_cast<uint16_t>(random());
  for (uint16_t& c : in.pairs16) c = static_cast<uint16_t>(random());
  for (uint8_t& c : in.pairs8) c = static_cast<uint8_t>(random());
  return in;
}

// Runs `write(routines, picture, count)` for the candidate and the scalar table on pictures of
// `rows` rows of `bytesPerPixel` x count bytes, for every count, and compares them guards and all.
template <class Write>
void Compare(int bytesPerPixel, int rows, Write write) {
  quarn_test::ForEachVectorLevel(blit::BlitRowTable(), [&](const BlitRows& candidate, const BlitRows& scalar) {
    for (int count = 0; count <= kLongest; ++count) {
      SCOPED_TRACE(count);
      GuardedPicture got(static_cast<size_t>(bytesPerPixel) * count, rows, kPad, 0x11);
      GuardedPicture want(static_cast<size_t>(bytesPerPixel) * count, rows, kPad, 0x11);
      write(candidate, got, count);
      write(scalar, want, count);
      EXPECT_EQ(got.StrayWrite(), "");
      ASSERT_EQ(FirstDifference(got.Bytes(), want.Bytes()), "");
    }
  });
}

TEST(BlitRows, VectorRoutinesWriteWhatTheScalarOnesWrite) {
  const Input in = RandomInput(5);
  {
    SCOPED_TRACE("double8");
    Compare(2, 1, [&](const BlitRows& r, GuardedPicture& out, int n) { r.double8(out.Row(0), in.row.data(), n); });
  }
  {
    SCOPED_TRACE("convert16");
    Compare(2, 1, [&](const BlitRows& r, GuardedPicture& out, int n) {
      r.convert16(out.Row(0), in.row.data(), n, in.colours.data());
    });
  }
  {
    SCOPED_TRACE("double16");
    Compare(4, 1, [&](const BlitRows& r, GuardedPicture& out, int n) {
      r.double16(out.Row(0), in.row.data(), n, in.colours.data());
    });
  }
  {
    SCOPED_TRACE("smooth8");
    Compare(2, 2, [&](const BlitRows& r, GuardedPicture& out, int n) {
      r.smooth8(out.Row(0), out.Row(1), in.row.data(), in.above.data(), n, in.pairs8.data());
    });
  }
  {
    SCOPED_TRACE("smooth16");
    Compare(4, 2, [&](const BlitRows& r, GuardedPicture& out, int n) {
      r.smooth16(out.Row(0), out.Row(1), in.row.data(), in.above.data(), n, in.pairs16.data());
    });
  }
}

}  // namespace
