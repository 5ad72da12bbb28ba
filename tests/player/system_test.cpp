// The SYSTEM, timing and print commands run as scripts; waits run on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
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
  WaitClock() { platform::UseVirtualClock(true); }
  ~WaitClock() override { platform::UseVirtualClock(false); }
  // Moves the clock to `reading`, which must lie ahead.
  static void SetClock(uint32_t reading) { platform::AdvanceVirtualClock(reading - platform::NowMilliseconds()); }
};

uint32_t Reading(const testing::RunResult& run, std::string_view name) {
  return static_cast<uint32_t>(std::stoll(run.Var(name)));
}

TEST_F(WaitClock, DelayUntilComparesUnsignedReadings) {
  ScriptRunner runner;
  SetClock(platform::NowMilliseconds() + 1000);
  const uint32_t start = platform::NowMilliseconds();
  auto run = runner.Run("SYSTEMTIMER A\nCOMPUTE P = A - 1\nDELAYUNTIL P\nSYSTEMTIMER B\n"
                        "COMPUTE F = A + 700\nDELAYUNTIL F\nSYSTEMTIMER C\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(Reading(run, "A"), start);
  EXPECT_EQ(Reading(run, "B"), start);  // a target in the past returns at once
  EXPECT_EQ(Reading(run, "C"), start + 700);

  // Near the wrap: a target beyond it counts as passed; DELAY still waits its time across it.
  SetClock(0xFFFFFF00u);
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
  PrintFile() : previous_(fs::current_path()) {
    fs::current_path(folder_.Path());
    // No spooler on this PATH: "lpt1" is a file.
    oldPath_ = platform::GetEnvironment("PATH").value_or("");
    platform::SetEnvironment("PATH", folder_.Path().string());
  }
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
  auto run = runner.Run("SCREENGRAPHICS R 64 32\nPRINTBEGIN\nTEXT \"Hello\"\n");
  EXPECT_EQ(run.error, "");
  TextState& text = TextState::Of(runner.In());
  EXPECT_TRUE(text.Printing());
  // While a job is open PRINTBEGIN reads nothing, so a device name is left over.
  run = runner.Run("PRINTBEGIN\nPRINTBEGIN \"other.prn\"\n");
  EXPECT_EQ(run.error, " Bad script command:\r\n    PRINTBEGIN \"other.prn\"\r\n"
                       "  In script file: test.ss  At line number: 2.\r\n");
  run = runner.Run("PRINTPAGEADV\nPRINTEND\nPRINTPAGEADV\nPRINTEND\n");
  EXPECT_EQ(run.error, "");
  EXPECT_FALSE(text.Printing());
  EXPECT_EQ(Read("lpt1"), "Hello\r\n\f");
  EXPECT_FALSE(fs::exists(folder_.PathOf("other.prn")));  // a job was open: no second device
}

TEST_F(PrintFile, ClosingItsHandleEndsTheJobQuietly) {
  ScriptRunner runner;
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
