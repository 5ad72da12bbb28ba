// Nothing lost: mox run the way a careless or hostile user runs it (interrupted, on a full disk,
// writing over its own input, with names that differ in case or hold backslashes, on damaged
// files) never destroys an earlier output or an input and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/vocabulary/little_endian.h"
#include "file_bytes.h"
#include "quarn/format.h"
#include "sound/sound_test_helpers.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using sound::testing::Put32;

using testing_files::ReadFileBytes;
using testing_files::WriteFileBytes;

uint32_t Load32(const Bytes& b, size_t at) { return base::LoadLe32(&b.at(at + 3) - 3); }

void Store32(Bytes& b, size_t at, uint32_t v) { base::StoreLe32(&b.at(at + 3) - 3, v); }

// The header of a raw frame file of `frames` pictures at 10 frames per second.
Bytes RawHeader(uint32_t frames, uint32_t width, uint32_t height) {
  Bytes out = {'R', 'A', 'W', 'B'};
  Put32(out, frames);
  Put32(out, width);
  Put32(out, height);
  Put32(out, 10000);  // hundredths of a millisecond per frame
  Put32(out, 0);
  for (int i = 0; i < 768; ++i) out.push_back(static_cast<uint8_t>(i));
  return out;
}

// One picture of a raw frame file; noise makes coding and writing take a while.
Bytes RawPicture(uint32_t width, uint32_t height, std::mt19937& random, bool noise) {
  Bytes out;
  Put32(out, 1);
  for (uint32_t p = 0; p < width * height; ++p) out.push_back(static_cast<uint8_t>(noise ? random() : p * 3));
  return out;
}

Bytes RawFrames(uint32_t frames, uint32_t width, uint32_t height, bool noise) {
  std::mt19937 random(frames);
  Bytes out = RawHeader(frames, width, height);
  for (uint32_t f = 0; f < frames; ++f) {
    const Bytes picture = RawPicture(width, height, random, noise);
    out.insert(out.end(), picture.begin(), picture.end());
  }
  return out;
}

struct Launch {
  Launch(std::vector<std::string> arguments) : args(std::move(arguments)) {}  // NOLINT: braces read well
  std::vector<std::string> args;
  fs::path directory;                // where mox runs (empty: here)
  rlim_t fileLimit = RLIM_INFINITY;  // largest file mox may write (a disk that fills up)
  std::string drives;                // QUARN_DRIVES for the run
};

// Starts mox with standard error in `errors`; the signals it may get are not blocked.
pid_t Start(const Launch& launch, const fs::path& errors) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(null, 1);
  ::dup2(err, 2);
  if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ::_exit(126);
  if (launch.fileLimit != RLIM_INFINITY) {
    // Writes past the limit then fail with EFBIG, as on a full disk, instead of killing mox.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{launch.fileLimit, launch.fileLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (!launch.drives.empty()) ::setenv("QUARN_DRIVES", launch.drives.c_str(), 1);
  std::vector<char*> argv;
  std::string binary = MOX_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> args = launch.args;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(binary.c_str(), argv.data());
  ::_exit(127);
}

