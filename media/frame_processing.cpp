#include "media/frame_processing.h"

#include "media/gfile_stage.h"

namespace media {

struct FrameProcessor::Plans {};

ProcessingSettings SettingsFor(const GFileInput& input, uint32_t ditherMode, const FrameFilters& filters) {
  ProcessingSettings s;
  s.scaledWidth = input.scaledWidth;
  s.scaledHeight = input.scaledHeight;
  s.kernel = input.resampling == 2   ? ResamplingKernel::Box
             : input.resampling == 1 ? ResamplingKernel::Triangle
                                     : ResamplingKernel::Cubic;
  s.deinterlace = input.flags & (GFILE_FIELD_1 | GFILE_FIELD_2 | GFILE_BLEND_FIELDS);
  s.keepAlpha = input.keepAlpha != 0;
  s.ditherMode = ditherMode;
  s.output8Bit = input.trueColourOutput == 0;
  s.sourceBits = input.sourceBits;
  s.framesInRange = input.framesInRange;
  s.median = filters.median;
  s.soften = filters.soften;
  s.levels = filters.levels;
  s.brightness = filters.brightness;
  s.gamma = filters.gamma;
  s.threshold = filters.threshold;
  return s;
}

void WorkFrame::Resize(int w, int h) {
  width = w;
  height = h;
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}

FrameProcessor::FrameProcessor() = default;
FrameProcessor::~FrameProcessor() = default;

const WorkFrame* FrameProcessor::Run(const Picture&, const ProcessingSettings&) {
  // The steps arrive one by one; until then every frame goes on untouched.
  return nullptr;
}

}  // namespace media
