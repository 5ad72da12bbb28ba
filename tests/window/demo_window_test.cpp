// The demo in a real window: the title scene plays against the X server, with the sound going to
// SDL's silent audio driver, and the window read back through the server mid-animation shows the
// scene's colours, moving. The test then leaves through the menu as a user would.
#include <X11/keysym.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"
#include "temp_folder.h"
#include "x_server.h"

namespace window_test {
namespace {

// Within the rounding of a 6-bit palette entry and of a 16-bit window texture.
bool Near(platform::Rgb got, platform::Rgb want) {
  return std::abs(got.red - want.red) <= 10 && std::abs(got.green - want.green) <= 10 &&
         std::abs(got.blue - want.blue) <= 10;
}

int CountNear(const platform::RgbImage& image, platform::Rgb want) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) count += Near(image.At(x, y), want) ? 1 : 0;
  }
  return count;
}

// The title scene at its full colours: the white title letters and the yellow star on their
// looping path (the generator's colours), and not yet the menu, whose dark blue panel lies on
// the title's first frame (the scene's own colours are all brighter).
bool ShowsTitleScene(const platform::RgbImage& image) {
  return CountNear(image, {250, 250, 250}) > 400 && CountNear(image, {255, 210, 40}) > 400 &&
         CountNear(image, {16, 24, 72}) < 100;
}

class DemoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Connected()) GTEST_SKIP() << "no X server (DISPLAY is not set or not reachable)";
  }
  XServer server_;
  quarn_test::TempFolder folder_;
};

TEST_F(DemoWindow, TitleScenePlaysInTheWindowWithSilentSound) {
  // In the folder of the demo's animations, the closing box answered as a user would, the
  // picture doubled; the sound goes to SDL's audio device, on its driver that discards it (not to
  // the silent device a headless setting would choose).
  const pid_t child = StartProgram({QUARNSCR_PATH, "--answer", "ok", "--scale", "2", DEMO_SCRIPT}, DEMO_MEDIA_DIR,
                                   folder_.Path(), {"SDL_AUDIODRIVER=dummy", "QUARN_HEADLESS=0"});
  ASSERT_NE(child, 0);

  XWindowId window = 0;
  platform::RgbImage first;
  const bool playing = WithinSeconds(20, [&] {
    if (window == 0) window = server_.FindWindow("Quarn demo");
    return window != 0 && server_.Capture(window, first) && ShowsTitleScene(first);
  });
  // The scene moves: its shapes travel and its rings' colours turn from frame to frame.
  platform::RgbImage second;
  const bool moving = playing && WithinSeconds(3, [&] {
    return server_.Capture(window, second) && second.pixels != first.pixels && ShowsTitleScene(second);
  });

  // Out through the menu: Escape (ignored while the title plays) chooses goodbye there and then
  // ends the goodbye card; the program is killed when it does not end.
  int status = -1;
  bool ended = false;
  if (window != 0) {
    server_.Focus(window);
    for (int tries = 0; tries < 40 && !ended; ++tries) {
      server_.PressKey(XK_Escape);
      ended = WithinSeconds(1, [&] { return waitpid(child, &status, WNOHANG) == child; });
    }
  }
  if (!ended) EndedWithin(child, 0, status);

  ASSERT_NE(window, 0u) << "no window titled Quarn demo";
  EXPECT_EQ(first.width, 640);
  EXPECT_EQ(first.height, 400);
  EXPECT_FALSE(AllBlack(first));
  EXPECT_TRUE(playing) << "the window did not show the title scene's white title and yellow star";
  EXPECT_TRUE(moving) << "the title scene did not change between two captures";
  EXPECT_TRUE(ended) << "the demo did not end through its menu";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace window_test
