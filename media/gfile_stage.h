#pragma once
// The frame stage of the generic frame input: the fetched source frame becomes the delivered
// frame in the record's output buffer. This is where scaling, deinterlacing, the colour
// filters of GFileGet and the colour reduction for 8-bit output plug in; until they exist the
// frame is placed at its own size into the window (its copied area after the left and top
// margins, the rest zero), 8-bit frames with their own palette, and true colour only into
// 32-bit output.

#include <moxutil.h>

#include <string>

#include "media/frame_reader.h"

namespace media {

// GFileGet's filter arguments, the levels already limited to 128.
struct FrameFilters {
  int32_t median = 0;
  uint32_t soften = 0;
  uint32_t levels = 0;
  int32_t brightness = 100;
  float gamma = 1.0f;
  uint32_t threshold = 0;
};

// False with `error` when the frame cannot be delivered in the output mode asked for.
bool DeliverFrame(GFileInput& input, const Picture& frame, const FrameFilters& filters, std::string& error);

}  // namespace media
