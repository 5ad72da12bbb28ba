#pragma once
// The common kind of true-colour PNG, decoded without libpng's general row machinery: 8-bit
// RGB or RGBA, not interlaced, no transparency chunk, the pixels in one regular zlib stream.
// Sequences of such frames are what conversions read most, and libpng's generic filter and
// transformation steps cost about half of each frame's decoding there.

#include <cstdint>
#include <span>
#include <vector>

namespace media {

// `bytes` (a whole PNG file whose header has been checked) as rows of blue, green, red and
// alpha bytes (alpha 255 for RGB) in `pixels`. False, with `pixels` unspecified, for any other
// kind of file and for anything irregular about it (a bad chunk checksum, a short or damaged
// stream, an unknown critical chunk): libpng then decodes the file and says what is wrong.
bool DecodePngDirect(std::span<const uint8_t> bytes, std::vector<uint8_t>& pixels);
// Whether DecodePngDirect decodes `bytes`, found without undoing the rows' filters (about half
// the work): for learning a picture's facts and that it opens.
bool CheckPngDirect(std::span<const uint8_t> bytes);

}  // namespace media
