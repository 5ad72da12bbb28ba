#include "media/movie_video.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace media {

namespace {

constexpr int64_t kSecond = 10000000;  // in 100-nanosecond units
// A sample starting this little after the wanted time counts as showing at it.
constexpr int64_t kTolerance = 5000;

bool Positive(uint32_t a, uint32_t b) { return a != 0 && b != 0; }

}  // namespace

void MpegRate(std::span<const uint8_t> sequenceHeader, uint32_t& numerator, uint32_t& denominator) {
  struct Rate {
    uint32_t numerator, denominator;
  };
  // Frame-rate codes 1 to 8 of the MPEG-1 and MPEG-2 sequence header.
  static constexpr Rate kRates[] = {{24000, 1001}, {24, 1}, {25, 1},      {30000, 1001},
                                    {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
  numerator = 30000;
  denominator = 1001;
  if (sequenceHeader.size() < 8) return;
  const unsigned code = sequenceHeader[7] & 0x0F;
  if (code >= 1 && code <= 8) {
    numerator = kRates[code - 1].numerator;
    denominator = kRates[code - 1].denominator;
  }
}

int64_t FrameTime(uint32_t n, uint32_t rateNumerator, uint32_t rateDenominator, int64_t duration, uint32_t frames) {
  // Both candidates in 10-nanosecond units; 128 bits hold every product of 32-bit inputs.
  __extension__ using Wide = __int128;
  Wide byRate = 0;
  if (rateNumerator != 0) byRate = Wide{n} * rateDenominator * 100000000 / rateNumerator;
  Wide byShare = 0;
  if (frames != 0) byShare = Wide{std::max<int64_t>(duration, 0)} * n * 10 / frames;
  const Wide time = (std::max(byRate, byShare) + 5) / 10;
  return static_cast<int64_t>(std::min<Wide>(time, std::numeric_limits<int64_t>::max()));
}

uint32_t FramesOfDuration(int64_t duration, uint32_t rateNumerator, uint32_t rateDenominator) {
  if (duration <= 0 || !Positive(rateNumerator, rateDenominator)) return 1;
  __extension__ using Wide = __int128;
  const Wide frames = Wide{duration} * rateNumerator / (Wide{rateDenominator} * kSecond);
  return static_cast<uint32_t>(std::clamp<Wide>(frames, 1, std::numeric_limits<uint32_t>::max()));
}

MovieVideo::MovieVideo(std::unique_ptr<platform::MediaPipeline> pipeline) : pipeline_(std::move(pipeline)) {
  format_ = pipeline_->Video();
  if (pipeline_->FromMpegVideo()) {
    MpegRate(pipeline_->MpegSequenceHeader(), rateNumerator_, rateDenominator_);
  } else if (Positive(pipeline_->RateNumerator(), pipeline_->RateDenominator())) {
    rateNumerator_ = pipeline_->RateNumerator();
    rateDenominator_ = pipeline_->RateDenominator();
  }
  // A file that does not tell its duration counts as one second long.
  duration_ = pipeline_->Duration() > 0 ? pipeline_->Duration() : kSecond;
  const int64_t counted = pipeline_->FrameCount();
  frames_ = counted > 0 ? static_cast<uint32_t>(std::min<int64_t>(counted, std::numeric_limits<uint32_t>::max()))
                        : FramesOfDuration(duration_, rateNumerator_, rateDenominator_);
}

std::unique_ptr<MovieVideo> MovieVideo::Open(std::string_view name, platform::NameLookup lookup,
                                             platform::MediaOpenStatus& status, std::string& error) {
  auto pipeline = platform::MediaPipeline::Open(name, lookup, platform::MediaStream::Video, status, error);
  if (!pipeline) return nullptr;
  return std::unique_ptr<MovieVideo>(new MovieVideo(std::move(pipeline)));
}

// The next sample becomes the held one; at the end (or on a failure) nothing is held and its
// start is the largest time, so the last picture stays the answer for every later time.
bool MovieVideo::Take(std::string& error) {
  holding_ = pipeline_->Next(held_, error);
  if (holding_ && held_.formatChanged) format_ = pipeline_->Video();
  heldStart_ = holding_ ? held_.start : std::numeric_limits<int64_t>::max();
  return holding_;
}

// The held sample becomes the picture, in the format it came with.
void MovieVideo::Keep() {
  const size_t row = static_cast<size_t>(std::max(format_.width, 0)) * 4;
  const size_t rows = static_cast<size_t>(std::max(format_.height, 0));
  const size_t stride = static_cast<size_t>(std::max(format_.stride, 0));
  picture_.resize(row * rows);
  const std::span<const uint8_t> data = held_.data;
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* out = picture_.data() + y * row;
    const size_t from = y * stride;
    const size_t have = from < data.size() ? std::min(row, data.size() - from) : 0;
    if (have > 0) std::memcpy(out, data.data() + from, have);
    if (have < row) std::memset(out + have, 0, row - have);  // a short sample: the rest is black
  }
  havePicture_ = true;
}

bool MovieVideo::GoBack(int64_t time, std::string& error) {
  const bool moved =
      time != 0 && pipeline_->Seekable() ? pipeline_->Seek(time, error) : pipeline_->Restart(error);
  havePicture_ = false;
  holding_ = false;
  if (!moved) return false;
  return Take(error) || error.empty();
}

void MovieVideo::Rewind() {
  nextFrame = 0;
  lastRequested_ = std::numeric_limits<int64_t>::max();
}

bool MovieVideo::Fetch(std::string& error) {
  error.clear();
  int64_t time = FrameTime(nextFrame, rateNumerator_, rateDenominator_, duration_, frames_);
  ++nextFrame;
  if (time < lastRequested_ && !GoBack(time, error)) return false;
  lastRequested_ = time;
  time = std::min(time, duration_);
  bool fresh = false;
  for (;;) {
    if (havePicture_ && heldStart_ > time + kTolerance) break;
    if (holding_) {
      Keep();
      fresh = true;
    }
    if (!Take(error)) break;
  }
  return fresh;
}

}  // namespace media
