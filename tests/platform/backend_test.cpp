#include <string>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/clock.h"

namespace platform {
namespace {

// What a program's --keys, --answer and --virtual-clock options ask for is what its back end
// delivers: keys, clicks, focus and close requests come out of the back end's event queue in
// order, the answers answer its boxes.
TEST(Backend, ProgramOptionsReachItsQueueBoxesAndClock) {
  BackendOptions options;
  options.headless = true;
  options.virtualClock = true;
  options.answers = {MessageAnswer::No};
  options.keys = "a,LEFT MOUSE@3:4,FOCUS OFF,CLOSE,DELAY,ENTER";
  const auto backend = CreateBackend(options);
  ASSERT_EQ(backend->Kind(), DisplayBackend::Headless);
  ASSERT_TRUE(backend->Screen().Open({8, 8, "t", kCentred, kCentred, {}}));

  EventSource& events = backend->Events();
  InputEvent event;
  auto next = [&](EventType type) {
    if (!events.Poll(event)) return false;
    return event.type == type;
  };
  EXPECT_TRUE(next(EventType::KeyDown));
  EXPECT_TRUE(next(EventType::Char));
  EXPECT_EQ(event.character, 'a');
  EXPECT_TRUE(next(EventType::MouseMove));
  EXPECT_TRUE(next(EventType::ButtonDown));
  EXPECT_EQ(event.x, 3);
  EXPECT_EQ(event.y, 4);
  EXPECT_TRUE(next(EventType::ButtonUp));
  EXPECT_TRUE(next(EventType::Focus));
  EXPECT_FALSE(backend->Screen().HasFocus());
  EXPECT_TRUE(next(EventType::Close));
  EXPECT_FALSE(events.Poll(event));  // held back by the DELAY
  EXPECT_TRUE(events.TakeTimeout());
  EXPECT_TRUE(next(EventType::KeyDown));
  EXPECT_EQ(event.virtualKey, vk::kReturn);
  EXPECT_TRUE(next(EventType::Char));
  EXPECT_TRUE(events.InputExhausted());

  MessageBoxStyle style;
  style.buttons = MessageButtons::YesNo;
  testing::internal::CaptureStderr();
  EXPECT_EQ(backend->ShowMessageBox("c", "t", style), MessageAnswer::No);
  EXPECT_EQ(backend->ShowMessageBox("c", "t", style), MessageAnswer::Yes);  // the default again
  testing::internal::GetCapturedStderr();

  EXPECT_TRUE(VirtualClockInUse());
  const uint32_t before = backend->Now();
  backend->Sleep(1000);
  EXPECT_EQ(backend->Now() - before, 1000u);
  backend->UseVirtualClock(false);
}

TEST(Backend, MalformedKeysQueueNothing) {
  BackendOptions options;
  options.headless = true;
  options.keys = "a,NOSUCHKEY";
  const auto backend = CreateBackend(options);
  InputEvent event;
  EXPECT_FALSE(backend->Events().Poll(event));
}

// A stream keeps its device alive after the back end let go of it; the device closes (and its
// capture is finished) with the last stream.
TEST(Backend, StreamsShareTheSoundDevice) {
  const auto backend = CreateHeadlessBackend();
  AudioDeviceOptions options;
  options.backend = AudioBackend::Null;
  ASSERT_TRUE(backend->OpenAudio(options, true));
  EXPECT_TRUE(backend->LowLatencyAudio());
  std::weak_ptr<AudioDevice> device = backend->Audio();
  auto stream = backend->Audio()->OpenStream({}, [](std::span<uint8_t>) { return size_t{0}; });
  ASSERT_TRUE(stream);
  std::shared_ptr<AudioDevice> held = backend->Audio();
  backend->CloseAudio();
  EXPECT_FALSE(backend->AudioOpen());
  EXPECT_FALSE(backend->LowLatencyAudio());
  EXPECT_FALSE(device.expired());
  stream.reset();
  held.reset();
  EXPECT_TRUE(device.expired());
  // The next use opens the default device again.
  EXPECT_TRUE(backend->Audio());
}

}  // namespace
}  // namespace platform
