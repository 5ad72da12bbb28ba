/*
 * Computes the numbers GFileOpen settles for an input record, as pure arithmetic over GFileInput
 * fields. The frame range comes first, because the rate functions count from framesInRange. The
 * scaled and window sizes follow, and ClipWindow turns them and the window position into copy
 * extents and margins. ApplyRates stores native, source and output rates with the output frame
 * count. SourceFramesNeeded and OutputFrameAt then map between output and source frame numbers
 * using those stored rates, with 128-bit products so three 32-bit factors cannot overflow.
 */
#include "media/gfile_geometry.h"

#include <algorithm>

#include "vocabulary/size_limits.h"

namespace media {

namespace {

// Rate products of three 32-bit factors need 96 bits.
__extension__ using Wide = unsigned __int128;

// Used when lastFrame is 0. It is then clamped to the input's total frame count like any other
// last frame.
constexpr uint32_t kLastFrame = 16777215;

// One side of the scaled size from its argument (see GFileOpen's width and height).
int64_t ScaledSide(int32_t argument, int64_t source) {
  // Example: -1500 with a 640 source gives 500 * 640 / 1000 = 320. From -2 to -999 the argument is
  // a whole multiple, so -2 gives 1280.
  if (argument <= -1000) return (-int64_t{argument} - 1000) * source / 1000;
  if (argument <= -2) return -int64_t{argument} * source;
  if (argument == 0) return source;
  return argument;  // positive, or -1 settled by the caller
}

void Reduce(uint32_t& numerator, uint32_t& denominator) {
  // GCDNums is called only when both parts are nonzero.
  if (numerator != 0 && denominator != 0) GCDNums(&numerator, &denominator);
}

// One axis of the window: `at` the window's edge in the scaled frame, `window` its size and
// `scaled` the frame's.
struct AxisClip {
  // Where copying starts along this axis of the scaled frame.
  int32_t sourceStart = 0;
  // Pixels copied along this axis. It is 0 when the window misses the frame.
  int32_t copied = 0;
  int32_t farMargin = 0;   // right or bottom
  // Holds the negative window position itself (or -scaled when the window lies wholly before the
  // frame), not a positive width.
  int32_t nearMargin = 0;  // left or top
};

// Example with scaled 640 and window 200. At 500: start 500, copied 140, farMargin 60. At -50:
// copied 150, nearMargin -50. At -300: the window ends before 0, so nearMargin is -640. At 700:
// past the frame, so farMargin is 640 and copied is 0. At -50 with window 800: copied 640,
// farMargin 110, nearMargin -50.
AxisClip ClipAxis(int64_t at, int64_t window, int64_t scaled) {
  AxisClip c;
  // Clamps a 64-bit extent into int32_t.
  const auto narrow = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  if (at >= 0 && at + window > scaled) {
    c.sourceStart = narrow(at);
    if (at > scaled) {
      c.farMargin = narrow(scaled);
    } else {
      c.farMargin = narrow(at + window - scaled);
      c.copied = narrow(scaled - at);
    }
  } else if (at < 0 && at + window < 0) {
    c.nearMargin = narrow(-scaled);
  } else if (at < 0 && at + window > scaled) {
    c.farMargin = narrow(at + window - scaled);
    c.copied = narrow(scaled);
    c.nearMargin = narrow(at);
  } else if (at < 0) {
    c.copied = narrow(at + window);
    c.nearMargin = narrow(at);
  } else {
    c.copied = narrow(window);
    c.sourceStart = narrow(at);
  }
  return c;
}

}  // namespace

void ApplyFrameRange(GFileInput& input, uint32_t firstFrame, uint32_t lastFrame) {
  // A zero first frame means frame 1.
  uint32_t first = firstFrame == 0 ? 1 : firstFrame;
  uint32_t last = lastFrame == 0 ? kLastFrame : lastFrame;
  // A total of 0 is treated as 1, so the range always holds at least one frame.
  const uint32_t total = std::max(input.totalFrames, 1u);
  first = std::min(first, total);
  last = std::min(last, total);
  // Example with 100 frames: S0 E0 gives 100 frames from index 0. S120 is clamped to 100, giving 1
  // frame. S50 E10 gives max(10, 50) - 50 + 1 = 1 frame at index 49.
  input.framesInRange = std::max(last, first) - first + 1;
  input.firstIndex = first - 1;
}

bool ApplySizes(GFileInput& input, int32_t windowWidth, int32_t windowHeight) {
  const int64_t sourceWidth = input.sourceWidth;
  const int64_t sourceHeight = input.sourceHeight;
  int64_t width = ScaledSide(input.requestedWidth, sourceWidth);
  int64_t height = ScaledSide(input.requestedHeight, sourceHeight);
  // -1 keeps the aspect from the other side. Example: a 640x480 source with width 320 and height
  // -1 gives 480 * 320 / 640 = 240. Both -1 give the source size.
  if (input.requestedWidth == -1 && input.requestedHeight == -1) {
    width = sourceWidth;
    height = sourceHeight;
  } else if (input.requestedWidth == -1) {
    width = sourceHeight == 0 ? 0 : sourceWidth * height / sourceHeight;
  } else if (input.requestedHeight == -1) {
    height = sourceWidth == 0 ? 0 : sourceHeight * width / sourceWidth;
  }
  // Halving comes after the aspect step, and the clamp below keeps each side at least 1.
  if (input.flags & GFILE_HALF_WIDTH) width /= 2;
  if (input.flags & GFILE_HALF_HEIGHT) height /= 2;
  width = std::max<int64_t>(width, 1);
  height = std::max<int64_t>(height, 1);
  // A window side of 0 or less takes the scaled side.
  const int64_t windowW = windowWidth > 0 ? windowWidth : width;
  const int64_t windowH = windowHeight > 0 ? windowHeight : height;
  // The output buffer holds the window in 32-bit pixels at most.
  if (!base::PictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 4) ||
      !base::PictureSizeAllowed(static_cast<uint64_t>(windowW), static_cast<uint64_t>(windowH), 4)) {
    return false;
  }
  input.scaledWidth = static_cast<int32_t>(width);
  input.scaledHeight = static_cast<int32_t>(height);
  input.windowWidth = static_cast<int32_t>(windowW);
  input.windowHeight = static_cast<int32_t>(windowH);
  return true;
}

