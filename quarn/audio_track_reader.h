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
  // chunk for it) to `out`; returns the bytes appended. A chunk claiming more PCM than the track
  // can hold for one frame is damaged: the frame then gets silence of one frame's length.
  size_t DecodeCurrent(const QuarnAnim* anim, std::vector<uint8_t>& out);

  // Whether the chunk of the last DecodeCurrent was damaged.
  bool LastChunkDamaged() const { return damaged_; }

  // The most PCM one frame's chunk may hold: the header's largest chunk size of the track, else
  // what its rate gives for two seconds plus a frame (encoders send sound about a second ahead).
  uint64_t FrameLimit() const { return frameLimit_; }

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
  uint64_t frameLimit_ = 0;
  uint64_t frameBytes_ = 0;  // PCM of one frame's duration, whole sample frames
  bool damaged_ = false;
};

}  // namespace quarn
