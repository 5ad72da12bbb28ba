#pragma once
// The sound of a movie or sound file decoded by the system's media framework, as one byte
// stream of PCM at the source's rate: exactly as many bytes as the stream's duration holds,
// the part the decoder does not deliver filled with silence. Shared by the sound input's movie
// sources and the exported QuickTime sound calls.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/media_pipeline.h"

namespace sound {

class MediaSound {
 public:
  // Null with `error` set when the file has no sound the framework decodes.
  static std::unique_ptr<MediaSound> Open(std::string_view name, platform::NameLookup lookup, std::string& error);

  uint32_t Rate() const { return format_.rate; }
  uint32_t Bits() const { return format_.bits; }
  uint32_t Channels() const { return format_.channels; }
  uint32_t FrameBytes() const { return format_.channels * format_.bits / 8; }
  // 100-nanosecond units; 0 when the file does not tell.
  int64_t Duration() const { return pipeline_->Duration(); }
  // Bytes of the whole stream; with an unknown duration, as many as the decoder delivers.
  uint64_t Total() const { return total_; }
  bool KnownLength() const { return known_; }

  // Up to `out.size()` bytes (cut to what remains): the delivered count. With a known length,
  // the part the decoder does not fill is silence and still counts as delivered.
  size_t Read(std::span<uint8_t> out);
  // Back to the start; or to `milliseconds` in (a whole number of sample frames).
  void Restart();
  void Seek(uint64_t milliseconds);

 private:
  explicit MediaSound(std::unique_ptr<platform::MediaPipeline> pipeline);

  std::unique_ptr<platform::MediaPipeline> pipeline_;
  platform::MediaSoundFormat format_;
  platform::MediaSample held_;
  size_t heldUsed_ = 0;
  bool ended_ = false;
  bool known_ = true;
  uint64_t total_ = 0;
  uint64_t remaining_ = 0;
};

}  // namespace sound
