#pragma once
// Reading one audio track of an open animation frame by frame, as PCM, without playing it:
// used by the sound input of the media library and by `mox audio`.

#include <cstdint>
#include <memory>
#include <vector>

#include "quarn/audio_decode.h"

struct QuarnAnim;

namespace quarn {

class TrackReader {
 public:
  // False when the track index is out of range or its format word holds no playable sound.
  bool Open(const QuarnAnim* anim, int track);

  // Appends the PCM of the current frame's chunk of the track (nothing when the frame has no
  // chunk for it) to `out`; returns the bytes appended.
  size_t DecodeCurrent(const QuarnAnim* anim, std::vector<uint8_t>& out);

  // Starts the codec state again (the transform codec carries an overlap between blocks).
  void Restart();

  uint32_t Format() const { return format_; }
  uint32_t Rate() const;
  uint32_t Channels() const;
  uint32_t Bits() const;

 private:
  int track_ = -1;
  uint32_t format_ = 0;
  DeltaTrees trees_;
  std::unique_ptr<TransformDecoder> transform_;
  std::vector<uint8_t> scratch_;
};

}  // namespace quarn
