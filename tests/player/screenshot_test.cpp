// quarnscr --screenshot: at exit the program writes what its window shows, also when a script
// error closed the window, and nothing when no window was made.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPng(const fs::path& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// Runs `script` as main.ss in a fresh folder with --screenshot shot.png.
fs::path RunWithScreenshot(const quarn_test::TempFolder& folder, const std::string& script) {
  std::ofstream(folder.Path() / "main.ss", std::ios::binary) << script;
  const std::string command = "cd '" + folder.Path().string() + "' && '" QUARNSCR_PATH
                              "' --headless --virtual-clock --screenshot shot.png main >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return folder.Path() / "shot.png";
}

// Entry 40 is locked through the fade, so the cleared screen shows grey 40 everywhere.
constexpr char kGreyScreen[] =
    "SCREENGRAPHICS R 5 3\r\nSCREENPALETTELOCK 40 1 1\r\nSCREENFADESPEED 0\r\nSCREENFADEOUTCLEAR 40\r\n";

TEST(Screenshot, WritesThePresentedPictureAtExitAndAfterAnError) {
  for (const std::string tail : {"", "SCREENWIDTH\r\n"}) {
    const quarn_test::TempFolder folder("quarnscr-screenshot");
    const fs::path shot = RunWithScreenshot(folder, kGreyScreen + tail);
    Picture picture;
    ASSERT_TRUE(ReadPng(shot, picture)) << tail;
    EXPECT_EQ(picture.width, 5);
    EXPECT_EQ(picture.height, 3);
    EXPECT_EQ(picture.rgb, std::vector<uint8_t>(5 * 3 * 3, 40)) << tail;
  }
}

TEST(Screenshot, NoWindowNoFile) {
  const quarn_test::TempFolder folder("quarnscr-screenshot");
  EXPECT_FALSE(fs::exists(RunWithScreenshot(folder, "SCREENWIDTH W\r\n")));
}

}  // namespace
