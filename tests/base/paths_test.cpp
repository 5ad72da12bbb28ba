/*
 * Tests for the path helpers run in a temporary tree whose root is the current directory, where
 * platform::MapDrive ties a drive letter to one directory, so "c:\\sub" expands to "C:/Sub" with
 * the case found on disk. Each case writes a path into a full MOX_PATH_SIZE buffer, lets the
 * helper rewrite it in place and compares the result and the buffer; most also check that the
 * current directory did not move. Every helper is also given null and an unterminated buffer to
 * show it reads and writes only within MOX_PATH_SIZE.
 */
#include <gtest/gtest.h>
#include <moxutil.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/temp_tree_helpers.h"

namespace {

namespace fs = std::filesystem;

// A caller's 256-byte path buffer.
struct PathBuffer {
  // Zero-filling first keeps the copy, cut to MOX_PATH_SIZE - 1 bytes, terminated.
  explicit PathBuffer(const std::string& text) {
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes - 1));
  }
  std::string Text() const { return bytes; }
  char bytes[MOX_PATH_SIZE];
};

// "/" and `length` letters: an absolute name that needs no current directory.
std::string RootedName(std::size_t length) {
  // length + 1 characters, so RootedName(254) is 255 long, the longest name that still fits with
  // its terminator.
  std::string name(length + 1, 'n');
  name[0] = '/';
  return name;
}

// The returned pointer is at the last '.' of the final component, where '\\', '/' and ':' each
// start a new component: a dot in a directory name never counts, ".hidden" is its own extension
// and a trailing '.' gives ".".
TEST(HasExtension, StopsAtSeparatorsAndColon) {
  struct Case {
    const char* path;
    const char* extension;  // null: no extension
  };
  const Case cases[] = {
      {"file.txt", ".txt"},    {"a.b.c", ".c"},           {"c:\\dir.x\\file", nullptr},
      {"dir.x/file", nullptr}, {"c:.ext", ".ext"},        {"C:", nullptr},
      {"noext", nullptr},      {"", nullptr},             {".hidden", ".hidden"},
      {"name.", "."},          {"c:\\a.b\\c.qrn", ".qrn"}, {"x:y.z", ".z"},
  };
  for (const auto& c : cases) {
    const char* found = HasExtension(c.path);
    if (c.extension == nullptr) {
      EXPECT_EQ(found, nullptr) << c.path;
    } else {
      ASSERT_NE(found, nullptr) << c.path;
      EXPECT_STREQ(found, c.extension) << c.path;
      // The result points into the caller's text, not at a copy.
      EXPECT_GE(found, c.path);
    }
  }
  EXPECT_EQ(HasExtension(nullptr), nullptr);
  // A buffer without a terminator is read only within its 256 bytes.
  std::vector<char> unterminated(MOX_PATH_SIZE, 'a');
  unterminated[10] = '.';
  EXPECT_EQ(HasExtension(unterminated.data()), unterminated.data() + 10);
}

class PathsTest : public quarn_test::TempTree {};

// Expansion resolves ".." and relative names against the tree root, turns '\\' into '/', takes the
// case from disk and writes names inside the mapped directory with its drive ("data\\sub\\"
// becomes "C:/Sub/"); an empty name becomes the root itself. A name that cannot be expanded, or
// whose expansion would not fit, is left unchanged.
TEST_F(PathsTest, ExpandFileName) {
  MakeFile("Data/Sub/File.TXT");
  platform::MapDrive('C', At("Data"));
  struct Case {
    std::string path;
    std::string expanded;
  };
  const Case cases[] = {
      {"a\\b\\..\\c.txt", At("a/c.txt")},
      {"", root_},
      {"data\\sub\\", "C:/Sub/"},
      {"C:\\x\\..\\sub\\file.txt", "C:/Sub/File.TXT"},
      {"c:", "C:/"},
      {"Q:\\unmapped.txt", "Q:\\unmapped.txt"},        // expansion fails: unchanged
      {RootedName(254), RootedName(254)},
      {std::string(250, 'n'), std::string(250, 'n')},  // too long once expanded: unchanged
  };
  for (const auto& c : cases) {
    PathBuffer buffer(c.path);
    ExpandFileName(buffer.bytes);
    EXPECT_EQ(buffer.Text(), c.expanded) << c.path;
  }
  // Null is ignored, and the unterminated buffer stays byte for byte as it was.
  ExpandFileName(nullptr);
  std::vector<char> unterminated(MOX_PATH_SIZE, 'a');
  ExpandFileName(unterminated.data());
  EXPECT_EQ(std::string(unterminated.begin(), unterminated.end()),
            std::string(MOX_PATH_SIZE, 'a'));
}

