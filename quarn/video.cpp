// Decoding a frame's video stream through the table of frame decoders.
#include "quarn/video.h"

#include <cstring>

#include "quarn/video_blocks.h"

namespace quarn {

namespace video_detail {
namespace {

template <bool Doubled>
using ScalarOps8 = ScalarOps<Out8, Doubled>;
template <bool Doubled>
using ScalarOps16 = ScalarOps<Out16, Doubled>;

// Scalar sets all eight frame decoders; the SSE2 level sets only the four 16-bit ones, and with no
// SSE2 build or for Neon nothing is set here.
void FillVideo(VideoRoutines& routines, base::VectorLevel level) {
  switch (level) {
    case base::VectorLevel::Scalar:
      SetFrameDecoders<Out8, ScalarOps8>(routines);
      SetFrameDecoders<Out16, ScalarOps16>(routines);
      break;
    case base::VectorLevel::Sse2:
#if defined(__SSE2__)
      FillVideoSse2(routines);
#endif
      break;
    case base::VectorLevel::Neon:
      break;
  }
}

}  // namespace
}  // namespace video_detail

// Built once, on first use, as a function-local static.
const base::VectorTable<VideoRoutines>& VideoCode() {
  static const base::VectorTable<VideoRoutines> table(video_detail::FillVideo);
  return table;
}

VideoResult DecodeVideo(std::span<const uint8_t> stream, TreeSet& trees, VideoTarget& target,
                        const VideoRoutines& routines) {
  trees.ResetCaches();
  // The change map only grows, so that DecodeBlocks can write every group of the target.
  if (target.changeMap.size() < target.GroupCount()) target.changeMap.resize(target.GroupCount());
  BitReader bits(stream);
  // With no blocks or no picture, nothing is decoded and the change map keeps its old contents.
  if (target.BlockCount() == 0 || target.picture.Empty()) return VideoResult::Complete;
  if (target.sixteenBit && target.colours == nullptr) return VideoResult::Complete;
  // The index is [16-bit][doubled][version 4]: a 16-bit, single-row, version-4 target uses
  // decode[1][0][1].
  const FrameDecoder decode =
      routines.decode[target.sixteenBit ? 1 : 0][target.doubled ? 1 : 0][target.version == Version::V4 ? 1 : 0];
  return decode(bits, trees, target);
}

}  // namespace quarn
