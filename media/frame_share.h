#pragma once
// Frames a palette analysis hands over to the input it builds palettes for. The analysis reads
// the same source ahead of that input, one run of frames per palette; the true-colour frames it
// has read and processed are kept here, so the input takes them instead of reading and
// processing each frame a second time. The kept frames are bounded in bytes: past the bound
// the input reads for itself, as it does when a frame was not kept.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "media/frame_processing.h"
#include "media/gfile_stage.h"
#include "media/work_frame.h"

namespace media {

class FrameShare {
 public:
  static constexpr size_t kMaxBytes = size_t{64} << 20;

  // Keeps a copy of the true-colour `frame` as source frame `index` (counted from the file's
  // first frame), processed with `settings`. Frames at or before the last kept one are not kept
  // again, nor frames past the byte bound.
  void Keep(uint64_t index, const ProcessingSettings& settings, const FrameView& frame);
  // Whether source frame `index` or a later one has been kept.
  bool Reached(uint64_t index) const { return kept_ && lastIndex_ >= index; }
  // Moves source frame `index` into `into` when it is kept with settings that give the same
  // frame; the frames before it are dropped.
  bool Take(uint64_t index, const ProcessingSettings& settings, WorkFrame& into);

 private:
  struct Kept {
    uint64_t index = 0;
    ProcessingSettings settings;
    WorkFrame frame;
    size_t bytes = 0;  // counted toward the bound
  };
  void Drop();

  std::deque<Kept> frames_;
  std::vector<WorkFrame> spare_;  // buffers of frames taken or dropped, reused for the next ones
  size_t bytes_ = 0;
  bool kept_ = false;
  uint64_t lastIndex_ = 0;
};

}  // namespace media
