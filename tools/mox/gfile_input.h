#pragma once
// Inputs of any kind for the mox commands, opened through the generic frame input with the
// name taken as typed; the input's messages go to standard error.

#include <string>

#include "media/gfile.h"

namespace mox {

// The picture filters of GFileGet.
struct FrameFilters {
  int32_t median = 0;
  uint32_t soften = 0;
  uint32_t levels = 0;
  int32_t brightness = 100;
  float gamma = 1.0f;
  uint32_t threshold = 0;
};

// The frame-input switches of `switchLine` (GFileCommandLine's) over the request's defaults, the
// colour mode among them (0 when none is given); false, after saying so, when text is left over.
bool ReadFrameSwitches(const char* command, const std::string& switchLine, media::GFileRequest& request,
                       FrameFilters& filters);

// The next frame of the input with the filters.
bool GetFrame(GFileInput* input, const FrameFilters& filters);

// The input opened with `request` (its name and mode are set here); null after saying why on
// standard error.
media::GFilePtr OpenAnyInput(const char* command, const std::string& name, media::GFileRequest request);

}  // namespace mox
