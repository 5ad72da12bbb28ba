// What both back ends share: the event queue, the message boxes, the sound device and the clock.
#include "platform/backend.h"

#include <cstdlib>
#include <utility>

#include "platform/clock.h"

namespace platform {

Backend::Backend(std::unique_ptr<EventBackend> nativeEvents)
    : events_(std::move(nativeEvents)), boxes_(ProcessMessageBoxes()) {}

// The display goes before the event source it reads the focus from (members go in reverse).
Backend::~Backend() = default;

Display& Backend::Screen() {
  // events_ is declared before display_, so it is built first and destroyed last, and outlives the
  // display that is handed it.
  if (!display_) display_ = MakeDisplay(events_);
  return *display_;
}

std::shared_ptr<AudioDevice> Backend::Audio() {
  // Default options, not low latency. If the capture file cannot be created, audio_ stays null and
  // is returned null, and the next call tries again.
  if (!audio_) OpenAudio(DefaultAudioOptions(), false);
  return audio_;
}

bool Backend::OpenAudio(const AudioDeviceOptions& options, bool lowLatency) {
  // The new device is built before anything is replaced, so a failure leaves the old device and
  // its lowLatency_ setting untouched.
  std::shared_ptr<AudioDevice> device = CreateAudioDevice(options);
  if (!device) return false;  // the device in use stays
  audio_ = std::move(device);
  lowLatency_ = lowLatency;
  return true;
}

void Backend::CloseAudio() {
  audio_.reset();
  lowLatency_ = false;
}

uint32_t Backend::Now() const { return NowMilliseconds(); }
void Backend::Sleep(uint32_t ms) const { SleepMilliseconds(ms); }
void Backend::UseVirtualClock(bool on) const { platform::UseVirtualClock(on); }

std::unique_ptr<Backend> CreateBackend(const BackendOptions& options) {
  std::unique_ptr<Backend> backend = ChooseDisplayBackend(options.headless) == DisplayBackend::Window
                                         ? CreateSdlBackend(options.window)
                                         : CreateHeadlessBackend();
  // Options are applied after the back end exists. The key-list error text is dropped, so a
  // malformed list simply queues nothing.
  if (options.virtualClock) backend->UseVirtualClock(true);
  if (!options.answers.empty()) backend->Boxes().SetScriptedAnswers(options.answers);
  if (!options.keys.empty()) {
    std::string error;
    backend->Events().InjectKeyList(options.keys, error);
  }
  return backend;
}

std::unique_ptr<Backend> CreateBackend(DisplayBackend kind) {
  // This overload applies no clock, answers or keys.
  return kind == DisplayBackend::Window ? CreateSdlBackend() : CreateHeadlessBackend();
}

AudioDeviceOptions DefaultAudioOptions() {
  AudioDeviceOptions options;
  // An empty QUARN_SOUND_CAPTURE counts as unset. Any other value forces the null device and names
  // its capture file.
  if (const char* capture = std::getenv("QUARN_SOUND_CAPTURE"); capture != nullptr && capture[0] != '\0') {
    options.backend = AudioBackend::Null;
    options.captureWav = capture;
  }
  return options;
}

}  // namespace platform