// The exit status, 128 + the signal for a process the signal ended, -1 when it did not end within
// 20 seconds (it is killed then).
int Finish(pid_t pid) {
  if (pid <= 0) return -1;  // never signal a process group or every process
  for (int i = 0; i < 2000; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

struct Outcome {
  int status;
  std::string errors;
};

class MoxSafety : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return fs::path(dir_.Path()) / name; }

  Outcome Run(const Launch& launch) {
    const fs::path errors = fs::path(errorDir_.Path()) / "stderr.txt";
    const int status = Finish(Start(launch, errors));
    const Bytes text = ReadFileBytes(errors);
    return {status, std::string(text.begin(), text.end())};
  }
  Outcome Run(std::vector<std::string> args) { return Run(Launch(std::move(args))); }

  // The names in the test folder (temporary files start with a dot).
  std::set<std::string> Listing(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  std::set<std::string> Listing() const { return Listing(dir_.Path()); }

  // A Quarn file of 30 frames of 16 x 16 at 10 frames a second with three seconds of 22050 Hz
  // 8-bit mono sound in track 0 (1.1 s in frame 0, 0.1 s in each of frames 1 to 19), stored as
  // `level` ("0" lossless Huffman deltas, "plain").
  fs::path SoundFile(const std::string& name, const std::string& level) {
    WriteFileBytes(Path("frames.rawb"), RawFrames(30, 16, 16, false));
    Bytes voice;
    for (int i = 0; i < 3 * 22050; ++i) voice.push_back(static_cast<uint8_t>(128 + 100 * std::sin(i / 10.0)));
    WriteFileBytes(Path("voice.wav"), sound::testing::WaveBytes(22050, 8, 1, voice));
    const fs::path file = Path(name);
    EXPECT_EQ(Run({"encode", Path("frames.rawb"), file, "--audio", "0=" + Path("voice.wav").string(),
                   "--audio-level", "0=" + level})
                  .status,
              0);
    fs::remove(Path("frames.rawb"));
    fs::remove(Path("voice.wav"));
    return file;
  }

  sound::testing::TempDir dir_;
  sound::testing::TempDir errorDir_;  // kept apart so listings show only what mox made
};

bool HasTemporary(const std::set<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("."); });
}

// ---- Interrupted runs ------------------------------------------------------------------------

enum class Moment { EarlyInTheRun, WhileCoding, DuringTheFinalWrite, WaitingForInput };

struct InterruptCase {
  int signal;
  Moment moment;
};

class MoxInterrupt : public MoxSafety, public ::testing::WithParamInterface<InterruptCase> {};

// The temporary files in the folder (the writer's work file and its unfinished output), and the
// size of the largest.
struct Temporaries {
  size_t count = 0;
  uintmax_t largest = 0;
};
Temporaries FindTemporaries(const fs::path& folder) {
  Temporaries t;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.path().filename().string().starts_with(".")) continue;
    ++t.count;
    t.largest = std::max(t.largest, entry.file_size(ec));
  }
  return t;
}

// Whether the run has reached the moment.
bool Reached(Moment moment, const fs::path& folder) {
  const Temporaries t = FindTemporaries(folder);
  switch (moment) {
    case Moment::EarlyInTheRun: return t.count >= 1;
    case Moment::WhileCoding: return t.largest >= (1u << 20);
    case Moment::DuringTheFinalWrite: return t.count >= 2;
    case Moment::WaitingForInput: return true;
  }
  return true;
}

