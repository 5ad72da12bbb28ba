// The file, directory and environment commands run as scripts in a folder of their own, which
// is the current directory while a test runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "platform/path.h"
#include "player/file_names.h"
#include "temp_folder.h"

namespace player {
namespace {

namespace fs = std::filesystem;
using testing::CommandErrorText;
using testing::ScriptRunner;

// Members are built in declaration order, so runner_ exists before the constructor body enters the
// folder. The destructor body restores the old directory before folder_ is destroyed.
class InFolder : public ::testing::Test {
 protected:
  InFolder() : previous_(fs::current_path()) { fs::current_path(folder_.Path()); }
  ~InFolder() override { fs::current_path(previous_); }

  void Write(const std::string& name, const std::string& text) {
    // Creates any parent folders, so names such as "dir/inner/three.txt" can be written.
    fs::create_directories(fs::path(folder_.PathOf(name)).parent_path());
    // Binary mode keeps the bytes exact, CRLF pairs included.
    std::ofstream(folder_.PathOf(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_.PathOf(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Exists(const std::string& name) const { return fs::exists(folder_.PathOf(name)); }
  // The names in the folder (and its subfolders), sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // The recursive listing names directories as well as files, such as "dir" and "dir/inner".
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
      names.push_back(fs::relative(entry.path(), folder_.Path()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Full(const std::string& name) const { return *platform::FullPath(folder_.PathOf(name)); }

  quarn_test::TempFolder folder_{"files"};
  fs::path previous_;
  ScriptRunner runner_;
};

using FileHandles = InFolder;

// Handles start at 5000: A gets 5000 and B 5001. Closing A frees 5000, so C takes it again. A
// failed open gives 0.
TEST_F(FileHandles, LowestFreeSlotIsTakenAndComesBack) {
  Write("a.txt", "x");
  auto run = runner_.Run(
      "FILEOPEN A \"a.txt\"\nFILECREATE B \"b.txt\"\nFILECLOSE A\nFILEAPPEND C \"c.txt\"\n"
      "FILEOPEN D \"missing.txt\"\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("A"), "");  // FILECLOSE deletes the variable
  EXPECT_EQ(run.Var("B"), "5001");
  EXPECT_EQ(run.Var("C"), "5000");
  EXPECT_EQ(run.Var("D"), "0");
}

// The debug file takes 5000, so A gets 5001. Closing handle 5000 through T closes the debug file,
// and B reuses 5000.
TEST_F(FileHandles, TheDebugFileHoldsTheFirstSlot) {
  auto run = runner_.Run("DEBUGFILE \"trace.txt\"\nFILECREATE A \"a.txt\"\nVARSET T 5000\nFILECLOSE T\n"
                         "FILECREATE B \"b.txt\"\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("A"), "5001");
  EXPECT_FALSE(run.machine->Debugging());  // closing its handle turned debugging off
  EXPECT_EQ(run.Var("B"), "5000");
}

// Handles run from 5000 to 5063. Once all are taken, FILECREATE gives 0 without emptying keep.txt,
// and FILEOPEN and FILEEXISTS also give 0.
TEST_F(FileHandles, RunningOutOfSlotsGivesZeroAndTouchesNothing) {
  Write("keep.txt", "data");
  std::string script;
  for (int i = 0; i < 64; ++i) script += "FILECREATE H" + std::to_string(i) + " \"f" + std::to_string(i) + ".txt\"\n";
  script += "FILECREATE X \"keep.txt\"\nFILEOPEN Y \"keep.txt\"\nFILEEXISTS Z \"keep.txt\"\n";
  auto run = runner_.Run(script);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("H63"), "5063");
  EXPECT_EQ(run.Var("X"), "0");
  EXPECT_EQ(run.Var("Y"), "0");
  EXPECT_EQ(run.Var("Z"), "0");
  EXPECT_EQ(Read("keep.txt"), "data");
}

TEST_F(FileHandles, BadHandlesStopTheScript) {
  // Each line fails on its own runner: handles below 5000 or above 5063, handles not open (5000,
  // 5001), and a name that holds no handle.
  for (const char* line : {"FILEREAD V 4999", "FILEREAD V 5001", "FILEWRITE 5064 \"x\"", "FILEEOF V 5000",
                           "FILECLOSE NOTAHANDLE"}) {
    ScriptRunner runner;
    auto run = runner.Run(std::string(line) + "\n");
    EXPECT_EQ(run.error, CommandErrorText("  Bad file parameter:\r\n    ", line, 1)) << line;
  }
}

TEST_F(FileHandles, ListNeedsAWindowAndNamesTheOpenFiles) {
  auto run = runner_.Run("FILELIST\n");
  EXPECT_EQ(run.error, " A window hasn't been created yet (use ScreenGraphics first).\r\n"
                       "  In script file: test.ss  At line number: 1.\r\n");
  // The list goes into the debug trace, one "Number: N  File: name" line per open file, debug file
  // first.
  run = runner_.Run("SCREENGRAPHICS R 64 32\nDEBUGFILE \"t.txt\"\nFILECREATE A \"a.txt\"\nFILELIST\n"
                    "DEBUGFILE \"\"\n");
  EXPECT_EQ(run.error, "");
  const std::string trace = Read("t.txt");
  EXPECT_NE(trace.find("\r\nNumber: 5000  File: t.txt\r\nNumber: 5001  File: a.txt\r\n"), std::string::npos)
      << trace;
}

using FileLines = InFolder;

TEST_F(FileLines, WriteEndsLinesWithCrLfAndReadTakesEitherEnd) {
  // FILEWRITE adds CRLF, so an empty write leaves a bare CRLF.
  auto run = runner_.Run("FILECREATE H \"out.txt\"\nFILEWRITE H \"abc\"\nFILEWRITE H \"\"\nFILECLOSE H\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(Read("out.txt"), "abc\r\n\r\n");

  Write("in.txt", "one\r\ntwo\nthree");
  // FILEREAD takes CRLF, a lone LF or end of file as a line end. FILEEOF turns 1 only once "three"
  // is read, and a further read deletes D.
  run = runner_.Run(
      "FILEOPEN H \"in.txt\"\nFILEREAD A H\nFILEEOF E1 H\nFILEREAD B H\nFILEREAD C H\nFILEEOF E2 H\n"
      "VARSET D \"stale\"\nFILEREAD D H\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("A"), "one");
  EXPECT_EQ(run.Var("E1"), "0");
  EXPECT_EQ(run.Var("B"), "two");
  EXPECT_EQ(run.Var("C"), "three");
  EXPECT_EQ(run.Var("E2"), "1");
  EXPECT_EQ(run.Var("D"), "");  // reading at the end deletes the variable
}

TEST_F(FileLines, LongLinesComeIn254BytePieces) {
  Write("long.txt", std::string(300, 'x') + "\r\nend\r\n");
  // The 300-byte line comes back as 254 bytes, then the remaining 46, then "end".
  auto run = runner_.Run("FILEOPEN H \"long.txt\"\nFILEREAD A H\nFILEREAD B H\nFILEREAD C H\n");
  EXPECT_EQ(run.Var("A"), std::string(254, 'x'));
  EXPECT_EQ(run.Var("B"), std::string(46, 'x'));
  EXPECT_EQ(run.Var("C"), "end");
}

TEST_F(FileLines, AppendKeepsWhatIsThereOrCreates) {
  Write("log.txt", "first\r\n");
  auto run = runner_.Run("FILEAPPEND H \"log.txt\"\nFILEWRITE H \"second\"\nFILECLOSE H\n"
                         "FILEAPPEND H \"new.txt\"\nFILEWRITE H \"only\"\nFILECLOSE H\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(Read("log.txt"), "first\r\nsecond\r\n");
  EXPECT_EQ(Read("new.txt"), "only\r\n");
}

TEST_F(FileLines, SizeByHandleAndByNameAgree) {
  Write("data.bin", std::string(12345, 'd'));
  // Names match without case ("DATA.BIN"). D counts "12345678" plus CRLF, 10 bytes, while still
  // unwritten.
  auto run = runner_.Run("FILEOPEN H \"data.bin\"\nFILESIZE A H\nFILESIZE B \"DATA.BIN\"\nFILESIZE C \"none\"\n"
                         "FILECREATE W \"grow.txt\"\nFILEWRITE W \"12345678\"\nFILESIZE D W\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("A"), "12345");
  EXPECT_EQ(run.Var("B"), "12345");
  EXPECT_EQ(run.Var("C"), "0");
  EXPECT_EQ(run.Var("D"), "10");  // pending bytes count
}

TEST_F(FileLines, DeletingAFileBeingReadLeavesTheReaderWorking) {
  Write("gone.txt", "a\r\nb\r\n");
  // The open handle keeps reading after the delete, while the name itself is gone.
  auto run = runner_.Run("FILEOPEN H \"gone.txt\"\nFILEDELETE D \"gone.txt\"\nFILEREAD A H\nFILEREAD B H\n"
                         "FILEEXISTS E \"gone.txt\"\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("D"), "1");
  EXPECT_EQ(run.Var("A"), "a");
  EXPECT_EQ(run.Var("B"), "b");
  EXPECT_EQ(run.Var("E"), "0");
}

TEST(DestinationNames, FollowTheDosRules) {
  struct Case {
    const char* source;
    const char* pattern;
    const char* expected;
  };
  // "report.txt" with "x?y*.?": x, then ? takes the source's character at position 1 ('e'), y,
  // then * takes the rest from position 3 ("ort"). The extension "?" takes 't'. Result:
  // "xeyort.t". Only the last dot starts an extension, so "a.b.c" keeps "a.b".
  const Case cases[] = {
      {"a.txt", "/d/*.bak", "/d/a.bak"},
      {"a.txt", "/d/*.*", "/d/a.txt"},
      {"readme", "/d/*.*", "/d/readme"},
      {"readme", "/d/*.bak", "/d/readme.bak"},
      {"report.txt", "/d/x?y*.?", "/d/xeyort.t"},
      {"ab.txt", "/d/????.t?x", "/d/ab.txx"},
      {"a.bak", "/d/old_?.sav", "/d/old_.sav"},  // '?' takes the character at its own position
      {"a.txt", "/d/new.doc", "/d/new.doc"},
      {"a.b.c", "/d/*.x", "/d/a.b.x"},
  };
  for (const Case& c : cases) EXPECT_EQ(DestinationName(c.source, c.pattern), c.expected) << c.source << " " << c.pattern;
}

using Wildcards = InFolder;

TEST_F(Wildcards, CopyRenameAndDeleteByPattern) {
  Write("a.txt", "A");
  Write("b.TXT", "B");
  Write("c.doc", "C");
  // Patterns match without case, so b.TXT is copied too.
  auto run = runner_.Run("FILECOPY R \"*.txt\" \"*.bak\"\n");
  EXPECT_EQ(run.Var("R"), "1");
  EXPECT_EQ(Read("a.bak"), "A");
  EXPECT_EQ(Read("b.bak"), "B");

  run = runner_.Run("FILERENAME R \"?.bak\" \"?_old.sav\"\n");
  EXPECT_EQ(run.Var("R"), "1");
  EXPECT_EQ(Read("a_old.sav"), "A");
  EXPECT_EQ(Read("b_old.sav"), "B");

  // A pattern with no matches still gives 1; a missing plain name gives 0. Afterwards only the
  // three originals remain.
  run = runner_.Run("FILEDELETE R \"*.sav\"\nFILEDELETE N \"*.none\"\nFILEDELETE M \"missing.txt\"\n");
  EXPECT_EQ(run.Var("R"), "1");
  EXPECT_EQ(run.Var("N"), "1");  // a pattern without matches
  EXPECT_EQ(run.Var("M"), "0");  // a name that does not exist
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.TXT", "c.doc"}));
}

TEST_F(Wildcards, CopyIntoADirectoryKeepsTheNameAndTime) {
  Write("a.txt", "content");
  fs::create_directory(folder_.PathOf("dest"));
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(folder_.PathOf("a.txt"), old);
  // "DEST" finds dest without case. The copy keeps the file's time, checked to the second after
  // truncation.
  auto run = runner_.Run("FILECOPY R \"a.txt\" \"DEST\"\n");
  EXPECT_EQ(run.Var("R"), "1");
  EXPECT_EQ(Read("dest/a.txt"), "content");
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(folder_.PathOf("dest/a.txt")) - old).count(), 0);
}

TEST_F(Wildcards, CopyOntoItselfFailsAndLosesNothing) {
  Write("a.txt", "precious");
  fs::create_directory(folder_.PathOf("sub"));
  // Each spelling resolves to the source itself, so the copy is refused and the file keeps its
  // bytes.
  for (const char* destination : {"a.txt", "A.TXT", "sub/../a.txt", "./a.txt"}) {
    auto run = runner_.Run(std::string("FILECOPY R \"a.txt\" \"") + destination + "\"\n");
    EXPECT_EQ(run.Var("R"), "0") << destination;
    EXPECT_EQ(Read("a.txt"), "precious") << destination;
  }
  auto run = runner_.Run("FILECOPY R \"*.txt\" \"*.txt\"\n");
  EXPECT_EQ(run.Var("R"), "0");
  EXPECT_EQ(Read("a.txt"), "precious");
}

TEST_F(Wildcards, DriveLettersBackslashesAndMixedCase) {
  Write("Data/Intro.TXT", "hello");
  fs::create_directory(folder_.PathOf("Out"));
  // Q: maps to the folder, with backslashes and any case. ".." stops at the mapped root, so
  // "Q:\..\..\data\INTRO.txt" still finds the 5-byte file and the current directory reads "Q:/".
  platform::MapDrive('Q', folder_.Path().string());
  auto run = runner_.Run(
      "FILEEXISTS A \"q:\\data\\intro.txt\"\nFILECOPY B \"Q:\\DATA\\*.txt\" \"q:\\out\"\n"
      "FILESIZE C \"Q:\\..\\..\\data\\INTRO.txt\"\nDIRCHANGE D \"Q:\\..\"\nDIRCURRENT E\n"
      "FILEEXISTS F \"R:\\data\\intro.txt\"\n");
  // Cleared as soon as the run ends, before any expectation is checked.
  platform::ClearDriveMap();
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("A"), "1");
  EXPECT_EQ(run.Var("B"), "1");
  EXPECT_EQ(Read("Out/Intro.TXT"), "hello");
  EXPECT_EQ(run.Var("C"), "5");  // ".." stops at the drive's root
  EXPECT_EQ(run.Var("D"), "1");
  EXPECT_EQ(run.Var("E"), "Q:/");
  EXPECT_EQ(run.Var("F"), "0");  // an unmapped drive
}

TEST_F(Wildcards, DevicesAreNotCopied) {
  // /dev/zero is no regular file: the copy gives 0 and creates nothing.
  auto run = runner_.Run("FILECOPY R \"/dev/zero\" \"zero.bin\"\n");
  EXPECT_EQ(run.Var("R"), "0");
  EXPECT_FALSE(Exists("zero.bin"));
}

TEST_F(Wildcards, RenameNeverReplacesAFile) {
  Write("a.txt", "A");
  Write("b.txt", "B");
  // The target exists, so the rename gives 0 and both files keep their bytes.
  auto run = runner_.Run("FILERENAME R \"a.txt\" \"b.txt\"\n");
  EXPECT_EQ(run.Var("R"), "0");
  EXPECT_EQ(Read("a.txt"), "A");
  EXPECT_EQ(Read("b.txt"), "B");
}

TEST_F(Wildcards, DeletingADirectoryDeletesItsFilesOnly) {
  Write("dir/one.txt", "1");
  Write("dir/two", "2");
  Write("dir/inner/three.txt", "3");
  // Only files directly inside dir go. The subfolder and its contents stay.
  auto run = runner_.Run("FILEDELETE R \"dir\"\n");
  EXPECT_EQ(run.Var("R"), "1");
  EXPECT_EQ(Names(), (std::vector<std::string>{"dir", "dir/inner", "dir/inner/three.txt"}));
}

using Search = InFolder;

TEST_F(Search, FindListsMatchesThenDeletesTheVariable) {
  Write("b.txt", "");
  Write("A.txt", "");
  Write("c.doc", "");
  // FILEFINDNEXT before any FILEFIND sets nothing. Matches come back as full paths. Once they run
  // out, FILEFINDNEXT deletes the variable, even N2's "x".
  auto run = runner_.Run("FILEFINDNEXT N0\nFILEFIND F \"*.TXT\"\nFILEFINDNEXT N1\nVARSET N2 \"x\"\n"
                         "FILEFINDNEXT N2\nFILEFINDNEXT N3\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("N0"), "");  // no search yet
  EXPECT_EQ(run.Var("F"), Full("A.txt"));
  EXPECT_EQ(run.Var("N1"), Full("b.txt"));
  EXPECT_EQ(run.Var("N2"), "");
  EXPECT_EQ(run.Var("N3"), "");

  // A second FILEFIND starts over; a directory lists its entries, "." and ".." first.
  Write("sub/x.txt", "");
  run = runner_.Run("FILEFIND F \"*.doc\"\nFILEFIND G \"sub\"\nFILEFINDNEXT H\nFILEFINDNEXT I\nFILEFIND J \"*.none\"\n");
  EXPECT_EQ(run.Var("F"), Full("c.doc"));
  EXPECT_EQ(run.Var("G"), Full("sub") + "/.");
  EXPECT_EQ(run.Var("H"), Full("sub") + "/..");
  EXPECT_EQ(run.Var("I"), Full("sub/x.txt"));
  EXPECT_EQ(run.Var("J"), "");
}

using Attributes = InFolder;

TEST_F(Attributes, MapWhatPosixCanSay) {
  Write("plain.txt", "");
  Write(".hidden", "");
  fs::create_directory(folder_.PathOf("dir"));
  // Values use the DOS attribute bits: 32 for a plain file, plus 2 for a dot name, 16 for a
  // directory, 1 when read-only, and 0 for a missing file. H tries to create over the read-only
  // file.
  auto run = runner_.Run(
      "FILEGETATTRIB A \"plain.txt\"\nFILEGETATTRIB B \".hidden\"\nFILEGETATTRIB C \"dir\"\n"
      "FILEGETATTRIB D \"none\"\nFILESETATTRIB \"plain.txt\" 1\nFILEGETATTRIB E \"plain.txt\"\n"
      "FILECREATE H \"plain.txt\"\nFILESETATTRIB \"plain.txt\" 0\nFILEGETATTRIB F \"plain.txt\"\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("A"), "32");
  EXPECT_EQ(run.Var("B"), "34");
  EXPECT_EQ(run.Var("C"), "16");
  EXPECT_EQ(run.Var("D"), "0");
  EXPECT_EQ(run.Var("E"), "33");
  // Root may write to read-only files, so H is checked only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(run.Var("H"), "0");  // read-only refuses writing (root may write anyway)
  }
  EXPECT_EQ(run.Var("F"), "32");
}

using Directories = InFolder;

TEST_F(Directories, MakeChangeAndRemove) {
  // A second DIRMAKE gives 0. Names match without case, but DIRCURRENT reports the created case,
  // "New". A missing folder gives 0, and ".." returns to the test folder.
  auto run = runner_.Run(
      "DIRMAKE A \"New\"\nDIRMAKE B \"New\"\nDIREXISTS C \"new\"\nDIRCHANGE D \"NEW\"\nDIRCURRENT E\n"
      "DIRCHANGE F \"nowhere\"\nDIRCHANGE G \"..\"\nDIRREMOVE H \"new\"\nDIREXISTS I \"New\"\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("A"), "1");
  EXPECT_EQ(run.Var("B"), "0");
  EXPECT_EQ(run.Var("C"), "1");
  EXPECT_EQ(run.Var("D"), "1");
  EXPECT_EQ(run.Var("E"), Full("New"));
  EXPECT_EQ(run.Var("F"), "0");
  EXPECT_EQ(run.Var("G"), "1");
  EXPECT_EQ(run.Var("H"), "1");
  EXPECT_EQ(run.Var("I"), "0");
}

TEST_F(Directories, PiecesFullPathAndTemporaryNames) {
  Write("abcsXX.1", "");
  // A backslash path splits like a slash path. F resolves "x/.." away. The temporary name starts
  // with the full path of "abcs" and names no existing file, even with abcsXX.1 present.
  auto run = runner_.Run(
      "FILEPIECES P 0 0 1 1 \"sub\\\\Name.Ext\"\nFILEPIECES Q 256 0 1 0 \"sub/Name.Ext\"\n"
      "FILEFULLPATH F \"x/../y.txt\"\nFILETEMP T \"abcdef.txt\"\n");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("P"), "Name.Ext");
  EXPECT_EQ(run.Var("Q"), "Name");  // only the low 8 bits are flags
  EXPECT_EQ(run.Var("F"), Full("y.txt"));
  const std::string temp = run.Var("T");
  EXPECT_EQ(temp.rfind(Full("abcs"), 0), 0u) << temp;
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(Directories, EnvironmentNamesAreUpperCased) {
  auto run = runner_.Run("ENVSET \"quarn_test_var\" \"v1\"\nENVGET A \"Quarn_Test_Var\"\n"
                         "ENVSET \"QUARN_TEST_VAR\" \"\"\nENVGET B \"QUARN_TEST_VAR\"\nENVSET \"X\"\n");
  EXPECT_EQ(run.Var("A"), "v1");
  EXPECT_EQ(run.Var("B"), "");
  EXPECT_EQ(run.error, CommandErrorText("  Needed a parameter in command:\r\n    ", "ENVSET \"X\"", 5));
}

TEST_F(Directories, ExecuteStartsTheCommandThroughTheShell) {
  // A started command gives 33 and an empty one 2.
  auto run = runner_.Run("EXECUTE R \"echo started >done.txt\"\nEXECUTE E \"\"\n");
  EXPECT_EQ(run.Var("R"), "33");
  EXPECT_EQ(run.Var("E"), "2");
  // The shell runs apart from the script, so this waits up to 500 × 10 ms for done.txt to fill.
  for (int i = 0; i < 500 && Read("done.txt").empty(); ++i) ::usleep(10000);
  EXPECT_EQ(Read("done.txt"), "started\n");
}

TEST_F(Directories, DrivesAndDiskSpace) {
  // Q: is not mapped here, so its free space reads 0. The test folder counts as neither CD-ROM nor
  // remote.
  auto run = runner_.Run("DRIVESIZE S \".\"\nDRIVEAVAIL A \"Q:\\\\\"\nFILECDROM C \".\"\nFILEREMOTE R \".\"\n");
  EXPECT_EQ(run.error, "");
  EXPECT_NE(run.Var("S"), "");
  EXPECT_EQ(run.Var("A"), "0");  // an unmapped drive
  EXPECT_EQ(run.Var("C"), "0");
  EXPECT_EQ(run.Var("R"), "0");
}

}  // namespace
}  // namespace player
