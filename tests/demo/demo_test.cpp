// The demo as `make demo` runs it without a display: headless, on the virtual clock, with the
// scripted keys. It must end without an error box, leave the menu with its greeting in its
// screenshot and the music in its captured sound.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  const std::vector<uint8_t> bytes = testing_files::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// The key list of the headless run: the file's lines that are not comments, joined by commas.
std::string HeadlessKeys() {
  std::istringstream lines(ReadText(DEMO_KEYS_FILE));
  std::string keys;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    keys += (keys.empty() ? "" : ",") + line;
  }
  return keys;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  // Within the rounding of a 6-bit palette entry.
  bool Near(int x, int y, std::array<int, 3> want) const {
    const uint8_t* got = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(got[c] - want[c]) > 4) return false;
    }
    return true;
  }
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

// The loudest 16-bit sample of a capture, 0 when the file is no 16-bit wave.
int PeakOfWave(const fs::path& path) {
  const std::string bytes = ReadText(path);
  const size_t data = bytes.find("data");
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos) return 0;
  int peak = 0;
  for (size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<int16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    peak = std::max(peak, std::abs(int(sample)));
  }
  return peak;
}

TEST(Demo, RunsHeadlessToItsEndWithPictureAndSound) {
  const quarn_test::TempFolder folder("quarn-demo");
  const fs::path shot = folder.Path() / "demo-screen.png";
  const fs::path sound = folder.Path() / "demo-sound.wav";
  const fs::path errors = folder.Path() / "stderr.txt";
  const std::string keys = HeadlessKeys();
  const std::string command = "cd '" DEMO_MEDIA_DIR "' && '" QUARNSCR_PATH "' --headless --virtual-clock " +
                              (keys.empty() ? "" : "--keys '" + keys + "' ") + "--screenshot '" + shot.string() +
                              "' --audio-out '" + sound.string() + "' '" DEMO_SCRIPT "' >/dev/null 2>'" +
                              errors.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Headless, message boxes are written to standard error: only the closing box that every
  // run ends with may be there, no error box.
  std::string boxes = ReadText(errors);
  const size_t closing = boxes.rfind("QuarnScript - V");
  if (closing != std::string::npos) boxes.erase(closing);
  EXPECT_EQ(boxes, "");

  Picture picture;
  ASSERT_TRUE(ReadPng(shot, picture));
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 200);
  // The menu panel is dark blue inside a white frame: the menu was drawn and faded in to its
  // full colours (the generator's, to the 6 bits a Quarn palette keeps).
  EXPECT_TRUE(picture.Near(64, 150, {16, 24, 72}));
  EXPECT_TRUE(picture.Near(60, 100, {250, 250, 250}));

  // The scripted keys went through the menu: the name typed into the drawn box is greeted in
  // cyan below the choices.
  bool greeted = false;
  for (int y = 134; y < 150 && !greeted; ++y) {
    for (int x = 84; x < 180 && !greeted; ++x) greeted = picture.Near(x, y, {60, 200, 230});
  }
  EXPECT_TRUE(greeted);

  // The title's music reached the sound output.
  EXPECT_GT(PeakOfWave(sound), 5000);
}

}  // namespace