// SIGINT and SIGTERM at several moments of a real encode, and while mox audio waits on a pipe
// for input that does not come: mox exits 130 or 143, the earlier output is intact and no
// temporary file is left.
TEST_P(MoxInterrupt, LeavesTheEarlierOutputAndNoTemporaryFile) {
  const InterruptCase c = GetParam();
  const fs::path errors = fs::path(errorDir_.Path()) / "stderr.txt";
  int status = -1;
  fs::path output;
  Bytes earlier;
  if (c.moment == Moment::WaitingForInput) {
    const Bytes sound = ReadFileBytes(SoundFile("x.qrn", "plain"));
    output = Path("out.raw");
    WriteFileBytes(output, Bytes{'o', 'l', 'd'});
    earlier = ReadFileBytes(output);
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    // Opened for writing (and reading, which never blocks) before mox opens it: mox must find a
    // writer there, or it sees an empty pipe.
    const int pipe = ::open(Path("pipe").c_str(), O_RDWR);
    ASSERT_GE(pipe, 0);
    const pid_t pid = Start(Launch({"audio", Path("pipe"), "0", output}), errors);
    ASSERT_GT(pid, 0);
    // Everything but the last frames: mox waits for them.
    ASSERT_EQ(::write(pipe, sound.data(), sound.size() - 200), static_cast<ssize_t>(sound.size() - 200));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, c.signal);
    status = Finish(pid);
    ::close(pipe);
    fs::remove(Path("pipe"));
    fs::remove(Path("x.qrn"));
  } else {
    WriteFileBytes(Path("small.rawb"), RawFrames(3, 16, 16, false));
    output = Path("out.qrn");
    ASSERT_EQ(Run({"encode", Path("small.rawb"), output}).status, 0);
    earlier = ReadFileBytes(output);
    WriteFileBytes(Path("in.rawb"), RawFrames(300, 256, 192, true));
    // The signal may come too late when the machine is busy: the run is then repeated.
    for (int attempt = 0; attempt < 5 && status != 128 + c.signal; ++attempt) {
      const pid_t pid = Start(Launch({"encode", Path("in.rawb"), output}), errors);
      ASSERT_GT(pid, 0);
      while (!Reached(c.moment, dir_.Path()) && ::waitpid(pid, nullptr, WNOHANG) == 0) {
      }
      ::kill(pid, c.signal);
      status = Finish(pid);
      ASSERT_TRUE(status == 0 || status == 128 + c.signal) << status;
      if (status == 0) {  // it finished first: the earlier output comes back for the next attempt
        ASSERT_EQ(Run({"encode", Path("small.rawb"), output}).status, 0);
      }
    }
    fs::remove(Path("in.rawb"));
    fs::remove(Path("small.rawb"));
  }
  EXPECT_EQ(status, 128 + c.signal);
  EXPECT_EQ(ReadFileBytes(output), earlier);
  EXPECT_EQ(Listing(), std::set<std::string>{output.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(SignalsAndMoments, MoxInterrupt,
                         ::testing::Values(InterruptCase{SIGINT, Moment::EarlyInTheRun},
                                           InterruptCase{SIGTERM, Moment::EarlyInTheRun},
                                           InterruptCase{SIGINT, Moment::WhileCoding},
                                           InterruptCase{SIGTERM, Moment::WhileCoding},
                                           InterruptCase{SIGINT, Moment::DuringTheFinalWrite},
                                           InterruptCase{SIGTERM, Moment::DuringTheFinalWrite},
                                           InterruptCase{SIGINT, Moment::WaitingForInput},
                                           InterruptCase{SIGTERM, Moment::WaitingForInput}));

// ---- A disk that fills up ------------------------------------------------------------------

// Each command fails on a disk that fills up while it writes (a file-size limit stands in for the
// disk): the earlier output (for frames, the earlier files of the frame being written) is intact,
// nothing partial is left.
TEST_F(MoxSafety, AFullDiskLeavesNoPartialOutput) {
  const fs::path sound = SoundFile("sound.qrn", "plain");
  WriteFileBytes(Path("in.rawb"), RawFrames(60, 64, 64, true));
  WriteFileBytes(Path("out.qrn"), Bytes{'o', 'l', 'd'});
  WriteFileBytes(Path("out.raw"), Bytes{'o', 'l', 'd'});
  WriteFileBytes(Path("out.flc"), Bytes{'o', 'l', 'd'});
  fs::create_directories(Path("frames"));
  WriteFileBytes(Path("frames") / "frame_0000.idx", Bytes{'o', 'l', 'd'});
  const std::set<std::string> before = Listing();
  struct Case {
    std::vector<std::string> args;
    fs::path earlier;
  };
  const Case cases[] = {
      {{"encode", Path("in.rawb"), Path("out.qrn")}, Path("out.qrn")},  // the work file fills the disk
      {{"audio", sound, "0", Path("out.raw")}, Path("out.raw")},
      {{"frames", sound, Path("frames")}, Path("frames") / "frame_0000.idx"},
      {{"convert", Path("in.rawb"), Path("out.flc")}, Path("out.flc")},
      {{"convert", Path("in.rawb"), Path("out.pcx")}, Path("out.flc")},  // no picture at all
  };
  for (const Case& c : cases) {
    Launch launch(c.args);
    launch.fileLimit = 512;  // the palette of a frame (768 bytes) no longer fits
    const Outcome r = Run(launch);
    EXPECT_EQ(r.status, 1) << c.args[0] << ": " << r.errors;
    EXPECT_EQ(ReadFileBytes(c.earlier), (Bytes{'o', 'l', 'd'})) << c.args[0];
    EXPECT_EQ(Listing(), before) << c.args[0];
    EXPECT_EQ(Listing(Path("frames")), std::set<std::string>{"frame_0000.idx"}) << c.args[0];
  }
}

// The small file system of the full-disk tests: scripts/test mounts one (a 1 MiB tmpfs) and names
// it in this variable.
constexpr const char* kFullDiskVariable = "QUARN_FULL_DISK_DIR";
// Larger file systems are refused: the tests fill them.
constexpr uintmax_t kLargestFullDisk = 16u << 20;

// A folder of one case on the small file system, removed with its contents afterwards so the
// next case finds the space free again.
class FullDiskFolder {
 public:
  FullDiskFolder(const fs::path& mount, const std::string& name)
      : path_(mount / (name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directory(path_);
  }
  ~FullDiskFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  FullDiskFolder(const FullDiskFolder&) = delete;
  FullDiskFolder& operator=(const FullDiskFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The frame `mox frames` names in its failure message, -1 without one.
int FailingFrame(const std::string& errors) {
  const std::string marker = "cannot write frame ";
  const size_t at = errors.find(marker);
  return at == std::string::npos ? -1 : std::atoi(errors.c_str() + at + marker.size());
}

std::string FrameFile(int k, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.%s", k, extension);
  return name;
}

// Each command writes into a real file system until it is full, partway through its output: it
// reports the failure, leaves no partial output and no temporary file, and an earlier output in
// that folder stays; mox frames keeps the frames before the failing one whole and writes none of
// the failing frame's files.
TEST_F(MoxSafety, AFullFileSystemLeavesNoPartialOutput) {
  const char* mount = std::getenv(kFullDiskVariable);
  if (mount == nullptr || *mount == '\0') {
    GTEST_SKIP() << kFullDiskVariable << " names no folder: the full-disk tests need a small file system "
                 << "mounted there (scripts/test mounts a 1 MiB tmpfs where mounting is allowed)";
  }
  ASSERT_TRUE(fs::is_directory(mount)) << kFullDiskVariable << "=" << mount << " is no folder";
  struct statvfs disk {};
  ASSERT_EQ(::statvfs(mount, &disk), 0) << mount;
  const uintmax_t capacity = uintmax_t{disk.f_blocks} * disk.f_frsize;
  ASSERT_LE(capacity, kLargestFullDisk) << kFullDiskVariable << "=" << mount << " is too large to fill";
  const uintmax_t block = std::max<uintmax_t>(disk.f_frsize, 512);

  // Inputs in the test's own folder, each making half as much again as the small disk holds.
  const uintmax_t target = capacity + capacity / 2;
  const auto encodeFrames = static_cast<uint32_t>(target / (64 * 64) + 1);
  WriteFileBytes(Path("noise.rawb"), RawFrames(encodeFrames, 64, 64, true));
  // Every frame file takes at least a block; sound of 16-bit stereo at 22050 Hz, 8,820 bytes a frame.
  const auto frames = static_cast<uint32_t>(std::max(target / (2 * block), target / 8820) + 1);
  WriteFileBytes(Path("frames.rawb"), RawFrames(frames, 16, 16, true));
  Bytes voice;
  std::mt19937 random(7);
  for (uint32_t i = 0; i < frames * 2205u * 2u; ++i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(i / 20.0) + static_cast<int>(random() % 256) - 128);
    voice.push_back(static_cast<uint8_t>(v & 0xFF));
    voice.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  WriteFileBytes(Path("voice.wav"), sound::testing::WaveBytes(22050, 16, 2, voice));
  voice = {};
  const fs::path anim = Path("big.qrn");
  ASSERT_EQ(Run({"encode", Path("frames.rawb"), anim, "--audio", "0=" + Path("voice.wav").string(),
                 "--audio-level", "0=plain"})
                .status,
            0);
  fs::remove(Path("voice.wav"));
  fs::remove(Path("frames.rawb"));
  // The frames as written where there is room.
  ASSERT_EQ(Run({"frames", anim, Path("reference")}).status, 0);

  const Bytes old = {'o', 'l', 'd'};
  const int last = static_cast<int>(frames) - 1;
  struct Case {
    std::vector<std::string> args;  // the output, inside the case's folder, follows
    std::string output;             // empty: the folder itself
    std::vector<std::string> earlier;
  };
  const Case cases[] = {
      {{"encode", Path("noise.rawb")}, "out.qrn", {"out.qrn"}},
      {{"convert", Path("noise.rawb")}, "out.flc", {"out.flc"}},
      {{"convert", Path("noise.rawb")}, "conv.qrn", {}},
      // The pictures written before the disk filled go again.
      {{"convert", Path("noise.rawb")}, "seq.pcx", {}},
      {{"audio", anim, "0"}, "out.raw", {"out.raw"}},
      // The last frame's files are an earlier output the run never reaches.
      {{"frames", anim}, "", {FrameFile(last, "idx"), FrameFile(last, "pal")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mox " + c.args[0]);
    const FullDiskFolder folder(mount, "full-" + c.args[0]);
    for (const std::string& name : c.earlier) WriteFileBytes(folder.Path() / name, old);
    Launch launch(c.args);
    launch.args.push_back(c.output.empty() ? folder.Path().string() : (folder.Path() / c.output).string());
    const Outcome r = Run(launch);
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_NE(r.errors.find("mox " + c.args[0] + ": "), std::string::npos) << r.errors;
    for (const std::string& name : c.earlier) EXPECT_EQ(ReadFileBytes(folder.Path() / name), old) << name;
    std::set<std::string> expected(c.earlier.begin(), c.earlier.end());
    if (c.args[0] == "frames") {
      const int failing = FailingFrame(r.errors);
      EXPECT_GT(failing, 0) << r.errors;  // partway: earlier frames were written
      EXPECT_LT(failing, last);
      for (int k = 0; k < failing; ++k) {
        for (const char* extension : {"idx", "pal"}) {
          const std::string name = FrameFile(k, extension);
          expected.insert(name);
          EXPECT_EQ(ReadFileBytes(folder.Path() / name), ReadFileBytes(Path("reference") / name)) << name;
        }
      }
    }
    // Nothing of the failing frame, no partial output, no temporary file (told apart by name: a
    // listing of the frames is too long to read).
    const std::set<std::string> found = Listing(folder.Path());
    std::vector<std::string> extra, missing;
    std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(), std::back_inserter(missing));
    EXPECT_EQ(extra, std::vector<std::string>{}) << "left behind";
    EXPECT_EQ(missing, std::vector<std::string>{}) << "missing";
  }
}

// ---- The output is an input ------------------------------------------------------------------

// Refused before anything is written, whatever name leads to the input.
TEST_F(MoxSafety, AnOutputThatIsAnInputIsRefused) {
  const fs::path sound = SoundFile("x.qrn", "plain");
  WriteFileBytes(Path("in.rawb"), RawFrames(3, 16, 16, false));
  WriteFileBytes(Path("a.wav"), sound::testing::WaveBytes(11025, 8, 1, Bytes(2000, 0x80)));
  fs::create_directories(Path("sub"));
  fs::create_symlink(sound, Path("link.qrn"));
  fs::create_directories(Path("d"));
  fs::create_hard_link(sound, Path("d") / "frame_0001.pal");
  const std::string up = (Path("sub") / ".." / "x.qrn").string();
  const std::vector<std::vector<std::string>> cases = {
      {"audio", sound, "0", sound},
      {"audio", sound, "0", Path("link.qrn")},
      {"audio", Path("link.qrn"), "0", up},
      {"encode", Path("in.rawb"), Path("in.rawb")},
      {"encode", Path("in.rawb"), Path("a.wav"), "--audio", "0=" + Path("a.wav").string()},
      {"frames", sound, Path("d")},  // frame 1's palette file is the input
      {"convert", Path("in.rawb"), Path("IN.RAWB")},
      {"convert", sound, up},
  };
  const Bytes input = ReadFileBytes(sound);
  const Bytes raw = ReadFileBytes(Path("in.rawb"));
  const Bytes wave = ReadFileBytes(Path("a.wav"));
  for (const auto& args : cases) {
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args.back();
    EXPECT_NE(r.errors.find("Output filename must be different than the input filename."), std::string::npos)
        << r.errors;
    EXPECT_EQ(ReadFileBytes(sound), input);
    EXPECT_EQ(ReadFileBytes(Path("in.rawb")), raw);
    EXPECT_EQ(ReadFileBytes(Path("a.wav")), wave);
    EXPECT_FALSE(HasTemporary(Listing()));
    EXPECT_EQ(Listing(Path("d")), std::set<std::string>{"frame_0001.pal"});  // not even frame 0
  }
}

// ---- Names typed on the command line ---------------------------------------------------------

// Host paths as typed: letter case is kept, a backslash is a character and "C:" no drive, even
// with a drive C mapped.
TEST_F(MoxSafety, NamesOnTheCommandLineAreTakenLiterally) {
  WriteFileBytes(Path("in.rawb"), RawFrames(3, 16, 16, false));
  ASSERT_EQ(Run({"encode", Path("in.rawb"), Path("out.qrn")}).status, 0);
  const Bytes earlier = ReadFileBytes(Path("out.qrn"));
  fs::create_directories(Path("c"));
  for (const std::string name : {"Out.qrn", "a\\b.qrn", "C:x.qrn"}) {
    Launch launch({"encode", "in.rawb", name});
    launch.directory = dir_.Path();
    launch.drives = "C=" + Path("c").string();
    EXPECT_EQ(Run(launch).status, 0) << name;
    EXPECT_TRUE(fs::is_regular_file(Path(name))) << name;
  }
  EXPECT_EQ(ReadFileBytes(Path("out.qrn")), earlier);
  EXPECT_TRUE(fs::is_empty(Path("c")));
  // Reading too: a name in another letter case is another file.
  EXPECT_EQ(Run({"info", Path("OUT.QRN")}).status, 1);
  EXPECT_EQ(Run({"audio", Path("OUT.QRN"), "0", Path("o.raw")}).status, 1);
}

// ---- Damaged sound ---------------------------------------------------------------------------

// Where the chunks of track 0 lie in a Quarn file: per frame, the offset of its chunk (0: none).
std::vector<size_t> TrackChunks(const Bytes& file) {
  const uint32_t frames = Load32(file, 12) + (Load32(file, 20) & 1u);
  const size_t sizes = quarn::kHeaderSize;
  const size_t types = sizes + 4 * size_t{frames};
  size_t at = types + frames + Load32(file, 52);
  std::vector<size_t> chunks;
  for (uint32_t f = 0; f < frames; ++f) {
    const uint8_t type = file[types + f];
    const size_t palette = (type & 1) ? size_t{file[at]} * 4 : 0;
    chunks.push_back((type & 2) ? at + palette : 0);
    at += Load32(file, sizes + 4 * size_t{f}) & ~3u;
  }
  return chunks;
}

// A chunk claiming far more sound than a frame holds plays one frame of silence instead, and
// mox audio says so; the frames around it are untouched.
TEST_F(MoxSafety, ADamagedUnpackedSizeGivesOneFrameOfSilence) {
  const fs::path file = SoundFile("x.qrn", "0");
  ASSERT_EQ(Run({"audio", file, "0", Path("good.raw")}).status, 0);
  const Bytes good = ReadFileBytes(Path("good.raw"));
  Bytes damaged = ReadFileBytes(file);
  const std::vector<size_t> chunks = TrackChunks(damaged);
  ASSERT_NE(chunks[3], 0u);
  size_t before = 0;  // sound of frames 0 to 2
  for (int f = 0; f < 3; ++f) before += chunks[static_cast<size_t>(f)] ? Load32(damaged, chunks[static_cast<size_t>(f)] + 4) : 0;
  const uint32_t unpacked = Load32(damaged, chunks[3] + 4);
  Store32(damaged, chunks[3] + 4, 10'000'000);
  WriteFileBytes(Path("bad.qrn"), damaged);

  const Outcome r = Run({"audio", Path("bad.qrn"), "0", Path("bad.raw")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("frame 3 of track 0 is damaged"), std::string::npos) << r.errors;
  const Bytes played = ReadFileBytes(Path("bad.raw"));
  constexpr size_t kFrameBytes = 2205;  // 100 ms of 22050 Hz 8-bit mono
  ASSERT_EQ(played.size(), good.size() - unpacked + kFrameBytes);
  EXPECT_TRUE(std::equal(good.begin(), good.begin() + static_cast<ptrdiff_t>(before), played.begin()));
  EXPECT_EQ(Bytes(played.begin() + static_cast<ptrdiff_t>(before), played.begin() + static_cast<ptrdiff_t>(before + kFrameBytes)),
            Bytes(kFrameBytes, 0x80));
  EXPECT_TRUE(std::equal(good.begin() + static_cast<ptrdiff_t>(before + unpacked), good.end(),
                         played.begin() + static_cast<ptrdiff_t>(before + kFrameBytes)));
}

// A frame size raised by one word shifts every later frame: each chunk read from the wrong place
// is bounded by what the track holds for a frame, so the output stays about the sound's size.
TEST_F(MoxSafety, AShiftedFrameTableGivesBoundedSound) {
  const fs::path file = SoundFile("x.qrn", "0");
  ASSERT_EQ(Run({"audio", file, "0", Path("good.raw")}).status, 0);
  Bytes damaged = ReadFileBytes(file);
  const size_t entry = quarn::kHeaderSize + 4;  // frame 1
  Store32(damaged, entry, Load32(damaged, entry) + 4);
  WriteFileBytes(Path("bad.qrn"), damaged);
  const Outcome r = Run({"audio", Path("bad.qrn"), "0", Path("bad.raw")});
  EXPECT_EQ(r.status, 1);
  const uint32_t largest = Load32(damaged, 24);  // the track's largest chunk
  EXPECT_LE(fs::file_size(Path("bad.raw")), 30u * largest);
}

// What could be read is printed, then the truncation is reported.
TEST_F(MoxSafety, InfoOnATruncatedFileSaysSoAndFails) {
  const fs::path file = SoundFile("x.qrn", "plain");
  Bytes cut = ReadFileBytes(file);
  cut.resize(cut.size() - 100);
  WriteFileBytes(Path("cut.qrn"), cut);
  const Outcome r = Run({"info", Path("cut.qrn")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("is truncated"), std::string::npos) << r.errors;
  EXPECT_EQ(Run({"info", file}).status, 0);
}

}  // namespace

// ---- mox convert ---------------------------------------------------------------------------

// Ctrl-C while a converted output is being written: no file of the output is left, not even the
// pictures of a sequence that were complete, and an earlier file of the name stays.
TEST_F(MoxSafety, AnInterruptedConversionLeavesNothing) {
  WriteFileBytes(Path("in.rawb"), RawFrames(300, 256, 192, true));
  const fs::path errors = fs::path(errorDir_.Path()) / "stderr.txt";
  struct Case {
    const char* output;
    const char* seen;  // a file whose appearance shows the writing is under way
  };
  for (const Case c : {Case{"out.pcx", "out100.pcx"}, Case{"out.flc", nullptr}}) {
    SCOPED_TRACE(c.output);
    WriteFileBytes(Path("out.flc"), Bytes{'o', 'l', 'd'});
    int status = -1;
    for (int attempt = 0; attempt < 5 && status != 130; ++attempt) {
      const pid_t pid = Start(Launch({"convert", Path("in.rawb"), Path(c.output), "--answer", "yes"}), errors);
      ASSERT_GT(pid, 0);
      while (::waitpid(pid, nullptr, WNOHANG) == 0 &&
             !(c.seen != nullptr ? fs::exists(Path(c.seen)) : Reached(Moment::WhileCoding, dir_.Path()))) {
      }
      ::kill(pid, SIGINT);
      status = Finish(pid);
      ASSERT_TRUE(status == 0 || status == 130) << status;
      if (status == 0) {  // it finished first: start again from the inputs alone
        for (const std::string& name : Listing()) {
          if (name != "in.rawb") fs::remove(Path(name));
        }
        WriteFileBytes(Path("out.flc"), Bytes{'o', 'l', 'd'});
      }
    }
    EXPECT_EQ(status, 130);
    EXPECT_EQ(Listing(), (std::set<std::string>{"in.rawb", "out.flc"}));
    EXPECT_EQ(ReadFileBytes(Path("out.flc")), (Bytes{'o', 'l', 'd'}));
  }
}
