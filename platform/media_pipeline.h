#pragma once
// Movies and sound files read through the system's media framework (GStreamer): one pipeline
// per open file decodes the first video or the first sound stream and ends in the library's
// own sink, the "Media Reader", which hands the decoded samples to the reading thread one at a
// time. The pipeline runs unsynchronised (samples flow as fast as they are taken), shows no
// window and plays no sound. Errors of the pipeline are polled with bounded waits, so a file
// that cannot be decoded fails at once with the framework's reason instead of hanging.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace platform {

enum class MediaStream { Video, Sound };

// Decoded pictures are 32-bit rows, top row first: blue, green, red and either an unused byte
// or alpha.
struct MediaVideoFormat {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;  // bytes per row
  bool alpha = false;
};

// Decoded sound is interleaved PCM: 8-bit unsigned or 16-bit signed little-endian samples in
// one or two channels at the source's rate.
struct MediaSoundFormat {
  uint32_t rate = 0;
  uint32_t bits = 0;
  uint32_t channels = 0;
};

// One decoded sample, valid until the next call of Next, Seek, Restart or the destructor.
struct MediaSample {
  std::span<const uint8_t> data;
  int64_t start = 0;  // 100-nanosecond units from the start of the stream
  int64_t end = 0;
  bool formatChanged = false;  // the format was read again for this sample
};

enum class MediaOpenStatus {
  Opened,
  NotMedia,     // the framework does not know the file's type
  NoStream,     // a known type without a stream of the wanted kind
  Failed,       // the framework's reason is in the error
};

// Turns the media framework off for the process: every later open finds no media. Fuzz
// targets of our own readers call it, so that inputs those decline are not handed on to it.
void DisableMediaFramework();

class MediaPipeline {
 public:
  // Opens `name` (looked up with `lookup`) and decodes until the first sample of the wanted
  // stream is ready. Null with `status` and `error` set when that fails.
  static std::unique_ptr<MediaPipeline> Open(std::string_view name, NameLookup lookup, MediaStream stream,
                                             MediaOpenStatus& status, std::string& error);
  ~MediaPipeline();
  MediaPipeline(const MediaPipeline&) = delete;
  MediaPipeline& operator=(const MediaPipeline&) = delete;

  bool Seekable() const;
  // Duration of the stream in 100-nanosecond units; 0 when the file does not tell it.
  int64_t Duration() const;
  // Frames of the video stream as the demultiplexer counts them; 0 when it does not.
  int64_t FrameCount() const;
  // Frames per second from the decoded format; 0/0 when it has none (or a variable rate).
  uint32_t RateNumerator() const;
  uint32_t RateDenominator() const;
  // True when the decoded video came from an MPEG-1 or MPEG-2 video stream; the stream's
  // sequence header when its parser reported one (else empty).
  bool FromMpegVideo() const;
  std::span<const uint8_t> MpegSequenceHeader() const;
  // A video pipeline: the file also has a sound stream (left undecoded).
  bool HasSound() const;
  const MediaVideoFormat& Video() const;
  const MediaSoundFormat& Sound() const;

  // Releases the held sample and waits for the next one; false at the end of the stream, with
  // `error` set when the pipeline failed instead.
  bool Next(MediaSample& sample, std::string& error);
  // Flushes and continues from `time` (100-nanosecond units), accurately; false when the
  // pipeline refuses. Restart stops the pipeline and reads the file again from its start.
  bool Seek(int64_t time, std::string& error);
  bool Restart(std::string& error);

 private:
  struct Impl;
  explicit MediaPipeline(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
