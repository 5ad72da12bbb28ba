// The system file calls: time conversions and transfers at the edges of the offset range.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "temp_folder.h"

namespace {

constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000;

TEST(FileTime, ConvertsBothWays) {
  EXPECT_EQ(platform::FileTimeFromUnix({0, 0}), kUnixEpochAsFileTime);
  EXPECT_EQ(platform::FileTimeFromUnix({1, 999999999}), kUnixEpochAsFileTime + 19999999);
  EXPECT_EQ(platform::FileTimeFromUnix({-11644473600, 0}), 0u);
  EXPECT_EQ(platform::FileTimeFromUnix({-11644473601, 0}), 0u);  // before 1601
  EXPECT_EQ(platform::FileTimeFromUnix({INT64_MAX, 0}), UINT64_MAX);
  for (uint64_t fileTime :
       {uint64_t{0}, kUnixEpochAsFileTime - 1, uint64_t{0x01D00000} << 32, UINT64_MAX}) {
    const platform::UnixTime time = platform::UnixFromFileTime(fileTime);
    EXPECT_GE(time.nanoseconds, 0);
    EXPECT_LT(time.nanoseconds, 1000000000);
    EXPECT_EQ(platform::FileTimeFromUnix(time), fileTime);
  }
  EXPECT_EQ(platform::UnixFromFileTime(kUnixEpochAsFileTime - 1).seconds, -1);
}

TEST(FileTransfer, OffsetsBeyondTheSystemRangeTransferNothing) {
  const quarn_test::TempFolder folder;
  const auto path = folder.Path() / "file";
  const platform::FileHandle file =
      platform::CreateFile(path.string(), platform::CreateSharing::Exclusive);
  ASSERT_NE(file, platform::kNoFile);
  char bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(platform::WriteFileAt(file, bytes, 4, UINT64_MAX - 1), 0u);
  EXPECT_EQ(platform::ReadFileAt(file, bytes, 4, UINT64_MAX), 0u);
  EXPECT_FALSE(platform::SeekFile(file, UINT64_MAX));
  EXPECT_EQ(platform::WriteFileAt(file, bytes, 4, 2), 4u);
  EXPECT_EQ(platform::FileSize(file), 6u);
  EXPECT_EQ(platform::ReadFileAt(file, bytes, 4, 4), 2u);
  EXPECT_TRUE(platform::SeekFile(file, 5));
  EXPECT_EQ(platform::TellFile(file), 5u);
  EXPECT_EQ(platform::ReadFile(file, bytes, 4), 1u);
  EXPECT_EQ(platform::TellFile(file), 6u);
  platform::CloseFile(file);
}

// Opening a named pipe nobody writes to must not wait for a writer: it opens, and reading finds
// its end at once. The alarm turns a regression into a failure instead of a hung run.
TEST(FileOpenDeathTest, PipeWithoutWriterOpensAtItsEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const quarn_test::TempFolder folder;
  const auto path = folder.Path() / "fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        ::alarm(5);
        const platform::FileHandle file =
            platform::OpenExistingFile(path.string(), platform::FileAccess::Read);
        char byte = 0;
        const bool atEnd = file != platform::kNoFile && platform::ReadFile(file, &byte, 1) == 0;
        platform::CloseFile(file);
        std::exit(atEnd ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
