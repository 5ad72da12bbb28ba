// The quarnscr program with a real window: a small drawing script runs against the X server,
// and the window read back through the server is the picture the program's own --screenshot
// writes at its end.
#include <png.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program_run.h"
#include "temp_folder.h"
#include "x_server.h"

namespace window_test {
namespace {

bool ReadPng(const std::string& path, platform::RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  const bool ok = png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Connected()) GTEST_SKIP() << "no X server (DISPLAY is not set or not reachable)";
  }
  XServer server_;
  quarn_test::TempFolder folder_;
};

TEST_F(ProgramWindow, DrawnScriptShowsInTheWindowAsInItsScreenshot) {
  const std::filesystem::path script = folder_.Path() / "draw.ss";
  const std::filesystem::path shot = folder_.Path() / "shot.png";
  // Standard windows (no accelerated path), so the window's colours are the palette's exactly.
  // The picture turns red through a palette fade, a box, a line, a frame and text go on it, and
  // the script keeps its window until the window loses the keyboard focus.
  std::ofstream(script) << "SCREENSETTINGS 3\n"
                           "SCREENWINDOWTITLE \"Quarn program test\"\n"
                           "SCREENGRAPHICS R 40 24\n"
                           "SCREENFADESPEED 0\n"
                           "BITMAPALLOC B 4 4\n"
                           "BITMAPSETPALETTEVALUE B 0 3158271\n"
                           "BITMAPFADEINPALETTE B\n"
                           "SCREENFILLEDBOX 4 4 12 8 200\n"
                           "SCREENLINE 0 23 39 0 255\n"
                           "SCREENBOX 20 2 18 10 63\n"
                           "TEXTCOLOR 63\n"
                           "TEXT \"Hi\"\n"
                           ":WAIT\n"
                           "SCREENWINDOWHASFOCUS F\n"
                           "IF F = 1 GOTO \"WAIT\"\n"
                           "EXIT\n";
  std::string program = QUARNSCR_PATH;
  // The closing box at the end is answered, as a user would.
  std::string answer = "--answer";
  std::string ok = "ok";
  std::string scale = "--scale";
  std::string two = "2";
  std::string screenshot = "--screenshot";
  std::string shotName = shot.string();
  // Run inside the folder: on quarnscr's command line a word starting with "/" is a switch.
  std::string scriptName = "draw.ss";
  const pid_t child = StartProgram({program, answer, ok, scale, two, screenshot, shotName, scriptName}, folder_.Path(),
                                   folder_.Path());
  ASSERT_NE(child, 0);

  XWindowId window = 0;
  platform::RgbImage captured;
  const bool drawn = WithinSeconds(10, [&] {
    if (window == 0) window = server_.FindWindow("Quarn program test");
    return window != 0 && server_.Capture(window, captured) && !AllBlack(captured);
  });
  if (window != 0) {
    // Focus in, then away: the script's wait loop ends and the program writes its screenshot.
    server_.Focus(window);
    WithinSeconds(1, [] { return false; });
    if (drawn) server_.Capture(window, captured);
    server_.FocusNothing();
  }
  int status = -1;
  const bool ended = EndedWithin(child, window != 0 ? 10 : 0, status);
  ASSERT_NE(window, 0u) << "no window titled Quarn program test";
  ASSERT_TRUE(drawn) << "the window stayed black";
  ASSERT_TRUE(ended) << "the script did not end when the window lost the focus";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  platform::RgbImage expected;
  ASSERT_TRUE(ReadPng(shot.string(), expected));
  ASSERT_EQ(expected.width, 40);
  ASSERT_EQ(expected.height, 24);
  ASSERT_EQ(captured.width, 80);
  ASSERT_EQ(captured.height, 48);
  for (int y = 0; y < captured.height; ++y) {
    for (int x = 0; x < captured.width; ++x) {
      ASSERT_EQ(captured.At(x, y), expected.At(x / 2, y / 2)) << "window pixel " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace window_test
