// The FLIC writer's encoders: palettes, byte runs, and the two delta kinds. Each stops as soon
// as its data passes the caller's limit, since the writer then chooses another encoding.
#include <algorithm>
#include <cstring>

#include "media/flic_format.h"

namespace media::flic {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put16At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutBytes(std::vector<uint8_t>& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }

// Length of the run of bytes equal to p[0], at most `most`.
uint32_t RunLength(const uint8_t* p, uint32_t most) {
  uint32_t n = 1;
  while (n < most && p[n] == p[0]) ++n;
  return n;
}

}  // namespace

void EncodeFullPalette(std::span<const uint8_t, 768> palette, std::vector<uint8_t>& out) {
  // One packet that skips nothing and whose count byte 0 stands for 256 entries, followed by all
  // 768 bytes.
  Put16(out, 1);
  out.push_back(0);  // skip
  out.push_back(0);  // 256 entries
  PutBytes(out, palette.data(), palette.size());
}

bool EncodePaletteChanges(std::span<const uint8_t, 768> previous, std::span<const uint8_t, 768> palette,
                          std::vector<uint8_t>& out) {
  const auto changed = [&](uint32_t e) { return std::memcmp(&previous[3 * e], &palette[3 * e], 3) != 0; };
  const size_t countAt = out.size();
  // The packet count is unknown until the loop ends; this placeholder is patched afterwards.
  Put16(out, 0);
  uint32_t packets = 0;
  uint32_t entry = 0;
  uint32_t next = 0;  // the entry after the last packet
  while (entry < 256) {
    if (!changed(entry)) {
      ++entry;
      continue;
    }
    uint32_t end = entry;
    while (end < 256 && changed(end)) ++end;
    // Each packet's skip counts from the end of the previous packet, so unchanged entries between
    // runs cost no bytes.
    out.push_back(static_cast<uint8_t>(entry - next));
    out.push_back(static_cast<uint8_t>(end - entry));  // 256 is written as 0
    PutBytes(out, &palette[3 * entry], 3 * size_t{end - entry});
    ++packets;
    next = entry = end;
  }
  Put16At(out, countAt, packets);
  // With no changed entry, out still holds a body with count 0; false tells the caller so.
  return packets > 0;
}

bool EncodeByteRun(const uint8_t* frame, uint32_t width, uint32_t height, size_t limit, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = frame + static_cast<size_t>(y) * width;
    // The per-row packet count byte is written as 0; the decoder ignores it and ends rows by their
    // width.
    out.push_back(0);
    uint32_t x = 0;
    while (x < width) {
      // Runs are capped at 127 because a positive signed count byte marks a run.
      const uint32_t run = RunLength(row + x, std::min(127u, width - x));
      if (run >= 2) {
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(row[x]);
        x += run;
        continue;
      }
      // Literal bytes up to where two equal bytes start.
      uint32_t n = 1;
      while (n < 127 && x + n < width && !(x + n + 1 < width && row[x + n] == row[x + n + 1])) ++n;
      // Negative counts mark literals; for the row A B C C the literal stops at 2, before the
      // equal pair, which then becomes a run.
      out.push_back(static_cast<uint8_t>(-static_cast<int>(n)));
      PutBytes(out, row + x, n);
      x += n;
    }
    // The limit is checked after each whole row, so on false out already holds that row's bytes.
    if (out.size() - start > limit) return false;
  }
  return true;
}

bool EncodeLineDelta(const uint8_t* previous, const uint8_t* frame, uint32_t width, uint32_t height, size_t limit,
                     std::vector<uint8_t>& out) {
  const auto rowAt = [&](const uint8_t* f, uint32_t y) { return f + static_cast<size_t>(y) * width; };
  const auto rowChanged = [&](uint32_t y) { return std::memcmp(rowAt(previous, y), rowAt(frame, y), width) != 0; };
  uint32_t top = 0;
  while (top < height && !rowChanged(top)) ++top;
  uint32_t bottom = height;
  while (bottom > top && !rowChanged(bottom - 1)) --bottom;
  // Both values go into 16-bit fields. With no changed row, top equals height and zero rows are
  // written.
  if (top > 0xFFFF || bottom - top > 0xFFFF) return false;
  const size_t start = out.size();
  Put16(out, top);
  Put16(out, bottom - top);
  for (uint32_t y = top; y < bottom; ++y) {
    const uint8_t* old = rowAt(previous, y);
    const uint8_t* row = rowAt(frame, y);
    // Unchanged bytes at a row's end get no packets; an unchanged row between top and bottom gets
    // a count of 0.
    uint32_t last = width;  // one past the last changed byte
    while (last > 0 && old[last - 1] == row[last - 1]) --last;
    const size_t countAt = out.size();
    out.push_back(0);
    uint32_t packets = 0;
    uint32_t x = 0;
    // A literal stops where four unchanged bytes or four equal bytes start, which a skip or a run
    // encodes more cheaply.
    const auto same4 = [&](uint32_t i) { return i + 4 <= width && std::memcmp(old + i, row + i, 4) == 0; };
    const auto run4 = [&](uint32_t i) { return i + 4 <= last && RunLength(row + i, 4) == 4; };
    while (x < last) {
      uint32_t skip = 0;
      while (skip < 255 && x + skip < last && old[x + skip] == row[x + skip]) ++skip;
      x += skip;
      out.push_back(static_cast<uint8_t>(skip));
      ++packets;
      // For 300 unchanged bytes: skip 255, an empty literal, then skip 45 before the changed
      // bytes.
      if (x < last && old[x] == row[x]) {  // a skip longer than one packet can hold
        out.push_back(0);
        continue;
      }
      const uint32_t run = RunLength(row + x, std::min(127u, last - x));
      // Runs shorter than 4 go into the literal instead.
      if (run >= 4) {
        out.push_back(static_cast<uint8_t>(-static_cast<int>(run)));
        out.push_back(row[x]);
        x += run;
      } else {
        uint32_t n = 1;
        while (n < 127 && x + n < last && !same4(x + n) && !run4(x + n)) ++n;
        out.push_back(static_cast<uint8_t>(n));
        PutBytes(out, row + x, n);
        x += n;
      }
    }
    // The row's packet count must fit its one byte.
    if (packets > 255) return false;
    out[countAt] = static_cast<uint8_t>(packets);
    if (out.size() - start > limit) return false;
  }
  return true;
}

