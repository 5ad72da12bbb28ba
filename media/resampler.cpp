#include "media/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

double KernelReach(ResamplingKernel kernel) {
  switch (kernel) {
    case ResamplingKernel::Triangle:
      return 1.0;
    case ResamplingKernel::Box:
      return 0.5;
    case ResamplingKernel::Cubic:
      break;
  }
  return 2.0;
}

// Reflects a tap outside 0 .. size - 1 about the edge pixels, as often as a kernel wider than
// the picture needs.
int32_t Mirror(int64_t j, int size) {
  if (size <= 1) return 0;
  const int64_t period = 2 * int64_t{size - 1};
  int64_t m = j % period;
  if (m < 0) m += period;
  if (m >= size) m = period - m;
  return static_cast<int32_t>(m);
}

void HorizontalScalar(const uint8_t* source, uint8_t* dest, const AxisPlan& plan, float*) {
  for (int i = 0; i < plan.destSize; ++i) {
    double sums[4] = {0, 0, 0, 0};
    for (uint32_t k = plan.first[i]; k < plan.first[i + 1]; ++k) {
      const uint8_t* pixel = source + 4 * static_cast<size_t>(plan.index[k]);
      const double w = plan.weight[k];
      for (int c = 0; c < 4; ++c) sums[c] += w * pixel[c];
    }
    for (int c = 0; c < 4; ++c) dest[4 * i + c] = StoreChannel(sums[c]);
  }
}

void VerticalScalar(const uint8_t* const* rows, const double* weight, const float*, int taps, float, bool,
                    uint8_t* dest, int bytes, float*) {
  for (int x = 0; x < bytes; ++x) {
    double sum = 0;
    for (int k = 0; k < taps; ++k) sum += weight[k] * rows[k][x];
    dest[x] = StoreChannel(sum);
  }
}

void Fill(ResampleRows& rows, base::VectorLevel level) {
  switch (level) {
    case base::VectorLevel::Scalar:
      rows = {HorizontalScalar, VerticalScalar};
      break;
    case base::VectorLevel::Sse2:
      FillResampleRowsSse2(rows);
      break;
    case base::VectorLevel::Neon:
      break;
  }
}

}  // namespace

double KernelWeight(ResamplingKernel kernel, double t) {
  const double a = std::fabs(t);
  switch (kernel) {
    case ResamplingKernel::Triangle:
      return a < 1.0 ? 1.0 - a : 0.0;
    case ResamplingKernel::Box:
      return t > -0.5 && t <= 0.5 ? 1.0 : 0.0;
    case ResamplingKernel::Cubic:
      break;
  }
  if (a < 1.0) return 7.0 / 6.0 * a * a * a - 2.0 * a * a + 8.0 / 9.0;
  if (a < 2.0) return -7.0 / 18.0 * a * a * a + 2.0 * a * a - 10.0 / 3.0 * a + 16.0 / 9.0;
  return 0.0;
}

AxisPlan PlanAxis(int sourceSize, int destSize, ResamplingKernel kernel) {
  AxisPlan plan;
  plan.sourceSize = sourceSize;
  plan.destSize = destSize;
  plan.kernel = kernel;
  if (sourceSize <= 0 || destSize <= 0) return plan;
  const double stretch = destSize < sourceSize ? static_cast<double>(sourceSize) / destSize : 1.0;
  const double reach = KernelReach(kernel) * stretch;
  const bool ends = sourceSize == 1 || destSize == 1;
  double widest = 1.0;  // the largest sum of absolute weights of one pixel
  plan.first.reserve(static_cast<size_t>(destSize) + 1);
  for (int i = 0; i < destSize; ++i) {
    const size_t begin = plan.index.size();
    plan.first.push_back(static_cast<uint32_t>(begin));
    const double centre = ends ? static_cast<double>(i) * sourceSize / destSize
                               : static_cast<double>(i) * (sourceSize - 1) / (destSize - 1);
    const auto low = static_cast<int64_t>(std::ceil(centre - reach));
    const auto high = static_cast<int64_t>(std::floor(centre + reach));
    double sum = 0;
    for (int64_t j = low; j <= high; ++j) {
      const double w = KernelWeight(kernel, (centre - static_cast<double>(j)) / stretch) / stretch;
      if (w == 0.0) continue;
      plan.index.push_back(Mirror(j, sourceSize));
      plan.weight.push_back(w);
      sum += w;
    }
    if (std::fabs(sum) < 1e-12) {  // no kernel has this, but a pixel must come from somewhere
      plan.index.resize(begin);
      plan.weight.resize(begin);
      plan.index.push_back(Mirror(std::llround(centre), sourceSize));
      plan.weight.push_back(1.0);
      sum = 1.0;
    }
    double absolute = 0;
    bool dyadic = true;
    for (size_t k = begin; k < plan.weight.size(); ++k) {
      plan.weight[k] /= sum;
      absolute += std::fabs(plan.weight[k]);
      const double scaled = plan.weight[k] * 4096.0;
      dyadic = dyadic && scaled == std::floor(scaled);
    }
    plan.exact.push_back(dyadic && absolute <= 16.0 ? 1 : 0);
    widest = std::max(widest, absolute);
    plan.maxTaps = std::max(plan.maxTaps, static_cast<int>(plan.index.size() - begin));
  }
  plan.first.push_back(static_cast<uint32_t>(plan.index.size()));
  plan.weightSingle.assign(plan.weight.begin(), plan.weight.end());
  // A single-precision sum of n products of weights and bytes is off the double one by less
  // than (n + 3) rounding errors of the largest partial sum (255 x widest); twice that, plus
  // the error of adding one half near 256 and the 0.000001 the written rounding moves the
  // boundary by, is the distance under which the double sum decides.
  plan.guard = static_cast<float>(2.0 * (plan.maxTaps + 4) * 256.0 * widest * 0x1p-24 + 0x1p-15);
  return plan;
}

