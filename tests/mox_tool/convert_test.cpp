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

// On a terminal (a pseudo-terminal driven by Python's pty module) the progress bar moves, Ctrl-C
// asks "Do you want to cancel?", and the answer yes ends the run with nothing of the output left.
TEST_F(MoxConvert, OnATerminalTheProgressMovesAndCtrlCCancels) {
  const std::string script = R"(import os, pty, re, select, sys, time
mox, source, output = sys.argv[1:4]
os.environ.pop('QUARN_HEADLESS', None)
pid, fd = pty.fork()
if pid == 0:
    # Scaled to twice the size, so the run lasts long enough on a fast machine.
    os.execv(mox, [mox, 'convert', source, output, '--', '/(640', '/)400'])
seen = b''
def read(seconds):
    global seen
    end = time.time() + seconds
    while time.time() < end:
        if select.select([fd], [], [], 0.05)[0]:
            try:
                data = os.read(fd, 4096)
            except OSError:
                return
            if not data:
                return
            seen += data
deadline = time.time() + 30
while time.time() < deadline and len(set(re.findall(rb'(\d+)%', seen))) < 2:
    read(0.1)
os.write(fd, b'\x03')
read(1.0)
asked = b'Do you want to cancel?' in seen
os.write(fd, b'y\r')
read(3.0)
status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
percentages = sorted(set(int(p) for p in re.findall(rb'(\d+)%', seen)))
print(len(percentages) >= 2, asked, status)
)";
  {
    std::FILE* f = std::fopen(At("drive.py").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const std::string command = "/usr/bin/python3 '" + At("drive.py") + "' " + MOX_BINARY + " '" + kFlic + "' '" +
                              At("out.tga") + "' > '" + At("result.txt") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Bytes result = ReadFileBytes(At("result.txt"));
  EXPECT_EQ(std::string(result.begin(), result.end()), "True True 130\n");
  EXPECT_FALSE(fs::exists(At("out000.tga")));
  for (const auto& entry : fs::directory_iterator(folder_.Path())) {
    EXPECT_TRUE(entry.path().extension() != ".tga") << entry.path();
  }
}

}  // namespace