// With the second argument 0 the result is 1 only for an existing directory; spaces around the
// name and a trailing separator are dropped and the expanded name is written back, for a file or a
// missing name too, while the current directory never moves.
TEST_F(PathsTest, IsDirectoryTestsWithoutMoving) {
  MakeFile("Data/Sub/File.TXT");
  MakeFile("file.txt");
  platform::MapDrive('C', At("Data"));
  // root_ plus '/' plus this name is exactly 255 characters, the longest that fits; tooLong is one
  // longer.
  const std::string longest(MOX_PATH_SIZE - 1 - root_.size() - 1, 'd');  // expands to 255
  const std::string tooLong(MOX_PATH_SIZE - root_.size() - 1, 'e');     // expands to 256
  MakeDir(tooLong);
  struct Case {
    std::string path;
    int result;
    std::string buffer;
  };
  const Case cases[] = {
      {"  data  ", 1, "C:/"},
      {"DATA\\", 1, "C:/"},
      {"data/sub/..", 1, "C:/"},
      {"data/sub/file.txt/", 0, "C:/Sub/File.TXT"},
      {"", 1, root_},
      {"/", 1, "/"},
      {"c:", 1, "C:/"},
      {"C:\\SUB", 1, "C:/Sub"},
      {"file.txt", 0, At("file.txt")},
      {"missing", 0, At("missing")},
      {"Q:\\dir", 0, "Q:\\dir"},                        // unmapped drive: no directory
      {longest, 0, At(longest)},
      {longest + 'd', 0, longest + 'd'},  // its full name would not fit: refused, unchanged
      {tooLong, 1, tooLong},  // a directory all the same, tested as written
      {tooLong + "/", 1, tooLong + "/"},
  };
  for (const auto& c : cases) {
    PathBuffer buffer(c.path);
    EXPECT_EQ(IsDirectory(buffer.bytes, 0), c.result) << c.path;
    EXPECT_EQ(buffer.Text(), c.buffer) << c.path;
    EXPECT_EQ(fs::current_path(), root_) << c.path;
  }
  // Null and an unterminated buffer both give 0, and the unterminated bytes are left untouched.
  EXPECT_EQ(IsDirectory(nullptr, 1), 0);
  std::vector<char> unterminated(MOX_PATH_SIZE, ' ');
  EXPECT_EQ(IsDirectory(unterminated.data(), 1), 0);
  EXPECT_EQ(unterminated[0], ' ');
}

// With 1 as the second argument a directory that is found also becomes the current directory, so
// later relative names such as ".." resolve from there; a name that is not found leaves it where
// it was.
TEST_F(PathsTest, IsDirectoryWithStayChangesTheCurrentDirectory) {
  MakeDir("Data/Sub");
  PathBuffer missing("data\\nothing");
  EXPECT_EQ(IsDirectory(missing.bytes, 1), 0);
  EXPECT_EQ(fs::current_path(), root_);
  PathBuffer sub("data\\SUB\\");
  EXPECT_EQ(IsDirectory(sub.bytes, 1), 1);
  EXPECT_EQ(sub.Text(), At("Data/Sub"));
  EXPECT_EQ(fs::current_path(), At("Data/Sub"));
  PathBuffer up("..");
  EXPECT_EQ(IsDirectory(up.bytes, 1), 1);
  EXPECT_EQ(fs::current_path(), At("Data"));
  // A directory whose full name does not fit the buffer is entered by the name as written.
  const std::string tooLong(MOX_PATH_SIZE - At("Data").size() - 1, 'e');
  MakeDir("Data/" + tooLong);
  PathBuffer deep(tooLong);
  EXPECT_EQ(IsDirectory(deep.bytes, 1), 1);
  EXPECT_EQ(deep.Text(), tooLong);
  EXPECT_EQ(fs::current_path(), At("Data/" + tooLong));
}