const base::VectorTable<ResampleRows>& ResampleRowTable() {
  static const base::VectorTable<ResampleRows> table(Fill);
  return table;
}

void Resample(const PixelRows& source, const AxisPlan& across, const AxisPlan& down, uint8_t* dest,
              ResampleScratch& scratch) {
  const ResampleRows& routines = ResampleRowTable().Active();
  const int width = across.destSize;
  const size_t destPitch = static_cast<size_t>(width) * 4;
  scratch.sums.resize(std::max(scratch.sums.size(), std::max(static_cast<size_t>(source.width) * 4, destPitch)));
  const bool horizontal = !across.Identity();
  if (horizontal) {
    const int slots = down.Identity() ? 1 : std::min(down.maxTaps, source.height);
    scratch.across.resize(destPitch * static_cast<size_t>(slots));
    scratch.slotOfRow.assign(static_cast<size_t>(source.height), -1);
    scratch.rowOfSlot.assign(static_cast<size_t>(slots), -1);
    scratch.usedAt.assign(static_cast<size_t>(slots), -1);
  }
  // Source row `y` after the horizontal pass, for destination row `at`. A row missing from the
  // slots takes the slot read longest ago; the rows of the current destination row were all
  // read at `at`, and there are slots for all of them, so none of those is taken.
  const auto rowAfterAcross = [&](int y, int at) -> const uint8_t* {
    if (!horizontal) return source.Row(y);
    int32_t slot = scratch.slotOfRow[static_cast<size_t>(y)];
    if (slot < 0) {
      slot = 0;
      for (int32_t s = 1; s < static_cast<int32_t>(scratch.usedAt.size()); ++s) {
        if (scratch.usedAt[static_cast<size_t>(s)] < scratch.usedAt[static_cast<size_t>(slot)]) slot = s;
      }
      const int32_t previous = scratch.rowOfSlot[static_cast<size_t>(slot)];
      if (previous >= 0) scratch.slotOfRow[static_cast<size_t>(previous)] = -1;
      scratch.rowOfSlot[static_cast<size_t>(slot)] = y;
      scratch.slotOfRow[static_cast<size_t>(y)] = slot;
      routines.horizontal(source.Row(y), scratch.across.data() + destPitch * static_cast<size_t>(slot), across,
                          scratch.sums.data());
    }
    scratch.usedAt[static_cast<size_t>(slot)] = at;
    return scratch.across.data() + destPitch * static_cast<size_t>(slot);
  };
  if (down.Identity()) {
    for (int y = 0; y < source.height; ++y) {
      std::memcpy(dest + destPitch * static_cast<size_t>(y), rowAfterAcross(y, y), destPitch);
    }
    return;
  }
  scratch.taps.resize(static_cast<size_t>(down.maxTaps));
  for (int y = 0; y < down.destSize; ++y) {
    const uint32_t begin = down.first[y];
    const int taps = static_cast<int>(down.first[y + 1] - begin);
    for (int k = 0; k < taps; ++k) scratch.taps[static_cast<size_t>(k)] = rowAfterAcross(down.index[begin + k], y);
    routines.vertical(scratch.taps.data(), down.weight.data() + begin, down.weightSingle.data() + begin, taps,
                      down.guard, down.exact[static_cast<size_t>(y)] != 0, dest + destPitch * static_cast<size_t>(y), static_cast<int>(destPitch),
                      scratch.sums.data());
  }
}

}  // namespace media
