// `mox convert` and `mox play` run as a user runs them, their outputs checked by Pillow
// (python3-pil), a decoder nobody here wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testing_files::ReadFileBytes;

const std::string kFlic = std::string(QUARN_TEST_DATA_DIR) + "/flic/a.fli";

class MoxConvert : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return folder_.PathOf(name); }

  // Exit status and standard output of mox with `args` (standard error to a file of its own).
  int Mox(const std::string& args, std::string* out = nullptr) {
    const std::string command = std::string(MOX_BINARY) + " " + args + " > '" + At("stdout.txt") + "' 2> '" +
                                At("stderr.txt") + "' < /dev/null";
    const int status = std::system(command.c_str());
    if (out != nullptr) {
      const Bytes b = ReadFileBytes(At("stdout.txt"));
      out->assign(b.begin(), b.end());
    }
    fs::remove(At("stdout.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Pillow's pixels of frame `frame` of `file` in `mode` ("P": palette indices, "RGB"); empty when
  // Pillow is missing or refuses the file.
  Bytes PillowPixels(const std::string& file, int frame = 0, const std::string& mode = "P") {
    const std::string out = At("pillow.rgb");
    const std::string command =
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.seek(" +
        std::to_string(frame) + ")\nopen(sys.argv[2], 'wb').write(im.convert('" + mode + "').tobytes())\" '" + file + "' '" +
        out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    Bytes b = ReadFileBytes(out);
    fs::remove(out);
    return b;
  }

  static bool PillowPresent() { return std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0; }

  quarn_test::TempFolder folder_{"convert"};
};

// A FLIC to a Quarn file, that Quarn file to PCX pictures and to an FLC: every step keeps the
// pictures Pillow sees in the original (compared as palette indices: Pillow widens the FLIC's
// 6-bit colours by shifting, where we repeat the top bits).
TEST_F(MoxConvert, AFlicThroughAQuarnFileToPicturesAndFlcKeepsItsPictures) {
  if (!PillowPresent()) GTEST_SKIP() << "python3-pil is missing";
  ASSERT_EQ(Mox("convert '" + kFlic + "' '" + At("a.qrn") + "' -- /E12"), 0);
  std::string info;
  ASSERT_EQ(Mox("info '" + At("a.qrn") + "'", &info), 0);
  EXPECT_NE(info.find("frameCount: 12\n"), std::string::npos) << info;
  ASSERT_EQ(Mox("convert '" + At("a.qrn") + "' '" + At("back.pcx") + "'"), 0);
  ASSERT_EQ(Mox("convert '" + At("a.qrn") + "' '" + At("back.flc") + "'"), 0);
  for (int k : {0, 11}) {
    const Bytes original = PillowPixels(kFlic, k);
    ASSERT_EQ(original.size(), 320u * 200u);
    char name[32];
    std::snprintf(name, sizeof name, "back%02d.pcx", k);
    EXPECT_TRUE(PillowPixels(At(name)) == original) << name;
    EXPECT_TRUE(PillowPixels(At("back.flc"), k) == original) << "frame " << k;
  }
}

TEST_F(MoxConvert, TheOverwriteQuestionAndTheOutputNamingTheInput) {
  ASSERT_EQ(Mox("convert '" + kFlic + "' '" + At("x.flc") + "' -- /E2"), 0);
  const Bytes first = ReadFileBytes(At("x.flc"));
  EXPECT_EQ(Mox("convert '" + kFlic + "' '" + At("x.flc") + "' --answer no -- /E3"), 1);
  EXPECT_EQ(ReadFileBytes(At("x.flc")), first);
  EXPECT_EQ(Mox("convert '" + kFlic + "' '" + At("x.flc") + "' --answer yes -- /E3"), 0);
  EXPECT_NE(ReadFileBytes(At("x.flc")), first);
  EXPECT_EQ(Mox("convert '" + At("x.flc") + "' '" + At("X.FLC") + "'"), 1);
  const Bytes errors = ReadFileBytes(At("stderr.txt"));
  EXPECT_NE(std::string(errors.begin(), errors.end()).find("Output filename must be different than the input filename."),
            std::string::npos);
}

// Headless play: the screen shows the input's frames, and a Quarn file's sound reaches the sound
// device (captured to a wave file) for as long as the pictures run.
TEST_F(MoxConvert, PlayShowsTheFramesWithTheirSound) {
  if (!PillowPresent()) GTEST_SKIP() << "python3-pil is missing";
  std::string out;
  ASSERT_EQ(Mox("play --headless --frames 5 --screenshot '" + At("shot.png") + "' '" + kFlic + "'", &out), 0);
  EXPECT_NE(out.find(": 5 frames shown"), std::string::npos) << out;
  const Bytes shot = PillowPixels(At("shot.png"), 0, "RGB");
  const Bytes frame = PillowPixels(kFlic, 4, "RGB");
  ASSERT_EQ(shot.size(), frame.size());
  size_t far = 0;
  for (size_t i = 0; i < shot.size(); ++i) far += std::abs(shot[i] - frame[i]) > 3;
  EXPECT_EQ(far, 0u) << "colour components off by more than the widening of 6-bit colours";

  // Two seconds of a 441 Hz tone at 22050 Hz under 28 frames of 14 frames a second.
  {
    const std::string script =
        "/usr/bin/python3 -c \"import wave, math, struct, sys\nw = wave.open(sys.argv[1], 'wb')\nw.setnchannels(1)\n"
        "w.setsampwidth(2)\nw.setframerate(22050)\nw.writeframes(b''.join(struct.pack('<h', int(8000 * "
        "math.sin(i * 441 * 2 * math.pi / 22050))) for i in range(44100)))\" '" +
        At("tone.wav") + "'";
    ASSERT_EQ(std::system(script.c_str()), 0);
  }
  ASSERT_EQ(Mox("convert '" + kFlic + "' '" + At("s.qrn") + "' --sound '" + At("tone.wav") + "' -- /E28 /A14"), 0);
  ASSERT_EQ(std::system(("QUARN_SOUND_CAPTURE='" + At("cap.wav") + "' " + MOX_BINARY + " play --headless '" +
                         At("s.qrn") + "' > /dev/null 2>&1")
                            .c_str()),
            0);
  const Bytes captured = ReadFileBytes(At("cap.wav"));
  ASSERT_GT(captured.size(), 44u);
  double sum = 0;
  size_t samples = 0;
  for (size_t i = 44; i + 1 < captured.size(); i += 2) {
    const auto v = static_cast<int16_t>(captured[i] | captured[i + 1] << 8);
    sum += double(v) * v;
    ++samples;
  }
  // Mono or stereo at 22050 Hz: about two seconds, at the tone's level (8000 / sqrt 2).
  EXPECT_NEAR(std::sqrt(sum / double(samples)), 5657, 300);
}

}  // namespace
