// The system sound device through SDL2: one device opened in 16-bit at the device's rate, whose
// callback (on SDL's audio thread) pulls every playing stream at its own rate and mixes them.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/audio.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_session.h"

namespace platform {
namespace {

constexpr int kDefaultSamples = 2048;    // about 46 ms at 44.1 kHz
constexpr int kLowLatencySamples = 512;  // about 12 ms

class SdlDevice;

struct SdlStreamState {
  PcmFormat format;
  AudioPull pull;
  bool playing = false;
  uint64_t delivered = 0;    // bytes the callback took from the stream
  uint64_t deviceFrames = 0; // device frames mixed since the stream (re)started
  uint64_t frames = 0;       // stream frames pulled since then
};

class SdlDevice final : public AudioDevice {
 public:
  SdlDevice() = default;
  ~SdlDevice() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }

  bool Open(int samples) {
    if (!audio_.Started()) return false;
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);
      device_ = 0;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(samples);
    want.callback = &SdlDevice::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0 || have_.channels < 1 || have_.freq <= 0) return false;
    channels_ = std::min<int>(have_.channels, 2);
    samples_ = have_.samples;
    mix_.assign(static_cast<size_t>(samples_) * 2 * 2, 0);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  std::unique_ptr<AudioStream> OpenStream(const AudioStreamOptions& options, AudioPull pull) override;
  void Service() override {}
  bool IsNull() const override { return false; }

  void Lock() { SDL_LockAudioDevice(device_); }
  void Unlock() { SDL_UnlockAudioDevice(device_); }
  void Attach(SdlStreamState* s) {
    Lock();
    streams_.push_back(s);
    Unlock();
  }
  void Detach(SdlStreamState* s) {
    Lock();
    std::erase(streams_, s);
    Unlock();
  }
  // Bytes of a stream still inside the device's buffer when the callback returns.
  uint64_t InFlight(const PcmFormat& format) const {
    return uint64_t{static_cast<uint32_t>(samples_)} * format.sampleRate / static_cast<uint32_t>(have_.freq) *
           format.BlockAlign();
  }

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int length) {
    static_cast<SdlDevice*>(self)->Mix(stream, length);
  }

  void Mix(Uint8* out, int length) {
    const size_t bytesPerFrame = static_cast<size_t>(have_.channels) * 2;
    const size_t count = static_cast<size_t>(length) / bytesPerFrame;
    const size_t values = count * static_cast<size_t>(channels_);
    if (mix_.size() < values) mix_.resize(values);  // only if SDL changed its buffer size
    std::fill(mix_.begin(), mix_.begin() + static_cast<ptrdiff_t>(values), 0);
    const std::span<int32_t> mix(mix_.data(), values);
    for (SdlStreamState* s : streams_) {
      if (!s->playing) continue;
      s->deviceFrames += count;
      const uint64_t due = s->deviceFrames * s->format.sampleRate / static_cast<uint32_t>(have_.freq);
      const size_t frames = static_cast<size_t>(due - s->frames);
      s->frames = due;
      const size_t got = PullFrames(s->pull, s->format, frames, pulled_);
      s->delivered += got;
      MixInto(mix, channels_, count, std::span<const uint8_t>(pulled_.data(), got), s->format, frames);
    }
    std::vector<uint8_t>& bytes = bytes_;
    bytes.resize(values * 2);
    StoreMix(mix, 16, bytes);
    // A device with more than two channels gets the pair on its first two and silence after.
    std::fill(out, out + length, Uint8{0});
    for (size_t i = 0; i < count; ++i) {
      std::copy_n(bytes.data() + i * static_cast<size_t>(channels_) * 2, channels_ * 2, out + i * bytesPerFrame);
    }
  }

  SdlPart audio_{SDL_INIT_AUDIO};
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec have_{};
  int channels_ = 2;
  int samples_ = kDefaultSamples;
  std::vector<SdlStreamState*> streams_;  // changed only under the device lock
  std::vector<int32_t> mix_;
  std::vector<uint8_t> pulled_;
  std::vector<uint8_t> bytes_;
};

class SdlStream final : public AudioStream {
 public:
  SdlStream(SdlDevice* device, const PcmFormat& format, AudioPull pull) : device_(device) {
    state_.format = format;
    state_.pull = std::move(pull);
    device_->Attach(&state_);
  }
  ~SdlStream() override { device_->Detach(&state_); }

  bool Start() override {
    device_->Lock();
    if (!state_.playing) {
      state_.playing = true;
      state_.deviceFrames = 0;
      state_.frames = 0;
    }
    device_->Unlock();
    return true;
  }
  void Stop() override {
    device_->Lock();
    state_.playing = false;
    device_->Unlock();
  }
  void Reset() override {
    device_->Lock();
    state_.delivered = 0;
    state_.deviceFrames = 0;
    state_.frames = 0;
    device_->Unlock();
  }
  bool Playing() const override {
    device_->Lock();
    const bool playing = state_.playing;
    device_->Unlock();
    return playing;
  }
  uint64_t PlayedBytes() override {
    device_->Lock();
    const uint64_t delivered = state_.delivered;
    device_->Unlock();
    // What the callback handed over is still to be heard for one device buffer.
    const uint64_t inFlight = device_->InFlight(state_.format);
    return delivered > inFlight ? delivered - inFlight : 0;
  }
  const PcmFormat& Format() const override { return state_.format; }

 private:
  SdlDevice* device_;
  SdlStreamState state_;
};

std::unique_ptr<AudioStream> SdlDevice::OpenStream(const AudioStreamOptions& options, AudioPull pull) {
  if (!options.format.Valid() || !pull) return nullptr;
  if (streams_.empty() && options.lowLatency != (samples_ <= kLowLatencySamples)) {
    // The first stream decides the device's buffer size.
    if (!Open(options.lowLatency ? kLowLatencySamples : kDefaultSamples)) return nullptr;
  }
  return std::make_unique<SdlStream>(this, options.format, std::move(pull));
}

}  // namespace

std::unique_ptr<AudioDevice> CreateSdlAudioDevice() {
  auto device = std::make_unique<SdlDevice>();
  if (!device->Open(kDefaultSamples)) return nullptr;
  return device;
}

}  // namespace platform
