#pragma once
// Separable resampling of 32-bit frames (bytes blue, green, red, alpha; every channel is
// filtered alike). A plan per axis holds, for each destination pixel, its source taps and
// weights: the source position of destination pixel i is i x (source - 1) / (destination - 1)
// (i x source / destination when either size is 1), the kernel is stretched by the shrink
// factor when shrinking, taps outside the picture are mirrored back inside and the weights of
// each pixel are normalised to sum 1. A channel is stored as 0 at or below 0, as 255 at 254.5
// or above, else as the value plus 0.499999 truncated.
//
// The weighted sums are defined in double precision (the scalar routines). The vector routines
// sum in single precision and fall back to the double sum for the rare channels whose value
// lies so close to a rounding boundary that single precision could decide it the other way,
// so they store exactly the bytes of the scalar ones.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vocabulary/vector_code.h"

namespace media {

// The kernels of the scaler mode: the cubic with B = C = 1/3 (reaching 2 pixels), the
// triangle (1 pixel) and the box (half a pixel).
enum class ResamplingKernel : uint8_t { Cubic = 0, Triangle = 1, Box = 2 };

// The kernel's value at t (in source pixels of the unstretched kernel).
double KernelWeight(ResamplingKernel kernel, double t);

// One axis: source size to destination size.
struct AxisPlan {
  int sourceSize = 0;
  int destSize = 0;
  ResamplingKernel kernel = ResamplingKernel::Cubic;
  // Taps of destination pixel i: entries first[i] to first[i + 1] - 1 of index and weight.
  std::vector<uint32_t> first;
  std::vector<int32_t> index;
  std::vector<double> weight;
  std::vector<float> weightSingle;
  // Per destination pixel: 1 when every weight is a multiple of 1/4096 whose absolute values
  // add up to at most 16, so that single-precision sums of bytes are exact and only exact
  // halves (which round down) need care.
  std::vector<uint8_t> exact;
  int maxTaps = 0;
  // Distance from a rounding boundary below which a single-precision sum is recomputed in
  // double precision.
  float guard = 0;

  bool Identity() const { return sourceSize == destSize; }
};

AxisPlan PlanAxis(int sourceSize, int destSize, ResamplingKernel kernel);

// The stored byte of a weighted sum.
inline uint8_t StoreChannel(double value) {
  if (value <= 0) return 0;
  if (value >= 254.5) return 255;
  return static_cast<uint8_t>(static_cast<int>(value + 0.499999));
}

struct ResampleRows {
  // One row across: `source` has plan.sourceSize pixels, `dest` gets plan.destSize. `scratch`
  // holds at least 4 x plan.sourceSize floats.
  void (*horizontal)(const uint8_t* source, uint8_t* dest, const AxisPlan& plan, float* scratch);
  // One destination row down: the `taps` rows `rows[k]` (`bytes` bytes each) weighted by
  // weight[k] (weightSingle[k] in single precision); `exact` as the plan's flag of that row.
  // `scratch` holds at least `bytes` floats.
  void (*vertical)(const uint8_t* const* rows, const double* weight, const float* weightSingle, int taps,
                   float guard, bool exact, uint8_t* dest, int bytes, float* scratch);
};

const base::VectorTable<ResampleRows>& ResampleRowTable();

// Fills the entries the SSE2 code has (resampler_sse2.cpp; nothing on other processors).
void FillResampleRowsSse2(ResampleRows& rows);

// A 32-bit picture in memory: rows `pitch` bytes apart.
struct PixelRows {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  size_t pitch = 0;
  const uint8_t* Row(int y) const { return pixels + static_cast<size_t>(y) * pitch; }
};

// Memory of the two passes, kept by the caller between frames. The horizontal pass's rows are
// made as the vertical pass first needs them and kept in a few slots (as many as one
// destination row has taps), so the memory follows the kernel, not the picture's height.
struct ResampleScratch {
  std::vector<uint8_t> across;
  std::vector<int32_t> slotOfRow;  // per source row: its slot, or -1
  std::vector<int32_t> rowOfSlot;  // per slot: the source row it holds, or -1
  std::vector<int32_t> usedAt;     // per slot: the destination row that last read it
  std::vector<const uint8_t*> taps;
  std::vector<float> sums;
};

// Resamples `source` to `across` x `down` destination pixels into `dest` (packed rows of
// across.destSize pixels), horizontally then vertically; an axis whose size does not change is
// copied. The source size must be the plans' source sizes.
void Resample(const PixelRows& source, const AxisPlan& across, const AxisPlan& down, uint8_t* dest,
              ResampleScratch& scratch);

}  // namespace media
