// The status window on a real X server: it shows the picture drawn for its view, and a click on
// its button, Enter, and its close box arrive as the front end's inputs.
#include <X11/keysym.h>
#include <time.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/status_display.h"
#include "platform/status_window_picture.h"
#include "x_server.h"

namespace window_test {
namespace {

// Polls done every 20 ms for 250 rounds, about five seconds, then checks once more so a condition
// that came true during the last pause still counts.
bool Within5Seconds(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    timespec pause{0, 20 * 1000000};
    nanosleep(&pause, nullptr);
  }
  return done();
}

class StatusWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Connected()) GTEST_SKIP() << "no X server (DISPLAY is not set or not reachable)";
  }
  XServer server_;
};

TEST_F(StatusWindowTest, ShowsItsTextsAndTakesTheButtonAndTheCloseBox) {
  const std::string title = "Quarn status test";
  auto window = platform::CreateStatusWindow(title);
  ASSERT_NE(window, nullptr);
  platform::StatusView view;
  view.title = title;
  view.footer = "input.avi";
  view.line = "Frame 30 of 120";
  view.progress = platform::StatusProgress{30, 120, 12.5, 7, "frames"};
  window->Show(view, true);

  XWindowId id = 0;
  ASSERT_TRUE(Within5Seconds([&] {
    // Each round polls the window without waiting before asking the server for a window of that
    // title.
    window->Poll(0);
    return (id = server_.FindWindow(title)) != 0;
  }));
  const auto layout = platform::LayoutStatusWindow();
  // The reference picture comes from the same view and layout the window uses, so the capture must
  // match it pixel for pixel, with no leeway.
  const auto drawn = platform::DrawStatusWindow(view, layout, false);
  std::string where;
  const bool shown = Within5Seconds([&] {
    // Show is repeated each round, so a capture taken before the window was drawn is followed by a
    // fresh draw.
    window->Show(view, true);
    platform::RgbImage image;
    if (!server_.Capture(id, image) || image.width != layout.width || image.height != layout.height) {
      where = "size " + std::to_string(image.width) + "x" + std::to_string(image.height);
      return false;
    }
    for (int y = 0; y < layout.height; ++y) {
      for (int x = 0; x < layout.width; ++x) {
        // drawn holds one 0xRRGGBB word per pixel, row by row; the shifts and uint8_t casts take
        // out red, green and blue, e.g. 0x336699 gives 51, 102, 153.
        const uint32_t pixel = drawn[static_cast<size_t>(y * layout.width + x)];
        const platform::Rgb expected{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                     static_cast<uint8_t>(pixel)};
        if (!(image.At(x, y) == expected)) {
          where = "pixel " + std::to_string(x) + "," + std::to_string(y);
          return false;
        }
      }
    }
    return true;
  });
  EXPECT_TRUE(shown) << where;

  // Polls with a 10 ms wait until an input other than None arrives, giving None after about five
  // seconds.
  const auto next = [&] {
    platform::StatusInput input = platform::StatusInput::None;
    Within5Seconds([&] { return (input = window->Poll(10)) != platform::StatusInput::None; });
    return input;
  };
  // The centre of the button in window coordinates, taken from the same layout the reference
  // picture used.
  server_.MovePointer(id, layout.button.x + layout.button.width / 2, layout.button.y + layout.button.height / 2);
  server_.Click(1);
  EXPECT_EQ(next(), platform::StatusInput::ButtonPressed) << "a click on the button";
  // The click at 5,5 lies beside the button; it must give no press, which the next check and the
  // count of two presses confirm.
  server_.MovePointer(id, 5, 5);
  server_.Click(1);
  server_.Focus(id);
  server_.PressKey(XK_Return);
  EXPECT_EQ(next(), platform::StatusInput::ButtonPressed) << "Enter, and no press from the click beside the button";
  // Two presses: the click on the button and Enter.
  EXPECT_EQ(window->Presses(), 2u);
  server_.RequestClose(id);
  EXPECT_EQ(next(), platform::StatusInput::CloseRequested);
}

}  // namespace
}  // namespace window_test
