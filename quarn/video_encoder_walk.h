/*
 * Replays a frame's symbol words with the decoder's block accounting, reporting each word to the
 * visitor by its role (type, pair, pattern, sub-type or full value). Each type word opens a run
 * clamped to the blocks left; skip and solid runs carry no further words, two-colour blocks carry
 * two, and full blocks carry 8 values, or in version 4 a sub-type word and 2, 4 or 8 values. The
 * walk fails when words run out or are left over.
 */
#pragma once
// Template part of video_encoder.h.

#include <algorithm>

#include "quarn/video.h"

namespace quarn {

template <class Visitor>
bool WalkSymbols(std::span<const uint16_t> words, uint32_t blockCount, Version version, Visitor& visitor) {
  size_t next = 0;
  auto take = [&](uint16_t& out) {
    if (next >= words.size()) return false;
    out = words[next++];
    return true;
  };
  uint32_t block = 0;
  while (block < blockCount) {
    uint16_t t;
    if (!take(t)) return false;
    visitor.Type(t);
    // Clamped to the remaining blocks as the decoder does, so an oversized final entry is
    // accepted.
    const uint32_t run = std::min<uint32_t>(kRunLengths[(t >> 2) & 63], blockCount - block);
    const auto type = static_cast<BlockType>(t & 3);
    for (uint32_t i = 0; i < run && (type == BlockType::TwoColour || type == BlockType::Full); ++i) {
      uint16_t v;
      if (type == BlockType::TwoColour) {
        if (!take(v)) return false;
        visitor.Pair(v);
        if (!take(v)) return false;
        visitor.Pattern(v);
        continue;
      }
      int values = 8;
      if (version == Version::V4) {
        uint16_t subtype;
        if (!take(subtype)) return false;
        visitor.Subtype(subtype);
        // Any sub-type other than double or half is walked as plain, with 8 values.
        values = subtype == static_cast<uint16_t>(FullSubtype::Double) ? 2
                 : subtype == static_cast<uint16_t>(FullSubtype::Half) ? 4
                                                                       : 8;
      }
      for (int k = 0; k < values; ++k) {
        if (!take(v)) return false;
        visitor.Full(v);
      }
    }
    block += run;
  }
  // Words left after the last block make the frame invalid.
  return next == words.size();
}

}  // namespace quarn
