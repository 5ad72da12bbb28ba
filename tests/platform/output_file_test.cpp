// Outputs that appear only when complete, work files beside them, literal names and file identity.
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/file.h"
#include "platform/path.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::NameLookup;

// Each test gets its own temporary folder. dir_ is a reference into folder_, so it has to be
// declared after folder_ to bind to a member that is already constructed.
class OutputFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }
  // Lists only the folder's top level, so a hidden work file beside the output shows up as an
  // extra name.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
  // Through stdio: the stream-iterator form trips false warnings in GCC 12.
  static std::string Read(const std::string& path) {
    std::string text;
    // A file that cannot be opened reads as empty text.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      char buffer[256];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  }
  static void Put(const platform::OutputFile& out, const std::string& text) {
    // An ASSERT inside a helper returns only from the helper; the calling test goes on after a
    // short write.
    ASSERT_EQ(platform::WriteFile(out.Handle(), text.data(), text.size()), text.size());
  }
  quarn_test::TempFolder folder_;
  const fs::path& dir_ = folder_.Path();
};

// Until Commit the earlier file stays and the new data lies in a hidden file beside it; an
// abandoned output leaves nothing.
TEST_F(OutputFileTest, ReplacesTheOutputOnlyOnCommit) {
  const std::string name = PathOf("out.raw");
  std::ofstream(name) << "earlier";
  {
    platform::OutputFile out;
    ASSERT_TRUE(out.Begin(name, NameLookup::Literal));
    Put(out, "abandoned");
    // Two entries: the earlier output and the work file that holds the new bytes.
    EXPECT_EQ(Listing().size(), 2u);
    EXPECT_EQ(Read(name), "earlier");
  }
  // Leaving scope without Commit removes the work file and keeps the earlier content.
  EXPECT_EQ(Listing(), std::set<std::string>{"out.raw"});
  EXPECT_EQ(Read(name), "earlier");

  // The narrowed permissions set here must be carried over to the replacement by Commit.
  fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  platform::OutputFile out;
  ASSERT_TRUE(out.Begin(name, NameLookup::Literal));
  Put(out, "new");
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(Read(name), "new");
  EXPECT_EQ(Listing(), std::set<std::string>{"out.raw"});
  // Masking with perms::all drops the bits outside the permission set before comparing.
  EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A link is kept and its file replaced; a device is written directly; a folder or a missing
// folder gives no output at all.
TEST_F(OutputFileTest, LinksDevicesAndFolders) {
  std::ofstream(PathOf("target.raw")) << "earlier";
  fs::create_symlink(PathOf("target.raw"), PathOf("link.raw"));
  platform::OutputFile linked;
  ASSERT_TRUE(linked.Begin(PathOf("link.raw"), NameLookup::Literal));
  Put(linked, "new");
  ASSERT_TRUE(linked.Commit());
  // Commit replaced the file the link points to, and the link itself stays a link.
  EXPECT_TRUE(fs::is_symlink(PathOf("link.raw")));
  EXPECT_EQ(Read(PathOf("target.raw")), "new");

  platform::OutputFile device;
  // The character device is written in place. Commit still succeeds, and the device is left as it
  // was.
  ASSERT_TRUE(device.Begin("/dev/null", NameLookup::Literal));
  Put(device, "gone");
  EXPECT_TRUE(device.Commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  platform::OutputFile folder;
  // A folder name and a name in a missing folder both fail in Begin, and the final listing shows
  // that no work file was left behind.
  EXPECT_FALSE(folder.Begin(dir_.string(), NameLookup::Literal));
  EXPECT_FALSE(folder.Begin(PathOf("missing/out.raw"), NameLookup::Literal));
  EXPECT_EQ(Listing(), (std::set<std::string>{"link.raw", "target.raw"}));
}

// Two TemporaryFile objects for one name get distinct names in that name's folder. Each file
// exists while its object lives and is gone after the destructor.
TEST_F(OutputFileTest, TemporaryFilesAreUniqueAndGoAway) {
  std::string first;
  {
    platform::TemporaryFile a;
    platform::TemporaryFile b;
    ASSERT_TRUE(a.Create(PathOf("out.qrn"), NameLookup::Literal));
    ASSERT_TRUE(b.Create(PathOf("out.qrn"), NameLookup::Literal));
    EXPECT_NE(a.Name(), b.Name());
    EXPECT_EQ(fs::path(a.Name()).parent_path(), dir_);
    first = a.Name();
    EXPECT_TRUE(fs::exists(first));
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(Listing().empty());
}

// A typed name is its own host path; legacy content gets the Windows-style lookup.
TEST_F(OutputFileTest, LiteralNamesAndIdentity) {
  std::ofstream(PathOf("Song.wav")) << "x";
  // Literal lookup keeps the typed spelling even when only a file cased differently exists; Legacy
  // finds the file on disk.
  EXPECT_EQ(platform::HostPath(PathOf("song.WAV"), NameLookup::Literal), PathOf("song.WAV"));
  EXPECT_EQ(platform::HostPath(PathOf("song.WAV"), NameLookup::Legacy), PathOf("Song.wav"));
  // Literal names keep backslashes and drive prefixes as ordinary characters.
  EXPECT_EQ(platform::HostPath("a\\b", NameLookup::Literal), "a\\b");
  EXPECT_EQ(platform::HostPath("C:x", NameLookup::Literal), "C:x");
  EXPECT_EQ(platform::HostPath("", NameLookup::Literal), "");
  // A literal open of the wrongly cased name finds nothing.
  EXPECT_EQ(platform::OpenExistingFile(PathOf("song.WAV"), platform::FileAccess::Read, NameLookup::Literal),
            platform::kNoFile);

  fs::create_directories(dir_ / "sub");
  fs::create_symlink(PathOf("Song.wav"), PathOf("link.wav"));
  // The identity reached through a symlink, through '..', through a Legacy lookup and through an
  // open handle is the same. A literal miss gives no identity.
  const auto identity = platform::IdentityOf(PathOf("Song.wav"), NameLookup::Literal);
  ASSERT_TRUE(identity);
  EXPECT_EQ(platform::IdentityOf(PathOf("link.wav"), NameLookup::Literal), identity);
  EXPECT_EQ(platform::IdentityOf(PathOf("sub/../Song.wav"), NameLookup::Literal), identity);
  EXPECT_EQ(platform::IdentityOf(PathOf("song.wav"), NameLookup::Legacy), identity);
  EXPECT_FALSE(platform::IdentityOf(PathOf("song.wav"), NameLookup::Literal));
  const platform::FileHandle file =
      platform::OpenExistingFile(PathOf("link.wav"), platform::FileAccess::Read, NameLookup::Literal);
  ASSERT_NE(file, platform::kNoFile);
  EXPECT_EQ(platform::IdentityOf(file), identity);
  platform::CloseFile(file);
}

}  // namespace
