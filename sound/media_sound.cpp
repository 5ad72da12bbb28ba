/*
 * Presents the sound stream of a platform media pipeline as one PCM byte stream with a byte count
 * fixed from the reported duration. Open checks the format before the constructor runs, so the
 * constructor can rely on a nonzero rate, 8 or 16 bits and one or two channels. Read copies from
 * one held decoder sample at a time, using heldUsed_ to track its place in that sample, and counts
 * remaining_ down. Restart and Seek drop the held sample and set remaining_ against total_, so the
 * count stays tied to the position.
 */
#include "sound/media_sound.h"

#include <algorithm>
#include <cstring>

namespace sound {

namespace {

constexpr int64_t kSecond = 10000000;  // in 100-nanosecond units
// A stream whose length is unknown ends when its decoder ends; until then it has no bound.
constexpr uint64_t kUnbounded = uint64_t{1} << 62;

}  // namespace

MediaSound::MediaSound(std::unique_ptr<platform::MediaPipeline> pipeline) : pipeline_(std::move(pipeline)) {
  format_ = pipeline_->Sound();
  const int64_t duration = pipeline_->Duration();
  known_ = duration > 0;
  if (known_) {
    __extension__ using Wide = unsigned __int128;
    // The byte count is channels × bits × rate × duration / (8 × 10^7), and 128-bit math keeps the
    // product from overflowing; stereo 16-bit 44100 Hz for 10,000,000 units gives 176400.
    const Wide bytes = Wide{format_.channels} * format_.bits * format_.rate * static_cast<uint64_t>(duration) /
                       (Wide{8} * kSecond);
    total_ = static_cast<uint64_t>(std::min<Wide>(bytes, kUnbounded));
    // Rounds down to whole frames; the max with 1 only keeps the modulus defined.
    total_ -= total_ % std::max(FrameBytes(), 1u);
  } else {
    total_ = kUnbounded;
  }
  remaining_ = total_;
}

std::unique_ptr<MediaSound> MediaSound::Open(std::string_view name, platform::NameLookup lookup, std::string& error) {
  platform::MediaOpenStatus status;
  auto pipeline = platform::MediaPipeline::Open(name, lookup, platform::MediaStream::Sound, status, error);
  if (!pipeline) return nullptr;
  const platform::MediaSoundFormat& format = pipeline->Sound();
  if (format.rate == 0 || (format.bits != 8 && format.bits != 16) || format.channels < 1 || format.channels > 2) {
    error = "the sound is in a format the framework did not convert";
    return nullptr;
  }
  return std::unique_ptr<MediaSound>(new MediaSound(std::move(pipeline)));
}

size_t MediaSound::Read(std::span<uint8_t> out) {
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(out.size(), remaining_));
  size_t filled = 0;
  while (filled < wanted && !ended_) {
    if (heldUsed_ >= held_.data.size()) {
      std::string error;
      heldUsed_ = 0;
      if (!pipeline_->Next(held_, error)) {
        held_ = platform::MediaSample();
        ended_ = true;
        break;
      }
      // A format change alters the silence byte and Seek's frame size, but total_ is not
      // recomputed.
      if (held_.formatChanged) format_ = pipeline_->Sound();
      continue;
    }
    const size_t n = std::min(wanted - filled, held_.data.size() - heldUsed_);
    std::memcpy(out.data() + filled, held_.data.data() + heldUsed_, n);
    filled += n;
    heldUsed_ += n;
  }
  if (!known_) {
    // At the end remaining_ drops to 0, so later reads return 0 at once.
    remaining_ -= filled;
    if (ended_) remaining_ = 0;
    return filled;
  }
  // Silence for the part the decoder did not deliver (unsigned 8-bit silence is 128).
  std::memset(out.data() + filled, format_.bits == 8 ? 0x80 : 0, wanted - filled);
  remaining_ -= wanted;
  return wanted;
}

void MediaSound::Restart() {
  std::string error;
  held_ = platform::MediaSample();
  heldUsed_ = 0;
  ended_ = !pipeline_->Restart(error);
  remaining_ = total_;
}

void MediaSound::Seek(uint64_t milliseconds) {
  if (milliseconds == 0) {
    Restart();
    return;
  }
  std::string error;
  held_ = platform::MediaSample();
  heldUsed_ = 0;
  const uint64_t frames = milliseconds * format_.rate / 1000;
  const uint64_t offset = std::min(frames * FrameBytes(), total_);
  // Both positions come from one whole frame count: 1500 ms at 44100 Hz is 66150 frames, which is
  // 15,000,000 units of 100 ns and 264600 bytes for 16-bit stereo.
  ended_ = !pipeline_->Seek(static_cast<int64_t>(frames * kSecond / std::max(format_.rate, 1u)), error);
  remaining_ = total_ - offset;
}

}  // namespace sound
