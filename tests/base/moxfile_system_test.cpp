// What the file layer asks of the system: sharing between opens, file times, erase and rename.
#include <gtest/gtest.h>
#include <moxutil.h>

#include <filesystem>
#include <string>

#include "base/moxfile_fixture.h"

namespace moxfile_test {
namespace {

using MoxFileSystem = MoxFileTest;

// A create holds the file exclusively: while the writer is open, a second create, a
// create-with-read and a read-only open are each refused with null.
TEST_F(MoxFileSystem, ExclusiveCreateKeepsEveryoneOut) {
  const std::string path = PathOf("held");
  FilePtr writer(MoxFileCreate(4096, path.c_str()));
  ASSERT_NE(writer, nullptr);
  MoxFilePut32(writer.get(), 0x11223344);
  EXPECT_EQ(MoxFileCreate(4096, path.c_str()), nullptr);
  EXPECT_EQ(MoxFileCreateWithRead(4096, path.c_str()), nullptr);
  EXPECT_EQ(MoxFileOpen(4096, path.c_str(), MOXFILE_READ), nullptr);
  // Even the size query cannot get at the held file and reports 0, the same answer it gives for a
  // missing file.
  EXPECT_EQ(moxfilesize(path.c_str()), 0u);
  // The refused creates destroyed nothing.
  MoxFileFlush(writer.get(), 0);
  // The four bytes of the 32-bit value reach the disk only with this flush, so a size of 4 shows
  // the refused creates truncated nothing.
  EXPECT_EQ(ReadFile(path).size(), 4u);
  writer.reset();
  // Closing the writer releases the exclusive hold, so a plain read open now succeeds.
  FilePtr reader(MoxFileOpen(4096, path.c_str(), MOXFILE_READ));
  EXPECT_NE(reader, nullptr);
}

// A create-with-read still lets read opens share the file, while exclusive creates stay out as
// long as any handle is open.
TEST_F(MoxFileSystem, CreateWithReadLetsReadersIn) {
  const std::string path = PathOf("shared");
  FilePtr writer(MoxFileCreateWithRead(4096, path.c_str()));
  ASSERT_NE(writer, nullptr);
  MoxFilePut32(writer.get(), 0x64636261);
  // Without this flush the value would still sit in the writer's 4096-byte buffer, and the reader
  // would find an empty file.
  MoxFileFlush(writer.get(), 0);
  FilePtr reader(MoxFileOpen(4096, path.c_str(), MOXFILE_READ));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(MoxFileGet32(reader.get()), 0x64636261u);
  EXPECT_EQ(moxfilesize(path.c_str()), 4u);
  EXPECT_EQ(MoxFileCreate(4096, path.c_str()), nullptr);  // a reader holds it

  // Readers share with readers but keep exclusive creates out.
  writer.reset();
  // A read-write open with a 16-byte buffer succeeds next to the open reader.
  FilePtr second(MoxFileOpen(16, path.c_str(), MOXFILE_READWRITE));
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(MoxFileCreate(4096, path.c_str()), nullptr);
  // Both remaining handles must close before an exclusive create is let in again.
  reader.reset();
  second.reset();
  FilePtr again(MoxFileCreate(4096, path.c_str()));
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(MoxFileSize(again.get()), 0u);  // created anew
}

TEST_F(MoxFileSystem, TimesRoundTripAsTheUpperHalfOfAFileTime) {
  const std::string path = PathOf("time");
  FilePtr file(MoxFileCreate(4096, path.c_str()));
  // 0x01D00000 is in 2013, 0x01C00000 in 1984, 0x02000000 in 2057.
  for (uint32_t time : {0x01D00000u, 0x01C00000u, 0x02000000u, 0x01DA1234u}) {
    // Each round adds four bytes before setting the time, so after four rounds the file holds 16
    // bytes, as checked after the close.
    MoxFilePutNB(file.get(), "data", 4);  // buffered: the set flushes it first
    MoxFileSetTime(file.get(), time);
    EXPECT_EQ(MoxFileGetTime(file.get()), time);
  }
  // The write time is taken after the last set; if the close wrote anything, it would differ
  // afterwards.
  const auto written = std::filesystem::last_write_time(path);
  file.reset();
  EXPECT_EQ(std::filesystem::last_write_time(path), written);  // closing writes nothing more
  EXPECT_EQ(ReadFile(path).size(), 16u);

  // A fresh file's time is about now: between 2020 (0x01D5....) and 2100 (0x0250....).
  file.reset(MoxFileCreate(16, PathOf("now").c_str()));
  EXPECT_GT(MoxFileGetTime(file.get()), 0x01D50000u);
  EXPECT_LT(MoxFileGetTime(file.get()), 0x02500000u);
}

// Erase answers 0 on success, 1 when the file or its directory is missing, and 2 for other
// failures, such as naming a directory or passing null.
TEST_F(MoxFileSystem, EraseTellsMissingFromFailed) {
  const std::string path = WriteFile("erase", {1});
  EXPECT_EQ(MoxFileErase(path.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(MoxFileErase(path.c_str()), 1);
  EXPECT_EQ(MoxFileErase(PathOf("no-such-dir/file").c_str()), 1);
  std::filesystem::create_directory(PathOf("dir"));
  EXPECT_EQ(MoxFileErase(PathOf("dir").c_str()), 2);
  EXPECT_EQ(MoxFileErase(nullptr), 2);
}

// Rename takes the new name first and the old name second. It answers 0 on success and 1 when the
// source is missing. It answers 2 when the target exists, the target's directory is missing, or
// either name is null.
TEST_F(MoxFileSystem, RenameTellsMissingFromFailedAndNeverReplaces) {
  const std::string from = WriteFile("from", {1, 2});
  const std::string to = PathOf("to");
  EXPECT_EQ(MoxFileRename(to.c_str(), from.c_str()), 0);
  EXPECT_EQ(ReadFile(to), (Bytes{1, 2}));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(MoxFileRename(PathOf("other").c_str(), from.c_str()), 1);

  const std::string other = WriteFile("other", {9});
  EXPECT_EQ(MoxFileRename(other.c_str(), to.c_str()), 2);  // "other" exists
  // A refused rename leaves both files as they were.
  EXPECT_EQ(ReadFile(other), Bytes{9});
  EXPECT_EQ(ReadFile(to), (Bytes{1, 2}));
  EXPECT_EQ(MoxFileRename(PathOf("no-such-dir/x").c_str(), to.c_str()), 2);
  EXPECT_EQ(MoxFileRename(nullptr, to.c_str()), 2);
  EXPECT_EQ(MoxFileRename(to.c_str(), nullptr), 2);
}

TEST_F(MoxFileSystem, BackslashNamesReachTheSameFile) {
  const std::string path = WriteFile("slash", {4, 5, 6});
  std::string windows = path;
  // Only the last separator becomes a backslash, so just the final step of the path uses the other
  // spelling.
  windows[windows.rfind('/')] = '\\';
  EXPECT_EQ(moxfilesize(windows.c_str()), 3u);
  FilePtr file(MoxFileOpen(16, windows.c_str(), MOXFILE_READ));
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(MoxFileGetName(file.get(), nullptr), windows.c_str());  // as given
}

}  // namespace
}  // namespace moxfile_test
