/*
 * Keep appends copies in rising index order under a 64 MiB bound; Take drops older frames from the
 * front and swaps the wanted one out, so buffers circulate between the queue, the spare list and
 * the caller.
 */
#include "media/frame_share.h"

#include <cstring>
#include <utility>

namespace media {

void FrameShare::Keep(uint64_t index, const ProcessingSettings& settings, const FrameView& frame) {
  if (!frame.TrueColour() || frame.width <= 0 || frame.height <= 0) return;
  // Indices only rise along the queue, which lets Take drop from the front; a repeated or earlier
  // index is ignored.
  if (kept_ && index <= lastIndex_) return;
  const size_t bytes = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;
  if (bytes_ + bytes > kMaxBytes) return;
  Kept kept;
  kept.index = index;
  kept.settings = settings;
  if (!spare_.empty()) {
    kept.frame = std::move(spare_.back());
    spare_.pop_back();
  }
  kept.frame.Resize(frame.width, frame.height);
  kept.bytes = bytes;
  std::memcpy(kept.frame.pixels.data(), frame.colour, bytes);
  frames_.push_back(std::move(kept));
  bytes_ += bytes;
  kept_ = true;
  lastIndex_ = index;
}

void FrameShare::Drop() {
  bytes_ -= frames_.front().bytes;
  spare_.push_back(std::move(frames_.front().frame));
  frames_.pop_front();
}

bool FrameShare::Take(uint64_t index, const ProcessingSettings& settings, WorkFrame& into) {
  while (!frames_.empty() && frames_.front().index < index) Drop();
  if (frames_.empty() || frames_.front().index != index || !ProducesSameFrame(frames_.front().settings, settings)) {
    return false;
  }
  // The swap hands over the kept pixels without copying; the caller's old buffer lands in the
  // front slot and Drop moves it to the spare list.
  std::swap(into, frames_.front().frame);
  Drop();
  return true;
}

}  // namespace media
