#pragma once
// The harness for vector code tables (vocabulary/vector_code.h): every entry of every vector level of
// this machine runs against the scalar entry on the same random input, and its output lands in
// a picture surrounded by guard bytes, so a stray write beside the rectangle shows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vocabulary/vector_code.h"

namespace quarn_test {

// `rows` rows of `rowBytes` bytes, each with `pad` guard bytes before and after it, and `pad`
// guard rows above and below. Every byte starts as `fill`; guards get a pattern of their own.
class GuardedPicture {
 public:
  GuardedPicture(size_t rowBytes, size_t rows, size_t pad, uint8_t fill)
      : rowBytes_(rowBytes), rows_(rows), pad_(pad), pitch_(rowBytes + 2 * pad),
        bytes_(pitch_ * (rows + 2 * pad)) {
    for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = Guard(i);
    for (size_t y = 0; y < rows_; ++y) {
      for (size_t x = 0; x < rowBytes_; ++x) bytes_[Offset(x, y)] = fill;
    }
  }

  // Row `y` of the rectangle, counted in memory order.
  uint8_t* Row(size_t y) { return bytes_.data() + Offset(0, y); }
  ptrdiff_t Pitch() const { return static_cast<ptrdiff_t>(pitch_); }

  // Empty when every guard byte is as it was; else where the first overwritten one lies.
  std::string StrayWrite() const {
    for (size_t i = 0; i < bytes_.size(); ++i) {
      const size_t row = i / pitch_;
      const size_t column = i % pitch_;
      const bool inside = row >= pad_ && row < pad_ + rows_ && column >= pad_ && column < pad_ + rowBytes_;
      if (!inside && bytes_[i] != Guard(i)) {
        return "byte " + std::to_string(static_cast<long long>(column) - static_cast<long long>(pad_)) +
               " of row " + std::to_string(static_cast<long long>(row) - static_cast<long long>(pad_));
      }
    }
    return {};
  }

  // Everything, guards included.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  size_t Offset(size_t x, size_t y) const { return (y + pad_) * pitch_ + pad_ + x; }
  static uint8_t Guard(size_t i) { return static_cast<uint8_t>(0xA5 ^ (i * 7)); }

  size_t rowBytes_;
  size_t rows_;
  size_t pad_;
  size_t pitch_;
  std::vector<uint8_t> bytes_;
};

// Empty when the two outputs are equal; else where they first differ.
inline std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return "byte " + std::to_string(i) + ": " + std::to_string(got[i]) + " instead of " + std::to_string(want[i]);
    }
  }
  return {};
}

// Calls check(candidate, scalar) with the table filled up to each vector level of this machine
// in turn (nothing on machines with scalar code only).
template <class Routines, class Check>
void ForEachVectorLevel(const base::VectorTable<Routines>& table, Check check) {
  for (base::VectorLevel level : base::VectorLevels()) {
    if (level == base::VectorLevel::Scalar) continue;
    SCOPED_TRACE(base::VectorLevelName(level));
    const Routines candidate = table.AtLevel(level);
    check(candidate, table.Scalar());
  }
}

}  // namespace quarn_test
