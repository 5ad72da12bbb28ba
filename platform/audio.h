#pragma once
// Sound output: PCM streams that the device pulls data from, mixed together.
//
// Each stream has its own format and a callback that fills the device's buffer with the next
// bytes of the stream. The played position of a stream counts the bytes its callback handed
// over and the device consumed; it only grows, until Reset().
//
// Threads and the callback:
// - With a sound card the callback runs on the device's own thread; with the null device it
//   runs on the caller's thread, inside Service(), PlayedBytes(), Start(), Stop(), Reset() and
//   stream destruction. Code must therefore never call into this interface while holding a
//   lock that its callback takes.
// - A stream's callback never runs twice at once; the callbacks of one device run one after
//   the other on the same thread. A callback must not block and must not call into this
//   interface.
// - Once Stop() or the stream's destructor has returned, its callback is not running and is not
//   called again (until Start()).
// - Whatever the callback shares with the rest of the program (ring buffer positions, queued
//   byte counts) needs atomics or a lock of its own.
//
// Back ends: the system's sound device (comes with the windowed display) and the null device of
// headless runs, whose streams play at the pace of the platform clock (real or virtual) and
// whose mixed output can be written to a WAV file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct PcmFormat {
  uint32_t sampleRate = 22050;  // 1 to 384000
  uint8_t bitsPerSample = 16;   // 8 (unsigned) or 16 (signed, little-endian)
  uint8_t channels = 1;         // 1 or 2 (interleaved, left first)

  uint32_t BlockAlign() const { return uint32_t{channels} * (bitsPerSample / 8u); }
  uint32_t BytesPerSecond() const { return sampleRate * BlockAlign(); }
  bool Valid() const {
    return sampleRate >= 1 && sampleRate <= 384000 && (bitsPerSample == 8 || bitsPerSample == 16) &&
           (channels == 1 || channels == 2);
  }
};

// Fills `out` (a whole number of sample frames) from the start and returns the bytes written.
// Fewer than asked means the stream has nothing more for now: the rest plays as silence and
// does not count as played.
using AudioPull = std::function<size_t(std::span<uint8_t> out)>;

struct AudioStreamOptions {
  PcmFormat format;
  bool lowLatency = false;  // ask for small device buffers (more wake-ups, less delay)
};

class AudioStream {
 public:
  virtual ~AudioStream() = default;  // stops the stream and detaches it from the device

  // A new stream is stopped. Start() begins pulling; false when the device cannot play it.
  virtual bool Start() = 0;
  // Stops pulling and releases what the device holds of the stream; the position stays.
  virtual void Stop() = 0;
  // Forgets what the device holds of the stream; the position starts again at 0.
  virtual void Reset() = 0;
  virtual bool Playing() const = 0;
  // Bytes of the stream played so far.
  virtual uint64_t PlayedBytes() = 0;
  virtual const PcmFormat& Format() const = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;  // every stream must be destroyed first

  // A stopped stream, or nullptr when the format is invalid or the device refuses it.
  virtual std::unique_ptr<AudioStream> OpenStream(const AudioStreamOptions& options,
                                                  AudioPull pull) = 0;
  // Lets a device without a thread of its own catch up with the clock (the player calls it
  // between commands and while waiting); harmless for the others.
  virtual void Service() = 0;
  virtual bool IsNull() const = 0;
};

enum class AudioBackend { Automatic, System, Null };

struct AudioDeviceOptions {
  AudioBackend backend = AudioBackend::Automatic;
  // Null device: write the mixed output to this WAV file (host path) while it runs.
  std::string captureWav;
  // Format of the capture; a sample rate of 0 means that of the first stream opened, with its
  // channel count and 16 bits.
  PcmFormat captureFormat{0, 16, 2};
  // Null device: the millisecond clock it follows; empty means the platform clock.
  std::function<uint32_t()> clock;
};

// Automatic picks the system's device when one can be opened, else the null device. Returns
// nullptr only when the capture file cannot be created.
std::unique_ptr<AudioDevice> CreateAudioDevice(const AudioDeviceOptions& options);
std::unique_ptr<AudioDevice> CreateNullAudioDevice(const AudioDeviceOptions& options);

// Asks `pull` for `frames` sample frames of `format` into `scratch` (resized to fit) and
// returns the bytes it gave, cut to whole frames.
size_t PullFrames(const AudioPull& pull, const PcmFormat& format, size_t frames,
                  std::vector<uint8_t>& scratch);

// Adds `count` sample frames of `source` (format `from`) into the 32-bit accumulator `mix`
// (`channels` per frame, 16-bit scale), taking frame i of the output from frame
// i * sourceFrames / count of the source (nearest-sample rate conversion). 8-bit samples are
// centred and scaled to 16 bits; mono is copied to both sides, stereo averaged for mono.
void MixInto(std::span<int32_t> mix, int channels, size_t count, std::span<const uint8_t> source,
             const PcmFormat& from, size_t sourceFrames);
// Clips the accumulator to 16-bit range and writes it as 8-bit unsigned or 16-bit signed
// little-endian samples; returns the bytes written to `out`.
size_t StoreMix(std::span<const int32_t> mix, int bitsPerSample, std::span<uint8_t> out);

}  // namespace platform