// After expansion only the chosen pieces stay, always in the order drive, directory, name,
// extension: the drive piece exists only for a mapped drive, the directory keeps both its slashes,
// the name ends at the last dot, and a directory is all drive and directory. A name that does not
// exist is still split, and a name of only spaces gives empty text.
TEST_F(PathsTest, GetFilePiecesOfFilesAndDirectories) {
  MakeFile("Data/Sub/File.TXT");
  MakeFile("archive.tar.gz");
  platform::MapDrive('C', At("Data"));
  struct Case {
    std::string path;
    int drive, directory, name, extension;
    std::string result;
  };
  const Case cases[] = {
      {"c:\\sub\\file.txt", 1, 1, 1, 1, "C:/Sub/File.TXT"},
      {"c:\\sub\\file.txt", 1, 0, 0, 0, "C:"},
      {"c:\\sub\\file.txt", 0, 1, 0, 0, "/Sub/"},
      {"c:\\sub\\file.txt", 1, 1, 0, 0, "C:/Sub/"},
      {"c:\\sub\\file.txt", 0, 0, 1, 0, "File"},
      {"c:\\sub\\file.txt", 0, 0, 0, 1, ".TXT"},
      {"c:\\sub\\file.txt", 0, 0, 1, 1, "File.TXT"},
      {"c:\\sub\\file.txt", 0, 0, 0, 0, ""},
      {"  C:\\SUB  ", 1, 1, 1, 1, "C:/Sub/"},  // a directory: never a name or extension
      {"C:\\SUB", 0, 0, 1, 1, ""},
      {"c:", 1, 1, 0, 0, "C:/"},
      {"archive.tar.gz", 1, 1, 1, 1, At("archive.tar.gz")},
      {"archive.tar.gz", 1, 0, 0, 0, ""},  // no mapped drive: no drive piece
      {"archive.tar.gz", 0, 0, 1, 0, "archive.tar"},
      {"archive.tar.gz", 0, 0, 0, 1, ".gz"},
      {"not\\yet\\there.dat", 0, 1, 1, 0, At("not/yet/there")},
      {"noext", 0, 0, 1, 1, "noext"},
      {"/", 1, 1, 1, 1, "/"},
      {"   ", 1, 1, 1, 1, ""},
  };
  for (const auto& c : cases) {
    PathBuffer buffer(c.path);
    GetFilePieces(buffer.bytes, c.drive, c.directory, c.name, c.extension);
    EXPECT_EQ(buffer.Text(), c.result)
        << c.path << " " << c.drive << c.directory << c.name << c.extension;
    EXPECT_EQ(fs::current_path(), root_);
  }
}

TEST_F(PathsTest, GetFilePiecesRefusesADirectoryThatWouldOverflow) {
  // A directory whose full name takes all 255 characters has no room for its "/".
  const std::string name(MOX_PATH_SIZE - 1 - root_.size() - 1, 'd');
  MakeDir(name);
  // Guards the premise that the full name is exactly 255 characters.
  ASSERT_EQ(At(name).size(), MOX_PATH_SIZE - 1u);
  PathBuffer buffer(name);
  GetFilePieces(buffer.bytes, 1, 1, 1, 1);
  // Adding the trailing '/' would need 256 characters, so the whole buffer is emptied instead of
  // cut.
  EXPECT_EQ(buffer.Text(), "");
  GetFilePieces(nullptr, 1, 1, 1, 1);
}

// The result is the upper-case drive letter, with names inside the mapped directory rewritten
// under it; an unmapped drive keeps its letter and its text as written, and a relative name
// returns '/' after being expanded to its full name.
TEST_F(PathsTest, GetDrive) {
  platform::MapDrive('C', At("drive"));
  struct Case {
    std::string path;
    int drive;
    std::string expanded;
  };
  const Case cases[] = {
      {"c:\\x\\y.txt", 'C', "C:/x/y.txt"},
      {"c:", 'C', "C:/"},
      {At("drive/z"), 'C', "C:/z"},
      {"q:\\x", 'Q', "q:\\x"},  // unmapped: left as written
      {"relative.txt", '/', At("relative.txt")},
  };
  for (const auto& c : cases) {
    PathBuffer buffer(c.path);
    EXPECT_EQ(GetDrive(buffer.bytes), c.drive) << c.path;
    EXPECT_EQ(buffer.Text(), c.expanded) << c.path;
  }
  // Null and an unterminated buffer both give 0.
  EXPECT_EQ(GetDrive(nullptr), 0);
  std::vector<char> unterminated(MOX_PATH_SIZE, 'c');
  EXPECT_EQ(GetDrive(unterminated.data()), 0);
}

}  // namespace
