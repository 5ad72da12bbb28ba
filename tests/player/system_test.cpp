// The SYSTEM, timing and print commands run as scripts; waits run on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "engine_helpers.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "player/text.h"
#include "temp_folder.h"

namespace player {
namespace {

namespace fs = std::filesystem;
using testing::CommandErrorText;
using testing::ScriptRunner;

class WaitClock : public ::testing::Test {
 protected:
  // The virtual clock is turned on before the fixture's runner exists and off again in the
  // destructor, so waits here move virtual time instead of real time, and later tests in the
  // process get the normal clock back.
  WaitClock() { platform::UseVirtualClock(true); }
  ~WaitClock() override { platform::UseVirtualClock(false); }
  // Moves the clock to `reading`, which must lie ahead.
  static void SetClock(uint32_t reading) { platform::AdvanceVirtualClock(reading - platform::NowMilliseconds()); }
};

// std::stoll keeps the sign and the cast wraps it, so a variable holding "-256" comes back as
// 0xFFFFFF00 and compares equal to the unsigned readings of platform::NowMilliseconds.
uint32_t Reading(const testing::RunResult& run, std::string_view name) {
  return static_cast<uint32_t>(std::stoll(run.Var(name)));
}

TEST_F(WaitClock, DelayUntilComparesUnsignedReadings) {
  ScriptRunner runner;
  SetClock(platform::NowMilliseconds() + 1000);
  const uint32_t start = platform::NowMilliseconds();
  // P lies one millisecond before A, so the first DELAYUNTIL returns at once. F lies 700 ms ahead,
  // so the second waits exactly 700 ms of virtual time and C reads start + 700.
  auto run = runner.Run("SYSTEMTIMER A\nCOMPUTE P = A - 1\nDELAYUNTIL P\nSYSTEMTIMER B\n"
                        "COMPUTE F = A + 700\nDELAYUNTIL F\nSYSTEMTIMER C\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(Reading(run, "A"), start);
  EXPECT_EQ(Reading(run, "B"), start);  // a target in the past returns at once
  EXPECT_EQ(Reading(run, "C"), start + 700);

  // Near the wrap: a target beyond it counts as passed; DELAY still waits its time across it.
  SetClock(0xFFFFFF00u);
  // From 0xFFFFFF00 the target 16 is 272 ms ahead across the wrap, yet DELAYUNTIL treats it as
  // passed. DELAY 512 runs from 0xFFFFFF00 to 0xFFFFFF00 + 512, which wraps to 0x100, and DELAY -5
  // leaves the clock there.
  run = runner.Run("DELAYUNTIL 16\nSYSTEMTIMER D\nDELAY 512\nSYSTEMTIMER E\nDELAY -5\nSYSTEMTIMER G\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(Reading(run, "D"), 0xFFFFFF00u);
  EXPECT_EQ(Reading(run, "E"), 0x100u);
  EXPECT_EQ(Reading(run, "G"), 0x100u);  // a negative time is no wait
  EXPECT_EQ(run.Var("D"), "-256");       // readings are written as signed numbers
}

TEST_F(WaitClock, SoundWithoutADeviceWaitsItsDuration) {
  ScriptRunner runner;
  auto run = runner.Run("SYSTEMTIMER A\nSOUND 440 500\nSYSTEMTIMER B\nSOUND 440 X\n");
  EXPECT_EQ(Reading(run, "B") - Reading(run, "A"), 500u);
  EXPECT_EQ(run.error, CommandErrorText("  Needed a number in command:\r\n    ", "SOUND 440 X", 4));
}

TEST(SystemAnswers, StableOnes) {
  ScriptRunner runner;
  runner.In().SetScriptArguments("one \"two three\"");
  auto run = runner.Run(
      "SYSTEMPLATFORM P\nSYSTEMDATETIME D \"plain words\"\nSYSTEMDATETIME Y \"^Y\"\n"
      "SYSTEMDATETIME Z \"%Y\"\nSYSTEMCOMMANDLINE L\nSYSTEMCOLORS C\nSYSTEMUSEMMX M 0\n"
      "SYSTEMUSEMMX N 1\nSYSTEMOSMAJOR O\nSYSTEMMEMORY F\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("P"), "Win32");
  EXPECT_EQ(run.Var("D"), "plain words");
  // The year depends on when the test runs, so the "^Y" and "%Y" results are only checked against
  // each other and for four characters. "plain words" holds no format code and comes back
  // unchanged.
  EXPECT_EQ(run.Var("Y").size(), 4u);
  EXPECT_EQ(run.Var("Y"), run.Var("Z"));
  EXPECT_EQ(run.Var("L"), "one \"two three\"");
  EXPECT_EQ(run.Var("C"), "16777216");  // the headless display reports 24 bits
  EXPECT_EQ(run.Var("M"), "0");         // forbidden
  EXPECT_GT(std::stoll(run.Var("O")), 0);
  EXPECT_GT(std::stoll(run.Var("F")), 0);

  run = runner.Run("SYSTEMDATETIME D\n");
  EXPECT_EQ(run.error, CommandErrorText("  Needed a parameter in command:\r\n    ", "SYSTEMDATETIME D", 1));
}

class PrintFile : public ::testing::Test {
 protected:
  // The temporary folder becomes the working directory, so device names such as lpt1 or out.prn
  // are made there as ordinary files. The old directory and PATH are saved first so the destructor
  // can restore them.
  PrintFile() : previous_(fs::current_path()) {
    fs::current_path(folder_.Path());
    // No spooler on this PATH: "lpt1" is a file.
    oldPath_ = platform::GetEnvironment("PATH").value_or("");
    platform::SetEnvironment("PATH", folder_.Path().string());
  }
  // Restores PATH and the working directory. Members are destroyed after this body, so folder_ is
  // removed only once the process has left it.
  ~PrintFile() override {
    platform::SetEnvironment("PATH", oldPath_);
    fs::current_path(previous_);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_.PathOf(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  quarn_test::TempFolder folder_{"print"};
  fs::path previous_;
  std::string oldPath_;
};

TEST_F(PrintFile, TextGoesToTheDeviceWhileAJobIsOpen) {
  ScriptRunner runner;
  // PRINTBEGIN without a name opens lpt1 in the working directory, and TEXT sends "Hello" with its
  // line break to that device.
  auto run = runner.Run("SCREENGRAPHICS R 64 32\nPRINTBEGIN\nTEXT \"Hello\"\n");
  EXPECT_EQ(run.error, "");
  TextState& text = TextState::Of(runner.In());
  EXPECT_TRUE(text.Printing());
  // While a job is open PRINTBEGIN reads nothing, so a device name is left over.
  run = runner.Run("PRINTBEGIN\nPRINTBEGIN \"other.prn\"\n");
  EXPECT_EQ(run.error, " Bad script command:\r\n    PRINTBEGIN \"other.prn\"\r\n"
                       "  In script file: test.ss  At line number: 2.\r\n");
  // The first PRINTPAGEADV writes a form feed and the first PRINTEND ends the job. The second pair
  // finds no job, writes nothing and raises no error, so lpt1 ends with exactly one form feed.
  run = runner.Run("PRINTPAGEADV\nPRINTEND\nPRINTPAGEADV\nPRINTEND\n");
  EXPECT_EQ(run.error, "");
  EXPECT_FALSE(text.Printing());
  EXPECT_EQ(Read("lpt1"), "Hello\r\n\f");
  EXPECT_FALSE(fs::exists(folder_.PathOf("other.prn")));  // a job was open: no second device
}

TEST_F(PrintFile, ClosingItsHandleEndsTheJobQuietly) {
  ScriptRunner runner;
  // FILECLOSE on handle 5000, the print job's handle, ends the job. The next PRINTPAGEADV then
  // writes to neither out.prn nor the new f.txt, and the last PRINTEND has nothing to end.
  auto run = runner.Run("PRINTBEGIN \"out.prn\"\nVARSET H 5000\nFILECLOSE H\nFILECREATE F \"f.txt\"\n"
                        "PRINTPAGEADV\nFILECLOSE F\nPRINTEND\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("F"), "");
  EXPECT_EQ(Read("out.prn"), "");
  EXPECT_EQ(Read("f.txt"), "");  // the script's file in the same slot got nothing
  EXPECT_FALSE(TextState::Of(runner.In()).Printing());
}

}  // namespace
}  // namespace player

namespace player {
namespace {

// A RIFF WAVE file of 16-bit mono samples.
std::string WaveFile(uint32_t rate, const std::vector<int16_t>& samples) {
  auto put32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [](std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  // The RIFF size counts everything after this field: "WAVE" (4 bytes), the fmt chunk (24) and the
  // data chunk header (8) make 36, plus the samples. 4000 samples give 36 + 8000.
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  // The fmt chunk is 16 bytes of PCM: format 1, one channel, the rate, a byte rate of two bytes
  // per sample, a block of 2 bytes and 16 bits per sample, each written little-endian.
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, rate);
  put32(out, rate * 2);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, dataBytes);
  for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
  return out;
}

class Mci : public PrintFile {};

TEST_F(Mci, TheWaveSubsetAnswersAndEverythingElseIsAnError) {
  std::ofstream(folder_.PathOf("tone.wav"), std::ios::binary) << WaveFile(8000, std::vector<int16_t>(4000, 100));
  std::ofstream(folder_.PathOf("bad.wav"), std::ios::binary) << "RIFF....WAVEjunk";
  ScriptRunner runner;
  struct Case {
    const char* command;
    const char* answer;
  };
  // The cases run in order on one runner, so each sees the device state left by the ones before
  // it. The seek sets the position read next, alias T is also found as t, and the second close T
  // finds nothing open.
  const Case cases[] = {
      {"open tone.wav type waveaudio alias T", ""},
      {"status t length", "500"},
      {"status T position", "0"},
      {"status T mode", "stopped"},
      {"status T samplespersec", "8000"},
      {"status T time format", "milliseconds"},
      {"seek T to 250", ""},
      {"status T position", "250"},
      {"play T", "Error: No sound device is available."},  // a run without a back end
      {"open tone.wav alias t", "Error: A device of that name is already open."},
      {"open bad.wav", "Error: The file cannot be opened as a wave file."},
      {"open tone.wav type sequencer", "Error: Only wave audio devices can be opened."},
      {"status T volume", "Error: This status item is not known for wave files."},
      {"set T time format frames", "Error: The command is not understood; wave files take open, play, "
                                   "stop, pause, resume, seek, close and status."},
      {"status", "Error: A parameter is missing."},
      {"status X mode", "Error: No device of that name is open."},
      {"close T", ""},
      {"close T", "Error: No device of that name is open."},
      {"close all", ""},
  };
  for (const Case& c : cases) {
    // MCI failures come back as text in R, so the script itself must never fail, whatever the
    // command.
    auto run = runner.Run(std::string("MCISENDSTRING R \"") + c.command + "\"\n");
    EXPECT_EQ(run.error, "") << c.command;
    EXPECT_EQ(run.Var("R"), c.answer) << c.command;
  }
}

// The samples of a 16-bit WAV file the player wrote, and its rate.
std::vector<int16_t> ReadCapture(const std::string& path, uint32_t& rate, uint32_t& channels) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  std::vector<int16_t> samples;
  // A file shorter than the 44-byte canonical header yields no samples, and rate and channels keep
  // whatever the caller set.
  if (bytes.size() < 44) return samples;
  auto u = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return v;
  };
  // Fields are read at fixed canonical offsets: channels at 22, the rate at 24 and samples from
  // byte 44. A trailing odd byte is dropped.
  channels = u(22, 2);
  rate = u(24, 4);
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) samples.push_back(static_cast<int16_t>(u(at, 2)));
  return samples;
}

// Rising zero crossings per second of the first channel between `from` and `to` seconds.
double Frequency(const std::vector<int16_t>& samples, uint32_t rate, uint32_t channels, double from, double to) {
  int crossings = 0;
  // Frames are interleaved, so frame i of the first channel is samples[i * channels], and last is
  // capped at the number of whole frames. A 440 Hz tone from 0.05 to 0.45 s gives about 176 rising
  // crossings, and 176 / 0.4 = 440.
  const size_t first = static_cast<size_t>(from * rate);
  const size_t last = std::min(samples.size() / channels, static_cast<size_t>(to * rate));
  for (size_t i = first + 1; i < last; ++i) {
    if (samples[(i - 1) * channels] < 0 && samples[i * channels] >= 0) ++crossings;
  }
  return crossings / (to - from);
}

TEST_F(Mci, AudioOutCapturesTheToneAndTheWaveOfARun) {
  std::vector<int16_t> wave(8000);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = (i / 8) % 2 == 0 ? 6000 : -6000;  // 500 Hz
  std::ofstream(folder_.PathOf("square.wav"), std::ios::binary) << WaveFile(8000, wave);
  // The run plays 0.5 s of tone, 0.25 s of silence, then the 1 s square.wav played with wait, so
  // the capture should last 1.75 s. DEBUGFILE leaves failed.txt only if the device does not report
  // stopped after the wait.
  std::ofstream(folder_.PathOf("main.ss"), std::ios::binary)
      << "SOUND 440 500\nDELAY 250\nMCISENDSTRING R \"open square.wav alias s\"\n"
         "MCISENDSTRING R \"play s wait\"\nMCISENDSTRING M \"status s mode\"\n"
         "IF M <> \"stopped\" DEBUGFILE \"failed.txt\"\n";
  const std::string command = "cd '" + folder_.Path().string() + "' && '" QUARNSCR_PATH
                              "' --headless --virtual-clock --audio-out run.wav main >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_FALSE(fs::exists(folder_.PathOf("failed.txt")));
  uint32_t rate = 0;
  uint32_t channels = 0;
  const std::vector<int16_t> samples = ReadCapture(folder_.PathOf("run.wav"), rate, channels);
  ASSERT_GT(rate, 0u);
  ASSERT_GT(channels, 0u);
  EXPECT_NEAR(static_cast<double>(samples.size()) / channels / rate, 1.75, 0.02);
  EXPECT_NEAR(Frequency(samples, rate, channels, 0.05, 0.45), 440, 10);
  EXPECT_NEAR(Frequency(samples, rate, channels, 0.55, 0.7), 0, 1);  // the delay is silent
  EXPECT_NEAR(Frequency(samples, rate, channels, 0.8, 1.7), 500, 10);
}

TEST(AudioOut, AFileThatCannotBeMadeStopsTheRun) {
  // The directory does not exist, so the output file cannot be made and the program must exit with
  // a nonzero status.
  const std::string command = "'" QUARNSCR_PATH "' --headless --audio-out /nonexistent/dir/x.wav main >/dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace player
