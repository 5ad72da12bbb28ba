#pragma once
// Small input files of every kind the frame input reads, built in memory for the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace media_test {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

// An uncompressed 8-bit bottom-up BMP whose pixel (x, y) is x + 10 * y + first, with entry i
// coloured (i, 2i, 3i).
Bytes Bmp(int32_t width, int32_t height, uint8_t first = 0);

// A raw frame file: a palette record (entry bytes 0, 1, 2, ...), then `frames` frames of
// width x height pixels all equal to k + 1 for frame k; `rate` is the header's rate field.
Bytes Raw(uint32_t frames, uint32_t width = 4, uint32_t height = 2, int32_t rate = -40);

// A GIF of `images` 1 x 1 images.
Bytes Gif(int images);

// An 8-bit mono PCM wave file of `samples` samples at `rate`.
Bytes Wave(uint32_t samples, uint32_t rate);

// A Quarn file of `frames` 8 x 8 frames, frame k all index k + 1, at 40 ms per frame.
Bytes Quarn(uint32_t frames);

// A program whose string table 2 points (":4096") at `animation`, appended at byte 4096.
Bytes ProgramWith(const Bytes& animation);

void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace media_test
