// The quarnscr program with a real window: a small drawing script runs against the X server,
// and the window read back through the server is the picture the program's own --screenshot
// writes at its end.
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "x_server.h"

extern char** environ;

namespace window_test {
namespace {

bool WithinSeconds(int seconds, const std::function<bool()>& done) {
  for (int i = 0; i < seconds * 50; ++i) {
    if (done()) return true;
    timespec pause{0, 20000000};
    nanosleep(&pause, nullptr);
  }
  return done();
}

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

bool AllBlack(const platform::RgbImage& image) {
  for (uint8_t value : image.pixels) {
    if (value != 0) return false;
  }
  return true;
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
  char* arguments[] = {program.data(), answer.data(), ok.data(), scale.data(), two.data(), screenshot.data(),
                       shotName.data(), scriptName.data(), nullptr};
  // In the sanitizer builds the program's leak check is told what the test programs' is (see
  // sdl_leak_suppressions.h): the session bus keeps a buffer for the whole process.
  const std::filesystem::path suppressions = folder_.Path() / "leaks.supp";
  std::ofstream(suppressions) << "leak:libdbus-1.so\n";
  std::vector<std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("LSAN_OPTIONS=")) continue;
    settings.emplace_back(*entry);
  }
  settings.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
  std::vector<char*> environment;
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder_.Path().c_str());
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);

  XWindowId window = 0;
  platform::RgbImage captured;
  const bool drawn = WithinSeconds(10, [&] {
    if (window == 0) window = server_.FindWindow("Quarn program test");
    return window != 0 && server_.Capture(window, captured) && !AllBlack(captured);
  });
  int status = -1;
  bool ended = false;
  if (window != 0) {
    // Focus in, then away: the script's wait loop ends and the program writes its screenshot.
    server_.Focus(window);
    WithinSeconds(1, [] { return false; });
    if (drawn) server_.Capture(window, captured);
    server_.FocusNothing();
    ended = WithinSeconds(10, [&] { return waitpid(child, &status, WNOHANG) == child; });
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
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
