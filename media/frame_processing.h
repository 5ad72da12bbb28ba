#pragma once
// The processing chain of the generic frame input: the fetched source frame is scaled to the
// scaled size (optionally softened), deinterlaced, run through the colour filters of GFileGet
// and the selective dither, in that order. Every step that runs writes 32-bit pixels (bytes
// blue, green, red, alpha) into one of two work frames of the scaled size that the steps use
// in turn; a step whose parameter is neutral is skipped, and when no step runs the source frame
// goes to the output conversion untouched (an 8-bit frame keeps its indices).
//
// One FrameProcessor belongs to one input record: its work frames and resampling plans are
// kept between frames, and two records convert on two threads without sharing anything.

#include <moxutil.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/frame_reader.h"
#include "media/resampler.h"
#include "media/work_frame.h"

namespace media {

struct FrameFilters;

// What the chain does to each frame: the record's settings from GFileOpen and the filter
// arguments of GFileGet.
struct ProcessingSettings {
  int32_t scaledWidth = 0;
  int32_t scaledHeight = 0;
  ResamplingKernel kernel = ResamplingKernel::Cubic;
  uint32_t deinterlace = 0;  // GFILE_FIELD_1, GFILE_FIELD_2 and GFILE_BLEND_FIELDS of the flags
  bool keepAlpha = false;
  uint32_t ditherMode = 0;  // 0 automatic, 1 always, other values never
  bool output8Bit = false;
  uint32_t sourceBits = 8;  // the record's source bits per pixel (32 when the frame is scaled)
  uint32_t framesInRange = 1;
  // GFileGet's filters.
  int32_t median = 0;
  uint32_t soften = 0;  // low 16 bits horizontal, high 16 bits vertical, in 1/256 percent
  uint32_t levels = 0;  // at most 128
  int32_t brightness = 100;
  float gamma = 1.0f;
  uint32_t threshold = 0;

  bool operator==(const ProcessingSettings&) const = default;
};

// Whether the chain gives the same frame of the same source under both settings: they differ
// at most in the length of the range where that does not change the automatic dither's choice.
bool ProducesSameFrame(const ProcessingSettings& a, const ProcessingSettings& b);

// The settings of `input` (whose dither mode lives in its private state) with the filters of
// one GFileGet call.
ProcessingSettings SettingsFor(const GFileInput& input, uint32_t ditherMode, const FrameFilters& filters);

class FrameProcessor {
 public:
  FrameProcessor();
  ~FrameProcessor();
  FrameProcessor(const FrameProcessor&) = delete;
  FrameProcessor& operator=(const FrameProcessor&) = delete;

  // Runs the chain on `source`. Null when no step ran: the output conversion then takes the
  // source frame as it is. Otherwise the processed frame, scaledWidth x scaledHeight, valid
  // until the next call; its alpha is the source's (scaled and deinterlaced with the colour)
  // when keepAlpha is set and the dither did not run, else 0.
  const WorkFrame* Run(const Picture& source, const ProcessingSettings& settings);

 private:
  struct Plans;
  // The source frame as 32-bit rows (an 8-bit frame through its palette).
  PixelRows SourceRows(const Picture& source);

  std::array<WorkFrame, 2> work_;
  std::unique_ptr<Plans> plans_;
};

}  // namespace media
