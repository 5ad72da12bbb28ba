/*
 * Tests how Windows-style names become host paths and full paths, and how drive letters map to
 * host directories. HostPath resolves each component by exact spelling first, then
 * case-insensitively in byte order. It keeps the typed spelling for parts that do not exist, and
 * returns an empty string for names it refuses. The drive map is filled by MapDrive,
 * ParseDriveOption and the QUARN_DRIVES variable through ReloadDriveMap, and FullPath writes paths
 * inside a mapped drive with the drive's letter. Several tests change the current directory inside
 * the TempTree.
 */
#include "platform/path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "temp_tree_helpers.h"

namespace {

using quarn_test::TempTree;
namespace fs = std::filesystem;

class HostPathTest : public TempTree {};

// Once a component matches nothing, it and every part after it keep their typed spelling, as in
// Data/missing/deeper/x.
TEST_F(HostPathTest, SeparatorsAndLetterCase) {
  MakeFile("Data/Sub/File.TXT");
  struct Case {
    const char* name;
    const char* host;
  };
  const Case cases[] = {
      {"data\\sub\\file.txt", "Data/Sub/File.TXT"},
      {"DATA/SUB/FILE.TXT", "Data/Sub/File.TXT"},
      {"Data/Sub/File.TXT", "Data/Sub/File.TXT"},
      {"data\\sub\\new.txt", "Data/Sub/new.txt"},       // a file to create keeps its spelling
      {"data/missing/deeper/x", "Data/missing/deeper/x"},
      {"data\\\\sub//", "Data/Sub/"},                   // doubled separators collapse
      {"data/../DATA/./sub", "Data/../Data/./Sub"},     // ".." is left to the system
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::HostPath(c.name), c.host) << c.name;
  // An absolute host root followed by backslash components is resolved too.
  EXPECT_EQ(platform::HostPath(root_ + "\\DATA\\sub\\FILE.txt"), At("Data/Sub/File.TXT"));
  // An embedded NUL makes a name unusable, and so does a name of 5000 bytes; both give an empty
  // string.
  EXPECT_EQ(platform::HostPath(std::string_view("a\0b", 3)), "");
  EXPECT_EQ(platform::HostPath(std::string(5000, 'a')), "");
}

// Of three directories that differ only in case, the exact spelling wins. Any other spelling takes
// the one that comes first in byte order.
TEST_F(HostPathTest, ExactSpellingWinsThenByteOrder) {
  MakeDir("mixed");
  MakeDir("Mixed");
  MakeDir("MIXED");
  EXPECT_EQ(platform::HostPath("mixed"), "mixed");
  EXPECT_EQ(platform::HostPath("Mixed"), "Mixed");
  EXPECT_EQ(platform::HostPath("mIxEd"), "MIXED");  // 'M','I' sort first in byte order
  MakeFile("MIXED/inner");
  MakeFile("mixed/Inner2");
  // The lookup goes on in the directory it chose, not in its siblings.
  EXPECT_EQ(platform::HostPath("miXed/INNER"), "MIXED/inner");
  // INNER2 exists only under 'mixed', yet the lookup stays in 'MIXED' and keeps the typed spelling
  // for the missing part.
  EXPECT_EQ(platform::HostPath("miXed/INNER2"), "MIXED/INNER2");
}

TEST_F(HostPathTest, DriveLettersGoThroughTheMap) {
  MakeFile("Data/Sub/File.TXT");
  // Letters are taken without case: the drive is mapped as 'c' and read back as 'C'.
  ASSERT_TRUE(platform::MapDrive('c', At("Data")));
  EXPECT_EQ(platform::DriveRoot('C'), At("Data"));
  EXPECT_EQ(platform::HostPath("C:\\sub\\file.txt"), At("Data/Sub/File.TXT"));
  // A drive root keeps its trailing separator.
  EXPECT_EQ(platform::HostPath("c:/"), At("Data") + "/");
  // ".." cannot leave the drive.
  EXPECT_EQ(platform::HostPath("C:\\..\\..\\..\\etc\\passwd"), At("Data/etc/passwd"));
  // Drive-relative: the root while the current directory is elsewhere, else that directory.
  EXPECT_EQ(platform::HostPath("C:sub"), At("Data/Sub"));
  fs::current_path(At("Data/Sub"));
  // With the current directory inside the drive, a drive-relative name resolves from that
  // directory.
  EXPECT_EQ(platform::HostPath("C:file.txt"), At("Data/Sub/File.TXT"));
  // An unmapped drive is absent: nothing can be opened or created there.
  EXPECT_EQ(platform::HostPath("Q:\\x.txt"), "");
  EXPECT_EQ(platform::HostPath("Q:"), "");
}

// An option is a letter, '=' and a directory. A digit, a missing '=', a separator in place of '='
// and an empty option are refused, and a relative directory is made absolute against the current
// directory.
TEST_F(HostPathTest, DriveOptionsAndEnvironment) {
  struct Case {
    const char* option;
    bool accepted;
  };
  const Case cases[] = {{"D=/mnt", true}, {"d=relative", true}, {"1=/x", false},
                        {"D", false},     {"D/x", false},       {"", false}};
  for (const auto& c : cases) EXPECT_EQ(platform::ParseDriveOption(c.option), c.accepted) << c.option;
  EXPECT_EQ(platform::DriveRoot('D'), At("relative"));  // relative to the current directory
  EXPECT_TRUE(platform::ParseDriveOption("D="));        // an empty directory removes the entry
  EXPECT_FALSE(platform::DriveRoot('D'));

  MakeDir("cd");
  ::setenv("QUARN_DRIVES", ("C=" + At("x") + ";bad;E=" + At("cd") + "/sub/..;;").c_str(), 1);
  // Entries are split at ';'. Malformed and empty entries are skipped, and '/sub/..' is resolved,
  // so E maps to the cd folder itself.
  platform::ReloadDriveMap();
  EXPECT_EQ(platform::DriveRoot('C'), At("x"));
  EXPECT_EQ(platform::DriveRoot('e'), At("cd"));
  // B is not in the list and so stays unmapped.
  EXPECT_FALSE(platform::DriveRoot('B'));
  // The command line comes after the environment and replaces its entry.
  EXPECT_TRUE(platform::ParseDriveOption("C=/srv/c"));
  EXPECT_EQ(platform::DriveRoot('C'), "/srv/c");
  ::unsetenv("QUARN_DRIVES");
}

// The deepest mapped root that contains the path wins, matched by whole components: '/srv/cdx' is
// not inside '/srv/cd', and '/srvx' is in no drive, which gives 0.
TEST_F(HostPathTest, DriveOfHostPathPicksTheInnermostRoot) {
  platform::MapDrive('C', "/srv");
  platform::MapDrive('D', "/srv/cd");
  EXPECT_EQ(platform::DriveOfHostPath("/srv/cd/movie.qrn"), 'D');
  EXPECT_EQ(platform::DriveOfHostPath("/srv/cd"), 'D');
  EXPECT_EQ(platform::DriveOfHostPath("/srv/cdx"), 'C');
  EXPECT_EQ(platform::DriveOfHostPath("/srvx"), 0);
}

class FullPathTest : public TempTree {};

// FullPath folds '.' and '..' by text. The empty name is the current directory, and a leading
// separator is the host root, above which '..' cannot climb.
TEST_F(FullPathTest, ResolvesByTextWithoutRequiringExistence) {
  MakeDir("Data/Sub");
  struct Case {
    std::string name;
    std::string full;
  };
  const Case cases[] = {
      {"a/./b/../c", At("a/c")},
      {"", root_},
      {".", root_},
      {"x\\", At("x/")},  // a trailing separator stays
      {"data\\sub\\..\\SUB\\f.txt", At("Data/Sub/f.txt")},
      {"/", "/"},
      {"\\..\\..", "/"},
      {"/usr/../usr/./lib", "/usr/lib"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FullPath(c.name), c.full) << c.name;
}

// A result that lies inside a mapped drive is written as the letter, a colon and a forward-slash
// path, even when an absolute host path was given; '..' stops at the drive root.
TEST_F(FullPathTest, DrivePathsAreWrittenWithTheirLetter) {
  MakeFile("Data/Sub/File.TXT");
  platform::MapDrive('C', At("Data"));
  EXPECT_EQ(platform::FullPath("c:\\sub\\..\\x.txt"), "C:/x.txt");
  EXPECT_EQ(platform::FullPath("c:"), "C:/");
  EXPECT_EQ(platform::FullPath("c:\\..\\.."), "C:/");
  EXPECT_EQ(platform::FullPath(At("data/sub/file.txt")), "C:/Sub/File.TXT");
  // An unmapped drive gives no result.
  EXPECT_EQ(platform::FullPath("Q:\\x"), std::nullopt);
  fs::current_path(At("Data/Sub"));
  EXPECT_EQ(platform::FullPath("file.txt"), "C:/Sub/File.TXT");
  // CurrentDirectory is reported the same way while the working directory lies in a mapped drive.
  EXPECT_EQ(platform::CurrentDirectory(), "C:/Sub");
  EXPECT_EQ(platform::FullPath("C:.."), "C:/");
}

// The limit is 255 characters: the 255-character path fits, one more character fails, and so does
// a 300-character name.
TEST_F(FullPathTest, ResultsMustFitThePathBuffer) {
  const std::string fits = "/" + std::string(254, 'a');  // 255 characters and the terminator
  EXPECT_EQ(platform::FullPath(fits), fits);
  EXPECT_EQ(platform::FullPath("/" + std::string(255, 'a')), std::nullopt);
  EXPECT_EQ(platform::FullPath(std::string(300, 'b')), std::nullopt);
}

class DirectoryTest : public TempTree {};

// Directory calls use the same case-insensitive lookup, so a directory that exists in another case
// counts as present.
TEST_F(DirectoryTest, MakeChangeRemoveAndKinds) {
  MakeFile("Data/File.bin", 1234);
  EXPECT_TRUE(platform::MakeDirectory("Data\\NewDir"));
  EXPECT_FALSE(platform::MakeDirectory("data\\newdir"));  // exists already, in another case
  EXPECT_EQ(platform::GetFileKind("DATA/NEWDIR"), platform::FileKind::Directory);
  EXPECT_EQ(platform::GetFileKind("data/file.BIN"), platform::FileKind::File);
  EXPECT_EQ(platform::GetFileKind("data/none"), platform::FileKind::Missing);
  EXPECT_EQ(platform::FileSize("DATA\\FILE.BIN"), 1234u);
  // FileSize gives nothing for a directory.
  EXPECT_EQ(platform::FileSize("data"), std::nullopt);
  EXPECT_TRUE(platform::CanEnterDirectory("data\\newdir"));
  EXPECT_FALSE(platform::CanEnterDirectory("data\\file.bin"));

  EXPECT_TRUE(platform::ChangeDirectory("DATA\\newdir"));
  EXPECT_EQ(fs::current_path(), At("Data/NewDir"));
  EXPECT_TRUE(platform::ChangeDirectory(".."));
  // An unmapped drive cannot be entered.
  EXPECT_FALSE(platform::ChangeDirectory("Q:\\"));
  // The current directory '.' cannot be removed.
  EXPECT_FALSE(platform::RemoveDirectory("."));
  // After the '..' above, names resolve from Data, so 'newDIR' finds NewDir there.
  EXPECT_TRUE(platform::RemoveDirectory("newDIR"));
  EXPECT_EQ(platform::GetFileKind("newdir"), platform::FileKind::Missing);
  // Removing it a second time fails.
  EXPECT_FALSE(platform::RemoveDirectory("newdir"));
  EXPECT_FALSE(platform::MakeDirectory("Q:\\made"));
}

}  // namespace
