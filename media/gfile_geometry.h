#pragma once
// The arithmetic of opening a generic frame input: the frame range, the scaled size, the
// window's clipping and the rates with the number of output frames. Pure functions over the
// record's fields, so each rule is tested on its own.

#include <moxutil.h>

#include <cstdint>

namespace media {

// First and last frame (1-based, 0 for the ends) against the input's total: fills the range
// fields (framesInRange, firstIndex).
void ApplyFrameRange(GFileInput& input, uint32_t firstFrame, uint32_t lastFrame);

// The scaled size from the width and height arguments and the halving flags, then the window
// size (0: the scaled size). False when the sizes are beyond any frame the input can deliver.
bool ApplySizes(GFileInput& input, int32_t windowWidth, int32_t windowHeight);

// Where the window at (x, y) of the scaled frame copies from and to (the crop fields).
void ClipWindow(GFileInput& input, int32_t x, int32_t y);

// Native, source and output rates and the output frame count from the given rates (0 in
// either part: none given) and the native rate already in the record.
void ApplyRates(GFileInput& input, uint32_t sourceNumerator, uint32_t sourceDenominator, uint32_t outputNumerator,
                uint32_t outputDenominator);

// Source frames that must have been fetched before output frame `delivered` (from 0) is made.
uint64_t SourceFramesNeeded(const GFileInput& input, uint32_t delivered);

// Output frame number (from 1) reached after `sourceFrames` frames from the input's start.
uint64_t OutputFrameAt(const GFileInput& input, uint64_t sourceFrames);

}  // namespace media
