#pragma once
// The video side of the movie reader: frames of a movie fetched by their time through the
// platform's media pipeline. A frame index becomes a time; the reader seeks only when it has to
// go back, and otherwise reads forward until it holds the frame showing at that time. Shared by
// the frame input's movie rows and the exported QuickTime calls.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media_pipeline.h"

namespace media {

// The rate of an MPEG video stream from its sequence header's frame-rate code; 30000/1001
// for a missing header and for codes outside the table.
void MpegRate(std::span<const uint8_t> sequenceHeader, uint32_t& numerator, uint32_t& denominator);

// The time, in 100-nanosecond units, at which frame `n` shows: the later of the frame's time at
// the rate and its share of the duration.
int64_t FrameTime(uint32_t n, uint32_t rateNumerator, uint32_t rateDenominator, int64_t duration, uint32_t frames);

// Frames of a stream that does not count them itself: its duration at its rate, at least one.
uint32_t FramesOfDuration(int64_t duration, uint32_t rateNumerator, uint32_t rateDenominator);

class MovieVideo {
 public:
  // Null with `status` and `error` set when the pipeline cannot be built or has no video.
  static std::unique_ptr<MovieVideo> Open(std::string_view name, platform::NameLookup lookup,
                                          platform::MediaOpenStatus& status, std::string& error);

  // Fetches frame `nextFrame` and advances it: true when a new picture was decoded for it, false
  // when the previous one still shows (also at the end of the stream). `error` is set when the
  // pipeline failed; the last picture then stays.
  bool Fetch(std::string& error);

  uint32_t nextFrame = 0;

  uint32_t Frames() const { return frames_; }
  uint32_t RateNumerator() const { return rateNumerator_; }
  uint32_t RateDenominator() const { return rateDenominator_; }
  bool HasSound() const { return pipeline_->HasSound(); }
  bool Alpha() const { return format_.alpha; }
  int32_t Width() const { return format_.width; }
  int32_t Height() const { return format_.height; }
  // The last fetched picture: Height() rows of Width() 32-bit pixels (blue, green, red, alpha
  // or unused), top row first; empty before the first picture.
  const std::vector<uint8_t>& Picture() const { return picture_; }
  bool HasPicture() const { return havePicture_; }
  // Hands the last fetched picture to a caller that keeps it while no new one comes, taking the
  // caller's old buffer to decode into next: Picture() then holds that buffer's content.
  void HandOver(std::vector<uint8_t>& target) { target.swap(picture_); }
  // Back to frame 0, read again from the start of the file.
  void Rewind();

 private:
  explicit MovieVideo(std::unique_ptr<platform::MediaPipeline> pipeline);
  bool GoBack(int64_t time, std::string& error);
  bool Take(std::string& error);
  void Keep();

  std::unique_ptr<platform::MediaPipeline> pipeline_;
  platform::MediaSample held_;
  bool holding_ = false;
  int64_t heldStart_ = 0;
  int64_t duration_ = 0;
  int64_t lastRequested_ = 0;
  uint32_t frames_ = 1;
  uint32_t rateNumerator_ = 30000;
  uint32_t rateDenominator_ = 1001;
  platform::MediaVideoFormat format_;
  std::vector<uint8_t> picture_;
  bool havePicture_ = false;
};

}  // namespace media
