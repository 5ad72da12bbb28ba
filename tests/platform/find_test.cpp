/*
 * Checks the wildcard matcher, the directory search, drive classification and disk-space queries
 * against a temporary tree built with the TempTree helpers. WildcardMatch is tested on its own
 * with a table of pattern and name pairs. FindFiles is then driven with Windows-style patterns
 * that mix backslash paths, letter case and mapped drive letters, and its results are compared as
 * ordered name lists. Drive type is checked through the ClassifyMount mapping and through
 * GetDriveType on real mounts, and disk space through GetDiskSpace. Tests that need the letter Q
 * to be unmapped clear the drive map first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/path.h"
#include "temp_tree_helpers.h"

namespace {

// In the table, '*.*' also matches names without a dot, while '*.' matches only names without an
// extension. ASCII letters compare without case. A trailing '?' matches one character or none
// ("file?" matches "file"), but never two.
TEST(WildcardMatch, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The row of many a's against a trailing 'c' repeats stars that can never lead to a match, and
  // it must still return false.
  const Case cases[] = {
      {"*.*", "readme", true},          {"*.*", "a.b.c", true},
      {"*.*", ".", true},               {"*", "anything.at.all", true},
      {"*.", "readme", true},           {"*.", "a.txt", false},
      {"*.TXT", "notes.txt", true},     {"x*.q?n", "XMOVIE.QRN", true},
      {"?.txt", "a.txt", true},         {"?.txt", "ab.txt", false},
      {"a*b", "axxb", true},            {"a*b", "axxbc", false},
      {"*.txt", "a.txt.bak", false},    {"*.txt", "txt", false},
      {"file?", "file", true},          {"file?", "files", true},
      {"file?", "file12", false},       {"", "x", false},
      {"abc", "ABC", true},             {"abc", "abcd", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaac", false},
      {"\xE9t\xE9.*", "\xC9T\xC9.txt", false},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    // The pattern and name are streamed into the message so a failure names its row, since one
    // loop runs every case.
    EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
  // '?' counts as a wildcard, while a drive colon and backslashes do not.
  EXPECT_TRUE(platform::HasWildcards("a?b"));
  EXPECT_FALSE(platform::HasWildcards("c:\\dir\\file.txt"));
}

// Turns a FindFiles result into its names in order, or into the single marker "<failed>" when the
// search itself fails, so a failed search and an empty match list compare differently.
class FindFilesTest : public quarn_test::TempTree {
 protected:
  std::vector<std::string> Names(std::string_view pattern) {
    std::vector<std::string> names;
    const auto found = platform::FindFiles(pattern);
    if (!found) return {"<failed>"};
    for (const auto& entry : *found) names.push_back(entry.name);
    return names;
  }
};

// Names are sorted without regard to case, so A.txt comes before b.TXT and Sub comes after noext.
// '.' and '..' lead the listing, and '*.*' also finds the dot file and the directory.
TEST_F(FindFilesTest, MatchesSortedWithDotEntriesFirst) {
  MakeFile("b.TXT", 3);
  MakeFile("A.txt", 5);
  MakeFile("c.dat");
  MakeFile("noext");
  MakeFile(".hidden");
  MakeDir("Sub");
  MakeFile("Sub/inner.txt");
  using V = std::vector<std::string>;
  EXPECT_EQ(Names("*.txt"), (V{"A.txt", "b.TXT"}));
  EXPECT_EQ(Names("*.*"), (V{".", "..", ".hidden", "A.txt", "b.TXT", "c.dat", "noext", "Sub"}));
  EXPECT_EQ(Names("*."), (V{".", "..", "noext", "Sub"}));
  // Backslashes and letter case go through the host lookup, so 'SUB\*.TXT' reaches Sub/inner.txt.
  EXPECT_EQ(Names("SUB\\*.TXT"), (V{"inner.txt"}));
  EXPECT_EQ(Names(root_ + "/sub/*"), (V{".", "..", "inner.txt"}));
  EXPECT_EQ(Names("a.txt"), (V{"A.txt"}));
  // A pattern that ends in a separator names no file and gives an empty list, not a failure.
  EXPECT_EQ(Names("sub\\"), V{});
  // A missing directory or an unmapped drive letter makes the whole search fail.
  EXPECT_EQ(Names("missing\\*.*"), (V{"<failed>"}));
  EXPECT_EQ(Names("Q:\\*.*"), (V{"<failed>"}));
}

// The listing order '.', '..', '.profile', 'data.bin', 'Dir' is what fixes the indices 2, 3 and 4
// used below.
TEST_F(FindFilesTest, EntriesCarryKindSizeAndAttributes) {
  MakeFile("data.bin", 77);
  MakeFile(".profile");
  MakeDir("Dir");
  const auto found = platform::FindFiles("*.*");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 5u);
  const auto& profile = (*found)[2];
  const auto& data = (*found)[3];
  const auto& dir = (*found)[4];
  EXPECT_EQ(data.name, "data.bin");
  EXPECT_EQ(data.size, 77u);
  EXPECT_FALSE(data.isDirectory);
  EXPECT_EQ(data.attributes, platform::kAttributeArchive);
  // A leading dot adds the hidden attribute to archive. A directory carries only the directory
  // attribute.
  EXPECT_EQ(profile.attributes, platform::kAttributeArchive | platform::kAttributeHidden);
  EXPECT_TRUE(dir.isDirectory);
  EXPECT_EQ(dir.attributes, platform::kAttributeDirectory);
  // With owner write removed, the file reports read-only on top of archive.
  std::filesystem::permissions(At("data.bin"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(platform::FindFiles("DATA.BIN")->at(0).attributes,
            platform::kAttributeArchive | platform::kAttributeReadOnly);
}

// At a mapped drive's root the listing has no '.' or '..', but a subdirectory of the same drive
// still has them.
TEST_F(FindFilesTest, DriveRootsListNoDotEntries) {
  MakeFile("Drive/x.txt");
  MakeFile("Drive/Sub/y.txt");
  platform::MapDrive('C', At("Drive"));
  using V = std::vector<std::string>;
  EXPECT_EQ(Names("C:\\*.*"), (V{"Sub", "x.txt"}));
  // 'C:*.txt', with no separator after the colon, lists the drive root in this setup.
  EXPECT_EQ(Names("C:*.txt"), (V{"x.txt"}));
  EXPECT_EQ(Names("c:/sub/*.*"), (V{".", "..", "y.txt"}));
}

// The type name decides the kind, and the removable flag turns a Fixed or FAT-type mount into
// Removable. An optical type such as udf stays CdRom even when removable.
TEST(DriveType, ClassifiesFileSystems) {
  using platform::DriveType;
  struct Case {
    const char* type;
    bool removable;
    DriveType expected;
  };
  const Case cases[] = {
      {"iso9660", false, DriveType::CdRom},    {"udf", true, DriveType::CdRom},
      {"nfs4", false, DriveType::Remote},      {"cifs", false, DriveType::Remote},
      {"fuse.sshfs", false, DriveType::Remote}, {"tmpfs", false, DriveType::RamDisk},
      {"vfat", true, DriveType::Removable},    {"ext4", false, DriveType::Fixed},
      {"ext4", true, DriveType::Removable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ClassifyMount(c.type, c.removable), c.expected) << c.type;
  }
}

TEST(DriveType, LooksAtTheMountOfThePath) {
  platform::ClearDriveMap();
  // With the map cleared, an unmapped letter has no root directory.
  EXPECT_EQ(platform::GetDriveType("Q:\\"), platform::DriveType::NoRootDirectory);
  // Whatever mount holds the root, a name that does not exist yet is judged by it.
  const auto rootType = platform::GetDriveType("/");
  EXPECT_NE(rootType, platform::DriveType::NoRootDirectory);
  EXPECT_NE(rootType, platform::DriveType::Unknown);
  EXPECT_EQ(platform::GetDriveType("/no/such/dir/file.txt"), rootType);
  // Each line of /proc/self/mounts starts with the device, the mount point and the type; getline
  // throws away the rest of the line.
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, type, rest;
  while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
    // The check runs only when procfs is mounted at /proc, and that mount must classify as Fixed.
    if (type == "proc" && point == "/proc") {
      EXPECT_EQ(platform::GetDriveType("/proc/self"), platform::DriveType::Fixed);
    }
  }
}

// Available blocks may not exceed the total. A missing directory and an unmapped drive both give
// an empty result.
TEST(DiskSpace, ReportsTheFileSystem) {
  const auto space = platform::GetDiskSpace(".");
  ASSERT_TRUE(space);
  EXPECT_GT(space->blockSize, 0u);
  EXPECT_GT(space->totalBlocks, 0u);
  EXPECT_LE(space->availableBlocks, space->totalBlocks);
  EXPECT_FALSE(platform::GetDiskSpace("/no/such/dir"));
  platform::ClearDriveMap();
  EXPECT_FALSE(platform::GetDiskSpace("Q:\\"));
}

}  // namespace
