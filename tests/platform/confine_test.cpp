// Confined file access: names outside the confining directory reach nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/path.h"
#include "platform/process.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(ConfinedAccess, NamesOutsideTheDirectoryReachNothing) {
  const quarn_test::TempFolder folder("confine");
  const fs::path previous = fs::current_path();
  fs::create_directory(folder.PathOf("inner"));
  // The working directory sits one level below the confining folder, so "../b.txt" stays inside
  // while "../../c.txt" leaves it; names inside come back unchanged and names outside map to the
  // empty string.
  fs::current_path(folder.PathOf("inner"));
  ASSERT_TRUE(platform::ConfineFileAccess(folder.Path().string()));
  EXPECT_EQ(platform::HostPath("a.txt"), "a.txt");
  EXPECT_EQ(platform::HostPath("../b.txt"), "../b.txt");  // still inside
  EXPECT_EQ(platform::HostPath("../../c.txt"), "");
  EXPECT_EQ(platform::HostPath("/etc/passwd"), "");
  EXPECT_EQ(platform::HostPath("/etc/passwd", platform::NameLookup::Literal), "");
  EXPECT_FALSE(platform::ChangeDirectory("../.."));
  // An empty directory lifts the confinement, after which absolute names pass through again.
  EXPECT_TRUE(platform::ConfineFileAccess(""));
  EXPECT_EQ(platform::HostPath("/etc/passwd"), "/etc/passwd");
  fs::current_path(previous);
}

TEST(ProgramStarts, CanBeForbidden) {
  // With program starts forbidden, shell commands and print jobs both report failure; the test
  // allows them again before it ends.
  platform::AllowProgramStarts(false);
  EXPECT_FALSE(platform::StartShellCommand("true"));
  EXPECT_FALSE(platform::StartPrintJob());
  platform::AllowProgramStarts(true);
  EXPECT_TRUE(platform::StartShellCommand("true"));
}

}  // namespace
