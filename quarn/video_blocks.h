#pragma once
// The block decoder's inner parts, shared by the scalar routines (video.cpp) and the vector ones
// (video_<level>.cpp): row building, pixel writers and the block loop, which is instantiated
// once per kind of target and set of block routines so that the routines inline into it.

#include <algorithm>
#include <array>
#include <cstring>

#include "vocabulary/vector_code.h"
#include "quarn/video.h"

namespace quarn::video_detail {

// Byte x of entry n is 0xFF when bit x of n is set: one row of a two-colour block.
constexpr auto kNibbleMasks = [] {
  std::array<uint32_t, 16> masks{};
  for (uint32_t n = 0; n < 16; ++n) {
    for (uint32_t x = 0; x < 4; ++x) {
      if (n >> x & 1) masks[n] |= 0xFFu << (8 * x);
    }
  }
  return masks;
}();

// Four indices of a pixel row, pixel 0 in the low byte.
inline uint32_t TwoColourRow(uint32_t nibble, uint32_t background, uint32_t difference) {
  return background ^ (difference & kNibbleMasks[nibble]);
}

inline uint32_t PairRow(uint32_t left, uint32_t right) { return (left & 0xFFFF) | right << 16; }

// Each byte of v covers two pixels.
inline uint32_t DoubledRow(uint32_t v) { return (v & 0xFF) * 0x0101u | (v >> 8 & 0xFF) * 0x01010000u; }

struct Out8 {
  static constexpr unsigned kBytes = 1;
  void Put(uint8_t* p, uint32_t four) const { std::memcpy(p, &four, 4); }
  void Fill(uint8_t* p, uint8_t colour, uint32_t pixels) const { std::memset(p, colour, pixels); }
};

struct Out16 {
  static constexpr unsigned kBytes = 2;
  const uint16_t* colours;
  void Put(uint8_t* p, uint32_t four) const {
    const uint16_t px[4] = {colours[four & 0xFF], colours[four >> 8 & 0xFF],
                            colours[four >> 16 & 0xFF], colours[four >> 24]};
    std::memcpy(p, px, 8);
  }
  void Fill(uint8_t* p, uint8_t colour, uint32_t pixels) const {
    // Runs are whole blocks: four pixels at a time.
    const uint64_t four = colours[colour] * 0x0001000100010001ull;
    for (uint32_t i = 0; i < pixels; i += 4) std::memcpy(p + 2 * i, &four, 8);
  }
};

template <class Out, bool Doubled>
inline void PutBlock(const Out& out, uint8_t* p, ptrdiff_t step, const uint32_t rows[4]) {
  for (int y = 0; y < 4; ++y) {
    if constexpr (Doubled) {
      out.Put(p + 2 * y * step, rows[y]);
      out.Put(p + (2 * y + 1) * step, rows[y]);
    } else {
      out.Put(p + y * step, rows[y]);
    }
  }
}

template <class Out, bool Doubled>
inline void TwoColourScalar(const Out& out, uint8_t* p, ptrdiff_t step, uint32_t c, uint32_t pattern) {
  const uint32_t background = (c & 0xFF) * 0x01010101u;
  const uint32_t difference = background ^ ((c >> 8) * 0x01010101u);
  const uint32_t rows[4] = {TwoColourRow(pattern & 0xF, background, difference),
                            TwoColourRow(pattern >> 4 & 0xF, background, difference),
                            TwoColourRow(pattern >> 8 & 0xF, background, difference),
                            TwoColourRow(pattern >> 12 & 0xF, background, difference)};
  PutBlock<Out, Doubled>(out, p, step, rows);
}

template <class Out, bool Doubled>
struct ScalarOps {
  static void TwoColour(const Out& out, uint8_t* p, ptrdiff_t step, uint32_t c, uint32_t pattern) {
    TwoColourScalar<Out, Doubled>(out, p, step, c, pattern);
  }
  static void Fill(const Out& out, uint8_t* p, uint8_t colour, uint32_t pixels) {
    out.Fill(p, colour, pixels);
  }
};

// The block loop. `Ops` writes two-colour blocks and solid runs (Ops::TwoColour, Ops::Fill).
template <class Out, class Ops, bool Doubled, bool V4>
VideoResult DecodeBlocks(BitReader& bits, TreeSet& trees, VideoTarget& target, const Out& out) {
  constexpr ptrdiff_t kPixelBytes = Out::kBytes;
  constexpr ptrdiff_t kRowsPerBlock = Doubled ? 8 : 4;
  const ptrdiff_t step = target.picture.Pitch();
  const ptrdiff_t blockRowStep = kRowsPerBlock * step;
  const uint32_t perRow = target.blocksPerRow;
  const uint32_t total = target.BlockCount();
  uint8_t* const origin = target.picture.Row(0);
  uint8_t* const map = target.changeMap.data();
  const uint32_t groups = target.GroupCount();

  // Offsets instead of pointers, so nothing points outside the buffer between writes.
  ptrdiff_t rowOffset = 0;
  uint32_t x = 0;
  uint32_t block = 0;
  uint32_t firstUnwritten = 0;
  VideoResult result = VideoResult::Complete;

  auto markChanged = [&](uint32_t end) {
    const uint32_t last = (end + 15) / 16;
    if (last > firstUnwritten) {
      std::memset(map + firstUnwritten, 1, last - firstUnwritten);
      firstUnwritten = last;
    }
  };
  auto markSkipped = [&](uint32_t end) {
    const uint32_t last = end / 16;
    if (last > firstUnwritten) {
      std::memset(map + firstUnwritten, 0, last - firstUnwritten);
      firstUnwritten = last;
    }
  };
  auto nextBlock = [&] {
    if (++x == perRow) {
      x = 0;
      rowOffset += blockRowStep;
    }
  };
  auto blockAt = [&] { return origin + rowOffset + static_cast<ptrdiff_t>(x) * 4 * kPixelBytes; };

  while (block < total) {
    const uint32_t t = trees.type.Decode(bits);
    if (bits.Overrun()) {
      result = VideoResult::Overrun;
      break;
    }
    const uint32_t run = std::min<uint32_t>(kRunLengths[t >> 2 & 63], total - block);
    switch (t & 3) {
      case 2: {  // skip
        x += run;
        rowOffset += static_cast<ptrdiff_t>(x / perRow) * blockRowStep;
        x %= perRow;
        block += run;
        markSkipped(block);
        continue;
      }
      case 3: {  // solid
        const uint8_t colour = static_cast<uint8_t>(t >> 8);
        uint32_t left = run;
        while (left) {
          const uint32_t segment = std::min(left, perRow - x);
          uint8_t* p = blockAt();
          for (ptrdiff_t y = 0; y < kRowsPerBlock; ++y) Ops::Fill(out, p + y * step, colour, segment * 4);
          left -= segment;
          x += segment;
          if (x == perRow) {
            x = 0;
            rowOffset += blockRowStep;
          }
        }
        block += run;
        break;
      }
      case 0: {  // two-colour
        for (uint32_t i = 0; i < run; ++i) {
          const uint32_t c = trees.colourPair.Decode(bits);
          const uint32_t pattern = trees.pattern.Decode(bits);
          if (bits.Overrun()) {
            result = VideoResult::Overrun;
            break;
          }
          Ops::TwoColour(out, blockAt(), step, c, pattern);
          nextBlock();
          ++block;
        }
        break;
      }
      default: {  // full
        for (uint32_t i = 0; i < run; ++i) {
          uint32_t rows[4];
          bool plain = true;
          if constexpr (V4) {
            if (bits.ReadBit()) {
              const uint32_t a = trees.full.Decode(bits);
              const uint32_t b = trees.full.Decode(bits);
              rows[0] = rows[1] = DoubledRow(a);
              rows[2] = rows[3] = DoubledRow(b);
              plain = false;
            } else if (bits.ReadBit()) {
              const uint32_t a = trees.full.Decode(bits);
              const uint32_t b = trees.full.Decode(bits);
              rows[0] = rows[1] = PairRow(b, a);
              const uint32_t c = trees.full.Decode(bits);
              const uint32_t d = trees.full.Decode(bits);
              rows[2] = rows[3] = PairRow(d, c);
              plain = false;
            }
          }
          if (plain) {
            for (int y = 0; y < 4; ++y) {
              const uint32_t a = trees.full.Decode(bits);
              const uint32_t b = trees.full.Decode(bits);
              rows[y] = PairRow(b, a);
            }
          }
          if (bits.Overrun()) {
            result = VideoResult::Overrun;
            break;
          }
          PutBlock<Out, Doubled>(out, blockAt(), step, rows);
          nextBlock();
          ++block;
        }
        break;
      }
    }
    markChanged(block);
    if (result != VideoResult::Complete) break;
  }
  if (firstUnwritten < groups) std::memset(map + firstUnwritten, 0, groups - firstUnwritten);
  return result;
}

// The frame decoder of a kind of target built from block routines `Ops`.
template <class Out, class Ops, bool Doubled, bool V4>
VideoResult DecodeFrame(BitReader& bits, TreeSet& trees, VideoTarget& target) {
  if constexpr (Out::kBytes == 1) {
    return DecodeBlocks<Out, Ops, Doubled, V4>(bits, trees, target, Out{});
  } else {
    return DecodeBlocks<Out, Ops, Doubled, V4>(bits, trees, target, Out{target.colours});
  }
}

// Stores the four frame decoders (V2 and V4, single and doubled rows) of 8-bit or 16-bit
// targets built from `Ops<Doubled>`.
template <class Out, template <bool> class Ops>
void SetFrameDecoders(VideoRoutines& routines) {
  auto& entries = routines.decode[Out::kBytes == 2 ? 1 : 0];
  entries[0][0] = DecodeFrame<Out, Ops<false>, false, false>;
  entries[0][1] = DecodeFrame<Out, Ops<false>, false, true>;
  entries[1][0] = DecodeFrame<Out, Ops<true>, true, false>;
  entries[1][1] = DecodeFrame<Out, Ops<true>, true, true>;
}

// The vector levels' entries (each file exists for its own level).
void FillVideoSse2(VideoRoutines& routines);

}  // namespace quarn::video_detail
