#pragma once
// Least-significant-bit-first reader over one bounded stream. The 64-bit buffer is refilled
// eight bytes at a time; past the end it is fed zero bytes, which are counted so that a caller
// can tell, after decoding, whether it consumed bits the stream does not have.

#include <cstdint>
#include <cstring>
#include <span>

namespace quarn {

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data)
      : next_(data.data()), end_(data.data() + data.size()) {}

  // Afterwards at least 56 bits are buffered.
  void Refill() {
    if (end_ - next_ >= 8) {
      uint64_t word;
      std::memcpy(&word, next_, 8);
      buffer_ |= word << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      uint64_t byte = 0;
      if (next_ < end_) {
        byte = *next_++;
      } else {
        padBits_ += 8;
      }
      buffer_ |= byte << count_;
      count_ += 8;
    }
  }

  void Ensure(unsigned bits) {
    if (count_ < bits) Refill();
  }
  // Caller guarantees n <= buffered bits (after Ensure).
  uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1)); }
  void Consume(unsigned n) {
    buffer_ >>= n;
    count_ -= n;
  }
  uint32_t Read(unsigned n) {  // n <= 32
    Ensure(n);
    uint32_t v = Peek(n);
    Consume(n);
    return v;
  }
  uint32_t ReadBit() {
    if (count_ == 0) Refill();
    uint32_t v = static_cast<uint32_t>(buffer_ & 1);
    Consume(1);
    return v;
  }

  // True once more bits were consumed than the stream holds.
  bool Overrun() const { return count_ < padBits_; }

  // Bytes of the stream consumed so far (whole bytes, rounded up), never beyond its end.
  size_t BytesConsumed(const uint8_t* begin) const {
    uint64_t realBuffered = count_ >= padBits_ ? count_ - padBits_ : 0;
    return static_cast<size_t>(next_ - begin) - static_cast<size_t>(realBuffered / 8);
  }

 private:
  uint64_t buffer_ = 0;
  uint64_t padBits_ = 0;
  unsigned count_ = 0;
  const uint8_t* next_;
  const uint8_t* end_;
};

}  // namespace quarn
