#include "media/frame_processing.h"

#include <algorithm>
#include <cstring>

#include "media/colour_filters.h"
#include "media/gfile_stage.h"
#include "media/selective_dither.h"

namespace media {

namespace {

// Softening amounts are in 1/256 percent.
constexpr uint32_t kWhole = 25600;
// Blending the fields alone softens vertically by at least half.
constexpr uint32_t kBlendSoftening = 12800;
// The automatic dither runs for colour ranges of at least this many frames.
constexpr uint32_t kDitheredRange = 10;

// The size one direction is first scaled to when softening: the scaled size when the direction
// changes size by at least the amount already (or none is asked), else (100 - amount / 256)
// percent of it.
int SoftenedSide(int source, int scaled, uint32_t amount) {
  if (amount == 0) return scaled;
  const uint64_t change = static_cast<uint64_t>(std::abs(int64_t{scaled} - source)) * kWhole / static_cast<uint64_t>(source);
  if (change >= amount) return scaled;
  const uint64_t side = static_cast<uint64_t>(scaled) * (kWhole - std::min(amount, kWhole)) / kWhole;
  return static_cast<int>(std::max<uint64_t>(side, 1));
}

}  // namespace

// The resampling plans and the memory the steps reuse. A plan is rebuilt only when its sizes
// or kernel change: the softening stage and the final stage keep a plan per axis each.
struct FrameProcessor::Plans {
  AxisPlan softenAcross, softenDown, across, down;
  ResampleScratch scratch;
  std::vector<uint8_t> converted;  // an 8-bit source frame in 32-bit pixels
  std::vector<uint8_t> softened;   // the first scaling of softening

  static const AxisPlan& Keep(AxisPlan& plan, int source, int dest, ResamplingKernel kernel) {
    if (plan.sourceSize != source || plan.destSize != dest || plan.kernel != kernel || plan.first.empty()) {
      plan = PlanAxis(source, dest, kernel);
    }
    return plan;
  }
};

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

bool ProducesSameFrame(const ProcessingSettings& a, const ProcessingSettings& b) {
  if ((a.framesInRange >= kDitheredRange) != (b.framesInRange >= kDitheredRange)) return false;
  ProcessingSettings sameRange = b;
  sameRange.framesInRange = a.framesInRange;
  return a == sameRange;
}

FrameProcessor::FrameProcessor() : plans_(std::make_unique<Plans>()) {}
FrameProcessor::~FrameProcessor() = default;

PixelRows FrameProcessor::SourceRows(const Picture& source) {
  if (source.trueColour) {
    return {source.colour.data(), source.colourWidth, source.colourHeight, static_cast<size_t>(source.colourWidth) * 4};
  }
  const int w = source.pixels.Width();
  const int h = source.pixels.Height();
  uint32_t colours[256];
  for (size_t i = 0; i < 256; ++i) {
    const base::Rgb rgb = source.palette[i];
    const uint8_t bytes[4] = {rgb.blue, rgb.green, rgb.red, 0};
    std::memcpy(&colours[i], bytes, 4);
  }
  plans_->converted.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  uint8_t* out = plans_->converted.data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = source.pixels.Row(y);
    for (int x = 0; x < w; ++x, out += 4) std::memcpy(out, &colours[in[x]], 4);
  }
  return {plans_->converted.data(), w, h, static_cast<size_t>(w) * 4};
}

const WorkFrame* FrameProcessor::Run(const Picture& source, const ProcessingSettings& settings) {
  const int sourceWidth = source.Width();
  const int sourceHeight = source.Height();
  const int width = settings.scaledWidth;
  const int height = settings.scaledHeight;
  if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return nullptr;
  // A true-colour frame shorter than its size says is a reader's fault; it goes on untouched
  // rather than be read past its end.
  if (source.trueColour &&
      source.colour.size() < static_cast<size_t>(sourceWidth) * static_cast<size_t>(sourceHeight) * 4) {
    return nullptr;
  }

  const uint32_t fields = settings.deinterlace & (GFILE_FIELD_1 | GFILE_FIELD_2);
  const bool blend = (settings.deinterlace & GFILE_BLEND_FIELDS) != 0;
  const uint32_t softenAcross = settings.soften & 0xffff;
  uint32_t softenDown = settings.soften >> 16;
  if (blend && fields == 0) softenDown = std::max(softenDown, kBlendSoftening);
  const int middleWidth = SoftenedSide(sourceWidth, width, softenAcross);
  const int middleHeight = SoftenedSide(sourceHeight, height, softenDown);
  const bool softening = middleWidth != width || middleHeight != height;
  const bool scaling = sourceWidth != width || sourceHeight != height || softening;
  const bool deinterlacing = fields != 0 && height > 1;
  const PointFilters points(settings.gamma, settings.threshold, settings.levels, settings.brightness);
  const bool median = settings.median != 0;
  const bool richSource = source.trueColour || settings.sourceBits > 8;
  const bool dither = settings.ditherMode == 1 || (settings.ditherMode == 0 && settings.output8Bit && richSource &&
                                                   settings.framesInRange >= kDitheredRange);
  if (!scaling && !deinterlacing && !points.Active() && !median && !dither) return nullptr;

  // The steps alternate between the two work frames; `at` is the one holding the frame.
  int at = 0;
  WorkFrame* frame = &work_[0];
  const PixelRows rows = SourceRows(source);
  if (scaling) {
    PixelRows from = rows;
    if (softening) {
      const AxisPlan& across = Plans::Keep(plans_->softenAcross, sourceWidth, middleWidth, settings.kernel);
      const AxisPlan& down = Plans::Keep(plans_->softenDown, sourceHeight, middleHeight, settings.kernel);
      plans_->softened.resize(static_cast<size_t>(middleWidth) * static_cast<size_t>(middleHeight) * 4);
      Resample(rows, across, down, plans_->softened.data(), plans_->scratch);
      from = {plans_->softened.data(), middleWidth, middleHeight, static_cast<size_t>(middleWidth) * 4};
    }
    const AxisPlan& across = Plans::Keep(plans_->across, from.width, width, settings.kernel);
    const AxisPlan& down = Plans::Keep(plans_->down, from.height, height, settings.kernel);
    frame->Resize(width, height);
    Resample(from, across, down, frame->pixels.data(), plans_->scratch);
  } else if (!deinterlacing && !points.Active() && !median) {
    // The dither alone: it reads the source's rows, and its frame has no alpha to clear.
    SelectiveDither(rows, *frame);
    return frame;
  } else {
    frame->Resize(width, height);
    for (int y = 0; y < height; ++y) std::memcpy(frame->Row(y), rows.Row(y), frame->Pitch());
  }
  const auto next = [&]() -> WorkFrame& { return work_[at ^ 1]; };
  const auto advance = [&] {
    at ^= 1;
    frame = &work_[at];
  };
  if (deinterlacing) {
    Deinterlace(*frame, next(), (fields & GFILE_FIELD_1) == 0, blend);
    advance();
  }
  if (points.Active()) points.Apply(*frame);
  if (median) {
    Median(*frame, next());
    advance();
  }
  if (dither) {
    SelectiveDither(*frame, next());
    advance();
  }
  if (source.trueColour && !settings.keepAlpha) {
    for (size_t i = 3; i < frame->pixels.size(); i += 4) frame->pixels[i] = 0;
  }
  return frame;
}

}  // namespace media