void ClipWindow(GFileInput& input, int32_t x, int32_t y) {
  const AxisClip cx = ClipAxis(x, input.windowWidth, input.scaledWidth);
  const AxisClip cy = ClipAxis(y, input.windowHeight, input.scaledHeight);
  input.cropSourceX = cx.sourceStart;
  input.cropSourceY = cy.sourceStart;
  // The raw position is kept here, negative values included, next to the clipped extents.
  input.cropX = x;
  input.cropY = y;
  input.copyWidth = cx.copied;
  input.copyHeight = cy.copied;
  input.marginRight = cx.farMargin;
  input.marginBottom = cy.farMargin;
  input.marginLeft = cx.nearMargin;
  input.marginTop = cy.nearMargin;
}

void ApplyRates(GFileInput& input, uint32_t sourceNumerator, uint32_t sourceDenominator, uint32_t outputNumerator,
                uint32_t outputDenominator) {
  // An input reporting no native rate is taken as 15/1.
  if (input.nativeRateNumerator == 0 || input.nativeRateDenominator == 0) {
    input.nativeRateNumerator = 15;
    input.nativeRateDenominator = 1;
  }
  Reduce(input.nativeRateNumerator, input.nativeRateDenominator);
  if (sourceNumerator != 0 && sourceDenominator != 0) {
    input.sourceRateNumerator = sourceNumerator;
    input.sourceRateDenominator = sourceDenominator;
  } else {
    input.sourceRateNumerator = input.nativeRateNumerator;
    input.sourceRateDenominator = input.nativeRateDenominator;
  }
  Reduce(input.sourceRateNumerator, input.sourceRateDenominator);
  // Output frames = framesInRange * (output rate) / (source rate), saturated at UINT32_MAX.
  // Example: 100 frames at 30/1 converted to 15/1 gives 100 * 15 * 1 / (1 * 30) = 50.
  const auto countAt = [&](uint64_t numerator, uint64_t denominator) {
    const Wide top = static_cast<Wide>(input.framesInRange) * numerator *
                                  input.sourceRateDenominator;
    const Wide bottom = static_cast<Wide>(denominator) * input.sourceRateNumerator;
    const Wide count = top / bottom;
    return static_cast<uint64_t>(std::min<Wide>(count, UINT32_MAX));
  };
  uint64_t count = 0;
  if (outputNumerator != 0 && outputDenominator != 0) count = countAt(outputNumerator, outputDenominator);
  // A count of 0 comes from no output rate, or one so low that no whole frame fits. It falls back
  // to the source rate and one output frame per source frame.
  if (count != 0) {
    input.outputRateNumerator = outputNumerator;
    input.outputRateDenominator = outputDenominator;
    Reduce(input.outputRateNumerator, input.outputRateDenominator);
  } else {
    input.outputRateNumerator = input.sourceRateNumerator;
    input.outputRateDenominator = input.sourceRateDenominator;
    count = input.framesInRange;
  }
  input.outputFrameCount = static_cast<uint32_t>(std::max<uint64_t>(count, 1));
  // Minus hundredths of a millisecond per frame, the convention ReadRate decodes. Example: 15/1
  // gives 100000 / 15 = 6666, stored as -6666.
  const int64_t duration = int64_t{100000} * input.outputRateDenominator / input.outputRateNumerator;
  input.outputRateValue = static_cast<int32_t>(-std::min<int64_t>(duration, INT32_MAX));
}

// delivered * (source rate) / (output rate) + 1. Example: converting 30/1 to 15/1, output frame 0
// needs 1 source frame and output frame 1 needs 2 + 1 = 3, so every other source frame is dropped.
uint64_t SourceFramesNeeded(const GFileInput& input, uint32_t delivered) {
  const Wide top =
      static_cast<Wide>(delivered) * input.sourceRateNumerator * input.outputRateDenominator;
  const Wide bottom =
      static_cast<Wide>(input.outputRateNumerator) * input.sourceRateDenominator;
  return static_cast<uint64_t>(top / bottom) + 1;
}

// The inverse mapping, used for progress. Example: converting 30/1 to 15/1, 4 source frames give 4
// * 15 / 30 + 1 = 3.
uint64_t OutputFrameAt(const GFileInput& input, uint64_t sourceFrames) {
  const Wide top =
      static_cast<Wide>(sourceFrames) * input.outputRateNumerator * input.sourceRateDenominator;
  const Wide bottom =
      static_cast<Wide>(input.sourceRateNumerator) * input.outputRateDenominator;
  return static_cast<uint64_t>(top / bottom) + 1;
}

}  // namespace media
