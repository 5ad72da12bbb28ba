// The SDL2 sound device, run on SDL's silent "dummy" driver: streams are pulled on SDL's own
// thread at the device's pace, and stopping, resetting and closing keep their promises.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/sdl_audio.h"

namespace platform {
namespace {

struct Counting {
  std::atomic<size_t> pulled{0};
  std::atomic<int> pulls{0};
  std::atomic<bool> otherThread{false};
  std::thread::id caller = std::this_thread::get_id();
  AudioPull Pull() {
    return [this](std::span<uint8_t> out) {
      ++pulls;
      if (std::this_thread::get_id() != caller) otherThread = true;
      std::fill(out.begin(), out.end(), uint8_t{0x80});
      pulled += out.size();
      return out.size();
    };
  }
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    timespec pause{0, 5000000};
    nanosleep(&pause, nullptr);
  }
  return done();
}

TEST(SdlAudio, StreamsArePulledOnTheDeviceThreadAndStopWhenAsked) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto device = CreateSdlAudioDevice();
  if (!device) GTEST_SKIP() << "SDL offers no dummy sound driver here";
  EXPECT_FALSE(device->IsNull());
  Counting a;
  Counting b;
  AudioStreamOptions options;
  options.format = {22050, 8, 1};
  auto first = device->OpenStream(options, a.Pull());
  options.format = {44100, 16, 2};
  auto second = device->OpenStream(options, b.Pull());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(device->OpenStream(AudioStreamOptions{{0, 16, 1}, false}, a.Pull()), nullptr);
  EXPECT_EQ(a.pulls.load(), 0);  // a new stream is stopped
  ASSERT_TRUE(first->Start());
  ASSERT_TRUE(second->Start());
  ASSERT_TRUE(WaitFor([&] { return first->PlayedBytes() > 0 && second->PlayedBytes() > 0; }));
  EXPECT_TRUE(a.otherThread.load());
  // The rates differ by four times the bytes: both streams advance at their own pace.
  const double ratio = static_cast<double>(b.pulled.load()) / static_cast<double>(a.pulled.load());
  EXPECT_NEAR(ratio, 8.0, 2.0);

  first->Stop();
  const size_t stopped = a.pulled.load();
  const uint64_t position = first->PlayedBytes();
  ASSERT_TRUE(WaitFor([&] { return b.pulled.load() > stopped * 8 + 20000; }));
  EXPECT_EQ(a.pulled.load(), stopped);
  EXPECT_EQ(first->PlayedBytes(), position);
  second->Reset();
  EXPECT_LT(second->PlayedBytes(), 20000u);
  second.reset();  // closing while the device runs
  first.reset();
}

}  // namespace
}  // namespace platform
