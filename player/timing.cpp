// DELAY, DELAYUNTIL and SOUND: waits on the millisecond clock, and a tone for a time.
//
// SOUND plays a sine tone through the sound device for its duration; with no device (or a
// frequency outside 37-32767 Hz, the range tones were ever made for) it only waits as long.
#include "player/waiting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "player/command_table.h"
#include "player/screen.h"

namespace player {

namespace {

// Longest single sleep on the real clock, so messages are drained often enough.
constexpr uint32_t kWaitSliceMs = 10;
constexpr int32_t kLowestTone = 37;
constexpr int32_t kHighestTone = 32767;
constexpr uint32_t kToneRate = 44100;
constexpr double kToneAmplitude = 8000.0;

void SleepUpTo(Machine& m, Screen& screen, uint32_t remaining) {
  m.Display().Service();
  // The virtual clock jumps the whole way at once; the sound device catches up in slices.
  screen.Sleep(platform::VirtualClockInUse() ? remaining : std::min(remaining, kWaitSliceMs));
}

// A negative duration is a time already passed: no wait.
uint32_t Duration(int32_t ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0; }

void CmdDelay(Machine& m) { WaitFor(m, Duration(m.NeedNumber())); }

void CmdDelayUntil(Machine& m) { WaitUntil(m, static_cast<uint32_t>(m.NeedNumber())); }

// A sine tone of 16-bit mono samples; its phase lives with the device's callback.
std::unique_ptr<platform::AudioStream> OpenTone(platform::AudioDevice& device, int32_t frequency) {
  platform::AudioStreamOptions options;
  options.format = platform::PcmFormat{kToneRate, 16, 1};
  const double step = 2.0 * std::numbers::pi * frequency / kToneRate;
  auto phase = std::make_shared<double>(0.0);
  return device.OpenStream(options, [phase, step](std::span<uint8_t> out) {
    const size_t samples = out.size() / 2;
    for (size_t i = 0; i < samples; ++i) {
      const auto value = static_cast<int16_t>(std::lround(kToneAmplitude * std::sin(*phase)));
      const auto bits = static_cast<uint16_t>(value);
      out[2 * i] = static_cast<uint8_t>(bits & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>(bits >> 8);
      *phase += step;
      if (*phase >= 2.0 * std::numbers::pi) *phase -= 2.0 * std::numbers::pi;
    }
    return samples * 2;
  });
}

void CmdSound(Machine& m) {
  const int32_t frequency = m.NeedNumber();
  const int32_t duration = m.NeedNumber();
  std::unique_ptr<platform::AudioStream> tone;
  std::shared_ptr<platform::AudioDevice> device;
  platform::Backend* backend = m.Display().Backend();
  if (backend != nullptr && frequency >= kLowestTone && frequency <= kHighestTone && duration > 0) {
    device = backend->Audio();
    if (device) tone = OpenTone(*device, frequency);
    if (tone && !tone->Start()) tone.reset();
  }
  WaitFor(m, Duration(duration));
  if (tone) tone->Stop();
}

constexpr std::array kRows = {
    CommandRow{"DELAY", CmdDelay},
    CommandRow{"DELAYUNTIL", CmdDelayUntil},
    CommandRow{"SOUND", CmdSound},
};

}  // namespace

void WaitFor(Machine& m, uint32_t ms) {
  Screen& screen = Screen::Of(m);
  const uint32_t start = screen.Now();
  for (uint32_t passed = 0; passed < ms; passed = screen.Now() - start) {
    SleepUpTo(m, screen, ms - passed);
  }
}

void WaitUntil(Machine& m, uint32_t target) {
  Screen& screen = Screen::Of(m);
  for (uint32_t now = screen.Now(); now < target; now = screen.Now()) {
    SleepUpTo(m, screen, target - now);
  }
}

CommandRows TimingCommands() { return kRows; }

}  // namespace player