bool EncodeWordDelta(const uint8_t* previous, const uint8_t* frame, uint32_t width, uint32_t height, size_t limit,
                     std::vector<uint8_t>& out) {
  const uint32_t pairs = width / 2;
  const auto pairAt = [&](const uint8_t* f, uint32_t y, uint32_t i) { return f + static_cast<size_t>(y) * width + 2 * i; };
  const auto samePair = [&](uint32_t y, uint32_t i) { return std::memcmp(pairAt(previous, y, i), pairAt(frame, y, i), 2) == 0; };
  const auto equalPairs = [&](uint32_t y, uint32_t i, uint32_t j) { return std::memcmp(pairAt(frame, y, i), pairAt(frame, y, j), 2) == 0; };
  const size_t start = out.size();
  // Row count placeholder, patched at the end with the number of rows that carry packets.
  Put16(out, 0);
  uint32_t rows = 0;
  uint32_t skipped = 0;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t last = pairs;  // one past the last changed pair
    while (last > 0 && samePair(y, last - 1)) --last;
    // Rows with no changed pair are only counted; they become skip words before the next changed
    // row, and trailing ones are never written.
    if (last == 0) {
      ++skipped;
      continue;
    }
    for (; skipped > 0;) {
      const uint32_t n = std::min(skipped, 0x4000u);
      // A skip word has its top two bits set: 3 rows give 0xFFFD, which the decoder turns back
      // into y += 3. Capping at 0x4000 keeps those bits set.
      Put16(out, 0x10000u - n);
      skipped -= n;
    }
    const size_t countAt = out.size();
    Put16(out, 0);
    uint32_t packets = 0;
    uint32_t i = 0;
    while (i < last) {
      uint32_t skip = 0;
      while (skip < 127 && i + skip < last && samePair(y, i + skip)) ++skip;
      i += skip;
      // Skips are written in bytes; 127 pairs give 254, which fits the byte.
      out.push_back(static_cast<uint8_t>(2 * skip));
      ++packets;
      // As in EncodeLineDelta, a skip that is still unfinished gets an empty literal and skipping
      // resumes.
      if (i < last && samePair(y, i)) {  // a skip longer than one packet can hold
        out.push_back(0);
        continue;
      }
      uint32_t run = 1;
      while (run < 127 && i + run < last && equalPairs(y, i, i + run)) ++run;
      // Two or more equal pairs become a negative count followed by the one pair.
      if (run >= 2) {
        out.push_back(static_cast<uint8_t>(-static_cast<int>(run)));
        PutBytes(out, pairAt(frame, y, i), 2);
        i += run;
      } else {
        uint32_t n = 1;
        // The literal stops before two unchanged pairs or two equal pairs.
        while (n < 127 && i + n < last &&
               !(i + n + 1 < pairs && samePair(y, i + n) && samePair(y, i + n + 1)) &&
               !(i + n + 1 < last && equalPairs(y, i + n, i + n + 1))) {
          ++n;
        }
        out.push_back(static_cast<uint8_t>(n));
        PutBytes(out, pairAt(frame, y, i), 2 * size_t{n});
        i += n;
      }
    }
    // A packet count of 0x4000 or more would set the top bits that mark skip and last-byte words.
    if (packets >= 0x4000) return false;
    Put16At(out, countAt, packets);
    ++rows;
    if (out.size() - start > limit) return false;
  }
  Put16At(out, start, rows);
  return true;
}

}  // namespace media::flic
