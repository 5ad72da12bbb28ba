// The null sound device: streams play at the pace of a millisecond clock, with nothing to hear.
// Whatever they played is mixed and, when asked, written to a WAV file.
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/wav_file.h"

namespace platform {
namespace {

// Time is mixed in slices of at most this many milliseconds, so a jump of the clock costs
// bounded memory.
constexpr uint32_t kSliceMs = 100;

struct StreamState {
  PcmFormat format;
  AudioPull pull;
  bool playing = false;
  uint64_t played = 0;    // bytes the callback delivered
  uint64_t playedMs = 0;  // time spent playing
  uint64_t frames = 0;    // sample frames asked for so far
};

// Shared by the device and its streams, so that neither outliving the other goes wrong.
class NullCore {
 public:
  explicit NullCore(const AudioDeviceOptions& options)
      : clock_(options.clock ? options.clock : std::function<uint32_t()>(NowMilliseconds)),
        captureFormat_(options.captureFormat) {
    lastMs_ = clock_();
  }

  bool CreateCapture(const std::string& path) {
    if (!wav_.Create(path, captureFormat_)) {
      return false;
    }
    capturing_ = true;
    formatKnown_ = captureFormat_.sampleRate != 0;
    if (!formatKnown_) {
      captureFormat_.sampleRate = 22050;  // kept only if no stream ever opens
      wav_.SetFormat(captureFormat_);
    }
    return true;
  }

  void Finish() {
    std::lock_guard guard(lock_);
    AdvanceLocked();
    wav_.Finish();
    capturing_ = false;
    finished_ = true;
  }

  void Attach(StreamState* stream) {
    std::lock_guard guard(lock_);
    AdvanceLocked();
    if (capturing_ && !formatKnown_) {
      // The capture takes the first stream's rate and channels.
      formatKnown_ = true;
      captureFormat_.sampleRate = stream->format.sampleRate;
      captureFormat_.channels = stream->format.channels;
      wav_.SetFormat(captureFormat_);
      captureBaseMs_ = deviceMs_;
      outFrames_ = 0;
    }
    streams_.push_back(stream);
  }

  void Detach(StreamState* stream) {
    std::lock_guard guard(lock_);
    AdvanceLocked();
    std::erase(streams_, stream);
  }

  // Runs `change` on the stream after the device caught up with the clock.
  template <typename Change>
  auto Update(Change change) {
    std::lock_guard guard(lock_);
    AdvanceLocked();
    return change();
  }

 private:
  void AdvanceLocked() {
    const uint32_t now = clock_();
    uint32_t elapsed = now - lastMs_;  // wraps correctly
    lastMs_ = now;
    if (finished_) {
      return;
    }
    const bool anyPlaying = std::any_of(streams_.begin(), streams_.end(),
                                        [](const StreamState* s) { return s->playing; });
    if (!anyPlaying && !(capturing_ && formatKnown_ && !wav_.Full())) {
      // Nothing to pull and nothing to write: only the device's time moves on.
      deviceMs_ += elapsed;
      if (formatKnown_) {
        outFrames_ = captureFormat_.sampleRate * (deviceMs_ - captureBaseMs_) / 1000;
      }
      return;
    }
    while (elapsed > 0) {
      const uint32_t slice = std::min(elapsed, kSliceMs);
      MixSlice(slice);
      elapsed -= slice;
    }
  }

  void MixSlice(uint32_t ms) {
    deviceMs_ += ms;
    const bool writing = capturing_ && formatKnown_;
    size_t outCount = 0;
    if (writing) {
      const uint64_t due = captureFormat_.sampleRate * (deviceMs_ - captureBaseMs_) / 1000;
      outCount = static_cast<size_t>(due - outFrames_);
      outFrames_ = due;
      mix_.assign(outCount * captureFormat_.channels, 0);
    }
    for (StreamState* stream : streams_) {
      if (!stream->playing) {
        continue;
      }
      stream->playedMs += ms;
      const uint64_t due = stream->format.sampleRate * stream->playedMs / 1000;
      const size_t frames = static_cast<size_t>(due - stream->frames);
      stream->frames = due;
      const size_t got = PullFrames(stream->pull, stream->format, frames, pulled_);
      stream->played += got;
      if (writing) {
        MixInto(mix_, captureFormat_.channels, outCount,
                std::span<const uint8_t>(pulled_.data(), got), stream->format, frames);
      }
    }
    if (writing && outCount > 0) {
      bytes_.resize(mix_.size() * (captureFormat_.bitsPerSample / 8u));
      wav_.Write(std::span<const uint8_t>(bytes_.data(),
                                          StoreMix(mix_, captureFormat_.bitsPerSample, bytes_)));
    }
  }

  std::mutex lock_;
  std::function<uint32_t()> clock_;
  uint32_t lastMs_ = 0;
  uint64_t deviceMs_ = 0;
  std::vector<StreamState*> streams_;
  bool finished_ = false;

  WavFile wav_;
  bool capturing_ = false;
  bool formatKnown_ = false;
  PcmFormat captureFormat_;
  uint64_t captureBaseMs_ = 0;
  uint64_t outFrames_ = 0;
  std::vector<int32_t> mix_;
  std::vector<uint8_t> pulled_;
  std::vector<uint8_t> bytes_;
};

class NullStream final : public AudioStream {
 public:
  NullStream(std::shared_ptr<NullCore> core, const PcmFormat& format, AudioPull pull)
      : core_(std::move(core)) {
    state_.format = format;
    state_.pull = std::move(pull);
    core_->Attach(&state_);
  }

  ~NullStream() override { core_->Detach(&state_); }

  bool Start() override {
    return core_->Update([this] {
      state_.playing = true;
      return true;
    });
  }

  void Stop() override {
    core_->Update([this] { state_.playing = false; });
  }

  void Reset() override {
    core_->Update([this] { state_.played = 0; });
  }

  bool Playing() const override {
    return core_->Update([this] { return state_.playing; });
  }

  uint64_t PlayedBytes() override {
    return core_->Update([this] { return state_.played; });
  }

  const PcmFormat& Format() const override { return state_.format; }

 private:
  std::shared_ptr<NullCore> core_;
  StreamState state_;
};

class NullDevice final : public AudioDevice {
 public:
  explicit NullDevice(std::shared_ptr<NullCore> core) : core_(std::move(core)) {}
  ~NullDevice() override { core_->Finish(); }

  std::unique_ptr<AudioStream> OpenStream(const AudioStreamOptions& options,
                                          AudioPull pull) override {
    if (!options.format.Valid() || !pull) {
      return nullptr;
    }
    return std::make_unique<NullStream>(core_, options.format, std::move(pull));
  }

  void Service() override {
    core_->Update([] {});
  }

  bool IsNull() const override { return true; }

 private:
  std::shared_ptr<NullCore> core_;
};

}  // namespace

std::unique_ptr<AudioDevice> CreateNullAudioDevice(const AudioDeviceOptions& options) {
  auto core = std::make_shared<NullCore>(options);
  if (!options.captureWav.empty()) {
    PcmFormat format = options.captureFormat;
    if (format.sampleRate != 0 && !format.Valid()) {
      return nullptr;
    }
    if (!core->CreateCapture(options.captureWav)) {
      return nullptr;
    }
  }
  return std::make_unique<NullDevice>(std::move(core));
}

}  // namespace platform
