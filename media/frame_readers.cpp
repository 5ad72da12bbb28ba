// The frame readers in the order they are tried: names first, then content.
#include "media/frame_readers.h"

namespace media {

std::span<const FrameReaderKind> FrameReaderKinds() {
  static constexpr FrameReaderKind kKinds[] = {
      {"numbered sequence", IsNumberedSequence, nullptr, OpenNumberedSequence},
      {"raw frames", nullptr, IsRawFrames, OpenRawFrames},
      {"picture", nullptr, IsStillPicture, OpenStillPicture},
  };
  return kKinds;
}

}  // namespace media
