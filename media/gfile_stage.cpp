#include "media/gfile_stage.h"

#include <algorithm>
#include <cstring>

namespace media {

bool DeliverFrame(GFileInput& input, const Picture& frame, const FrameFilters&, std::string& error) {
  if (frame.trueColour && !input.trueColourOutput) {
    error = "This input has true-colour frames; 8-bit output needs colour reduction, which is not available yet.";
    return false;
  }
  if (!frame.trueColour) {
    std::memcpy(input.sourcePalette, frame.palette.Bytes().data(), sizeof input.sourcePalette);
    if (!input.trueColourOutput) std::memcpy(input.outputPalette, input.sourcePalette, sizeof input.outputPalette);
  }
  const size_t pixelBytes = input.trueColourOutput ? 4 : 1;
  std::memset(input.output, 0, size_t{input.outputPitch} * static_cast<uint32_t>(input.windowHeight));
  const int destX = input.marginLeft < 0 ? -input.marginLeft : 0;
  const int destY = input.marginTop < 0 ? -input.marginTop : 0;
  const int columns = std::min({input.copyWidth, frame.Width() - input.cropSourceX, input.windowWidth - destX});
  if (columns <= 0) return true;
  for (int r = 0; r < input.copyHeight; ++r) {
    const int sy = input.cropSourceY + r;
    const int dy = destY + r;
    if (sy >= frame.Height() || dy >= input.windowHeight) break;
    uint8_t* out = input.output + size_t{input.outputPitch} * static_cast<uint32_t>(dy) + pixelBytes * static_cast<uint32_t>(destX);
    if (frame.trueColour) {
      const uint8_t* in = frame.colour.data() + (static_cast<size_t>(sy) * static_cast<size_t>(frame.colourWidth) +
                                                 static_cast<size_t>(input.cropSourceX)) * 4;
      std::memcpy(out, in, static_cast<size_t>(columns) * 4);
      if (!input.keepAlpha) {
        for (int c = 0; c < columns; ++c) out[4 * c + 3] = 0;
      }
      continue;
    }
    const uint8_t* in = frame.pixels.Row(sy) + input.cropSourceX;
    if (!input.trueColourOutput) {
      std::memcpy(out, in, static_cast<size_t>(columns));
      continue;
    }
    for (int c = 0; c < columns; ++c) {
      const base::Rgb rgb = frame.palette[in[c]];
      out[4 * c] = rgb.blue;
      out[4 * c + 1] = rgb.green;
      out[4 * c + 2] = rgb.red;
      out[4 * c + 3] = 0;
    }
  }
  return true;
}

}  // namespace media
