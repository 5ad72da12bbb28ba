/*
 * Drives the script engine through ScriptRunner and checks either the value left in R or the exact
 * error box text. The ValueCase and ErrorCase suites run each script twice, with compiled lines
 * and by reading text each time, and both passes must agree. Standalone tests cover the GOSUB
 * limit, endless substitution, a full variable store, nested script calls, END and EXIT, bounded
 * buffers, closing the debug file and TEXTBEGIN blocks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "temp_folder.h"

namespace player {
namespace {

using testing::CommandErrorText;
using testing::ScriptRunner;

// Prefixes for CommandErrorText: two leading spaces, of which one reaches the box, then CRLF and
// four spaces before the echoed command.
constexpr std::string_view kBad = "  Bad script command:\r\n    ";
constexpr std::string_view kNeedParameter = "  Needed a parameter in command:\r\n    ";
constexpr std::string_view kNeedNonEmpty = "  Needed a non-empty parameter in command:\r\n    ";
constexpr std::string_view kNeedNumber = "  Needed a number in command:\r\n    ";
constexpr std::string_view kNeedVariable = "  Needed a variable in command:\r\n    ";

// One script, and the value variable R has afterwards.
struct ValueCase {
  const char* script;
  // An expected "" also covers scripts that never set R, since a missing variable reads as empty.
  const char* expected;
};

class ResultTest : public ::testing::TestWithParam<ValueCase> {};

// Each case runs compiled and by reading the text every time; both must agree.
TEST_P(ResultTest, SetsR) {
  // A new ScriptRunner for each mode, so the plain pass starts with none of the compiled pass's
  // variables.
  for (bool compiled : {true, false}) {
    ScriptRunner runner(compiled);
    auto result = runner.Run(GetParam().script);
    EXPECT_EQ(result.error, "") << GetParam().script << (compiled ? "" : " (plain)");
    EXPECT_EQ(result.Var("R"), GetParam().expected) << GetParam().script << (compiled ? "" : " (plain)");
  }
}

// %C% names no variable and expands to nothing, giving "1 and ". VARPUSH A B saves A and B, so
// after VARPOP A is 1 again, B is unset again and the unsaved C keeps 4: "1--4". With two pushes,
// the first VARPOP restores A to 2, which VARSET R A copies, and the second restores 1: "21".
INSTANTIATE_TEST_SUITE_P(
    Variables, ResultTest,
    ::testing::Values(
        ValueCase{"VARSET R = 5", "5"}, ValueCase{"VARSET r 5", "5"}, ValueCase{"VARSET R,5", "5"},
        ValueCase{"VARSET R 1\nVARSET R \"\"", ""}, ValueCase{"VARSET R 007", "007"},
        ValueCase{"VARSET B 1\nVARSET R \"%B% and %C%\"", "1 and "},
        ValueCase{"VARSET A 1 ; VARSET R 2", "2"},
        ValueCase{"VARSET R 1 # trailing comment", "1"},
        ValueCase{"VARSET R 1\nVARSET S 2\nVARFREE r, S\nVARSET R \"x%R%%S%\"", "x"},
        ValueCase{"VARSET A 1\nVARPUSH A B\nVARSET A 2\nVARSET B 3\nVARSET C 4\nVARPOP\n"
                  "VARSET R \"%A%-%B%-%C%\"",
                  "1--4"},
        ValueCase{"VARSET A 1\nVARPUSH A\nVARSET A 2\nVARPUSH A\nVARSET A 3\nVARPOP\n"
                  "VARSET R A\nVARPOP\nVARSET R \"%R%%A%\"",
                  "21"},
        // Run after ";" or IF, a command's empty parameter text is a single blank.
        ValueCase{"VARSET R 1 ; VARPUSH\nVARSET R 2\nIF 1 = 1 VARPUSH\nVARSET R 3 ; VARPOP", "3"}));

// Comparisons are numeric when both sides read as numbers, even quoted ("10" > "9"). "=" ignores
// case and "@=" does not. A leading blank still reads as a number, a trailing one does not. A
// false IF skips the rest of its line, ";" commands included. An unset X never equals 1. RETURN
// without GOSUB ends the script.
INSTANTIATE_TEST_SUITE_P(
    Flow, ResultTest,
    ::testing::Values(
        ValueCase{"IF 10 > 9 VARSET R 1", "1"}, ValueCase{"IF \"10\" > \"9\" VARSET R 1", "1"},
        ValueCase{"IF \"abc\" = \"ABC\" VARSET R 1", "1"},
        ValueCase{"IF \"abc\" @= \"ABC\" VARSET R 1", ""},
        ValueCase{"IF \" 5\" = 5 VARSET R 1", "1"}, ValueCase{"IF \"5 \" = 5 VARSET R 1", ""},
        ValueCase{"IF 2000000000 > -2000000000 VARSET R 1", "1"},
        ValueCase{"IF 007 = 7 VARSET R 1", "1"},
        ValueCase{"IF \"b\" <>= \"a\" VARSET R 1", ""},
        ValueCase{"IF X = 1 GOTO \"END\"\nVARSET R 1\n:END", "1"},
        ValueCase{"VARSET A 1\nIF A = 1 VARSET B 1 ; VARSET R 1", "1"},
        ValueCase{"IF A = 1 VARSET B 1 ; VARSET R 1", ""},
        ValueCase{"IF 1 = 2 ; VARSET R 1", ""},
        ValueCase{"IF 1 = 1 IF 2 = 2 IF 3 = 3 VARSET R 3", "3"},
        ValueCase{"IFSET 1 < 2 R \"yes\" \"no\"", "yes"},
        ValueCase{"IFSET 1 > 2 R \"yes\" \"no\"", "no"},
        ValueCase{"GOTO \"L\" ; VARSET A 1\nVARSET R 0\n:L\nVARSET R A", "1"},
        ValueCase{":L\nVARSET R 1\n:l\nVARSET R 2\nEXIT", "2"},
        ValueCase{"VARSET T \"SUB\"\nGOSUB T\nVARSET R \"%R%b\"\nEND\n:SUB\nVARSET R 'a'\nRETURN", "ab"},
        ValueCase{"RETURN\nVARSET R 1", ""},
        ValueCase{"INTERPRET \"VARSET R 5\"", "5"},
        ValueCase{"INTERPRET \"# VARSET R 5\"", ""},
        ValueCase{"VARSET C \"VARSET R 6\"\nINTERPRET C", "6"},
        // Tails and literal jumps run again and again from the same entry.
        ValueCase{"VARSET I 0\n:L\nCOMPUTE I = I + 1 ; IF I < 5 GOTO \"L\"\nVARSET R I", "5"},
        ValueCase{"VARSET I 0\n:L\nCOMPUTE I = I + 1\nIF I < 3 VARSET R \"%R%a\" ; GOTO \"L\"", "aa"},
        ValueCase{"VARSET T \"L\"\nVARSET I 0\n:L\nCOMPUTE I I + 1\nIF I < 4 GOTO T\nVARSET R I", "4"},
        ValueCase{"INTERPRET \"IF 1 = 1 VARSET R 7 ; VARSET S 1\"", "7"},
        ValueCase{"VARSET R 1 ; VARSET R \"%R%2\" ; VARSET R \"%R%3\"  ", "123"},
        ValueCase{"VARSET R \"open  ; VARSET X 1", "open  ; VARSET X 1"},
        ValueCase{"IF 1 = 1 VARSET R \"open  ", "open  "},
        ValueCase{"VARSET Q \"x\" ; VARSET R \"%Q% \"  ", "x "},
        ValueCase{"IF - = 0 VARSET R 1", "1"}));

// Arithmetic wraps in 32 bits: 2147483647 + 1 gives -2147483648, and 65536 * 65536 = 2^32 gives 0.
// Division truncates toward zero, the remainder keeps the dividend's sign, and dividing by zero
// gives 0. COMPUTESQRT rounds to nearest: 32767.5 squared is 1073709056.25, so 1073709056 gives
// 32767 and 1073709057 gives 32768.
INSTANTIATE_TEST_SUITE_P(
    Compute, ResultTest,
    ::testing::Values(
        ValueCase{"COMPUTE R = 7 / 2", "3"}, ValueCase{"COMPUTE R = -7 / 2", "-3"},
        ValueCase{"COMPUTE R = -7 % 2", "-1"}, ValueCase{"COMPUTE R = 5 / 0", "0"},
        ValueCase{"COMPUTE R = 5 % 0", "0"}, ValueCase{"COMPUTE R 7 -3", "4"},
        ValueCase{"COMPUTE R = 7 - -3", "10"},
        ValueCase{"COMPUTE R = 2147483647 + 1", "-2147483648"},
        ValueCase{"COMPUTE R = -2147483648 / -1", "-2147483648"},
        ValueCase{"COMPUTE R = -2147483648 % -1", "0"},
        ValueCase{"COMPUTE R = 65536 * 65536", "0"},
        ValueCase{"COMPUTE R = 12 & 10", "8"}, ValueCase{"COMPUTE R = 12 | 3", "15"},
        ValueCase{"COMPUTE R = 12 ^ 10", "6"},
        ValueCase{"VARSET OP \"*\"\nCOMPUTE R = 6 OP 7", "42"},
        ValueCase{"COMPUTEABS R -5", "5"}, ValueCase{"COMPUTEABS R -2147483648", "-2147483648"},
        ValueCase{"COMPUTESQRT R 10", "3"}, ValueCase{"COMPUTESQRT R 12", "3"},
        ValueCase{"COMPUTESQRT R 13", "4"}, ValueCase{"COMPUTESQRT R -4", "32768"},
        ValueCase{"COMPUTESQRT R 1073709056", "32767"},
        ValueCase{"COMPUTESQRT R 1073709057", "32768"},
        ValueCase{"RANDOMIZE 1\nRANDOM R 0", "0"},
        // First draw after seed 1 is 41: 41 * 101 / 32767 = 0; seed 12345 draws 7584.
        ValueCase{"RANDOMIZE 12345\nRANDOM R 32767", "7584"},
        ValueCase{"RANDOMIZE 5\nRANDOM A 1000\nRANDOMIZE 5\nRANDOM R 1000\n"
                  "IF A = R VARSET R \"same\"",
                  "same"}));

// STRPIECE counts from 1, takes start 0 as 1 and length -1 as the rest. STRFIND returns a 1-based
// position, 0 when absent and 1 for an empty needle; flag 1 ignores case, and 256 matches case as
// 0 does. STRREPEAT repeats only the first character, and a number is a character code, so 42
// gives "*". With no separator, STRFIRST moves the whole source out.
INSTANTIATE_TEST_SUITE_P(
    Strings, ResultTest,
    ::testing::Values(
        ValueCase{"STRPIECE R 2 3 \"abcdef\"", "bcd"}, ValueCase{"STRPIECE R 0 2 \"abcdef\"", "ab"},
        ValueCase{"STRPIECE R 1 2 \"abcdef\"", "ab"}, ValueCase{"STRPIECE R 7 2 \"abcdef\"", ""},
        ValueCase{"STRPIECE R 3 -1 \"abcdef\"", "cdef"},
        ValueCase{"STRLPAD R 5 \"ab\"", "   ab"}, ValueCase{"STRLPADZERO R 3 7", "007"},
        ValueCase{"STRRPAD R 4 \"ab\"", "ab  "}, ValueCase{"STRLPAD R 1 \"abc\"", "abc"},
        ValueCase{"STRFIND R 0 \"b\" \"abc\"", "2"}, ValueCase{"STRFIND R 1 \"B\" \"abc\"", "2"},
        ValueCase{"STRFIND R 0 \"B\" \"abc\"", "0"}, ValueCase{"STRFIND R 0 \"\" \"abc\"", "1"},
        ValueCase{"STRFIND R 256 \"B\" \"abc\"", "0"},
        ValueCase{"VARSET V \"a,b,c\"\nSTRFIRST R V \",\"", "a"},
        ValueCase{"VARSET V \"a,b,c\"\nSTRFIRST X V \",\"\nVARSET R V", "b,c"},
        ValueCase{"VARSET V \"abc\"\nSTRFIRST X V \",\"\nVARSET R \"%X%/%V%\"", "abc/"},
        ValueCase{"STRREPEAT R 42 3", "***"}, ValueCase{"STRREPEAT R \"abc\" 2", "aa"},
        ValueCase{"STRREPEAT R \"x\" 0", ""}, ValueCase{"STRREPEAT R 0 3", ""},
        ValueCase{"STRADDBACKSLASH R \" c:\\dir \"", "c:\\dir\\"},
        ValueCase{"STRADDBACKSLASH R \"c:\"", "c:"}, ValueCase{"STRADDBACKSLASH R \"  \"", ""},
        ValueCase{"STRISNUMERIC R \" -12\"", "1"}, ValueCase{"STRISNUMERIC R \"1 \"", "0"},
        ValueCase{"STRLCASE R \"AbC\xC4\"", "abc\xC4"}, ValueCase{"STRUCASE R \"aBc\"", "ABC"},
        ValueCase{"STRLENGTH R \"hello\"", "5"}, ValueCase{"STRTRIM R \"\t a b \"", "a b"},
        ValueCase{":Here\nSTRISLABEL R \"here\"", "1"},
        ValueCase{"STRISLABEL R \"there\"", "0"}));

// One script and the error box it ends with.
struct ErrorCase {
  const char* script;
  std::string_view message;
  // The command as the box echoes it; one given no parameters is echoed with a trailing blank, as
  // "VARFREE ".
  const char* lineText;
  int line;
};

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, ShowsTheBox) {
  const ErrorCase& c = GetParam();
  for (bool compiled : {true, false}) {
    ScriptRunner runner(compiled);
    auto result = runner.Run(c.script);
    EXPECT_EQ(result.error, CommandErrorText(c.message, c.lineText, c.line))
        << c.script << (compiled ? "" : " (plain)");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTest,
    ::testing::Values(
        ErrorCase{"VARSET A 1 2", kBad, "VARSET A 1 2", 1},
        ErrorCase{"VARSET X -Y", kBad, "VARSET X -Y", 1},
        ErrorCase{"VARSET X \"=\"", kNeedParameter, "VARSET X \"=\"", 1},
        ErrorCase{"VARSET X", kNeedParameter, "VARSET X", 1},
        ErrorCase{"VARSET \"X\" 1", kNeedVariable, "VARSET \"X\" 1", 1},
        ErrorCase{"VARFREE", kNeedVariable, "VARFREE ", 1},
        ErrorCase{"VARFREE $A", kNeedVariable, "VARFREE $A", 1},
        ErrorCase{"VARSET A 1\nVARFREE A \"B\"", kNeedVariable, "VARFREE A \"B\"", 2},
        ErrorCase{"VARFREE A = B", kNeedVariable, "VARFREE A = B", 1},
        ErrorCase{"VARSET Z 1\n\nIF 1 = 1 ; VARSET X 1", kBad, "; VARSET X 1", 3},
        ErrorCase{"VARSET A 1 ; FOO 2", kBad, "FOO 2", 1},
        ErrorCase{"IF 1 =", kNeedParameter, "IF 1 =", 1},
        ErrorCase{"IF 1", kNeedNonEmpty, "IF 1", 1},
        ErrorCase{"IFSET 1 = 1 \"x\" 1 2", kNeedVariable, "IFSET 1 = 1 \"x\" 1 2", 1},
        ErrorCase{"IFSET 1 = 1 X 1", kNeedParameter, "IFSET 1 = 1 X 1", 1},
        ErrorCase{"GOTO \"\"", kNeedNonEmpty, "GOTO \"\"", 1},
        ErrorCase{"INTERPRET \"\"", kNeedNonEmpty, "INTERPRET \"\"", 1},
        ErrorCase{"INTERPRET \"NOPE 1\"", kBad, "NOPE 1", 1},
        ErrorCase{"COMPUTE X = 1 + 1 + 1", kBad, "COMPUTE X = 1 + 1 + 1", 1},
        ErrorCase{"COMPUTE X \"1\" + 1", "  Error in compute command:\r\n    ",
                  "COMPUTE X \"1\" + 1", 1},
        ErrorCase{"COMPUTE X = \"1\" + 1", kNeedNumber, "COMPUTE X = \"1\" + 1", 1},
        ErrorCase{"COMPUTE X = 1", kNeedParameter, "COMPUTE X = 1", 1},
        ErrorCase{"COMPUTE X = 1 + A", kNeedNumber, "COMPUTE X = 1 + A", 1},
        ErrorCase{"COMPUTE X = 1 = 1", "  Unknown operator in command:\r\n    ",
                  "COMPUTE X = 1 = 1", 1},
        ErrorCase{"COMPUTE \"X\" = 1 + 1", kNeedVariable, "COMPUTE \"X\" = 1 + 1", 1},
        ErrorCase{"STRREPEAT X \"\" 3", kNeedNonEmpty, "STRREPEAT X \"\" 3", 1},
        ErrorCase{"STRLENGTH X", kNeedParameter, "STRLENGTH X", 1},
        ErrorCase{"STRLPAD X \"5\" \"a\"", kNeedNumber, "STRLPAD X \"5\" \"a\"", 1},
        ErrorCase{"DEBUGTEXT", kNeedParameter, "DEBUGTEXT ", 1},
        ErrorCase{"CALL \"no such script\"", "  Error opening script in command:\r\n    ",
                  "CALL \"no such script\"", 1},
        ErrorCase{"ANIMATIONCLOSE 3000", "  Bad animation parameter:\r\n    ", "ANIMATIONCLOSE 3000", 1}));

// These messages have no two-space prefix, so the box text is written out in full; the unknown
// label is echoed upper-cased.
TEST(Engine, ErrorsWithoutDetailAndUnknownLabels) {
  {
    ScriptRunner runner;
    std::string script = ":L\nGOSUB \"L\"";
    EXPECT_EQ(runner.Run(script).error, " Too many GOSUBs.  In script file: test.ss  At line number: 2.\r\n");
  }
  {
    ScriptRunner runner;
    EXPECT_EQ(runner.Run("\ngoto \"nowhere\"").error,
              " Label not found:\r\n    NOWHERE\r\n  In script file: test.ss  At line number: 2.\r\n");
  }
  {
    ScriptRunner runner;
    EXPECT_EQ(runner.Run("VARLIST").error,
              " A window hasn't been created yet (use ScreenGraphics first).\r\n  In script file: "
              "test.ss  At line number: 1.\r\n");
  }
}

TEST(Engine, SixtyThreeGosubsFitAndTheSixtyFourthFails) {
  // The script's own end takes one of the 64 places; N counts the GOSUBs made.
  std::string deep = "VARSET N 0\n:DOWN\nIF N < 63 COMPUTE N = N + 1 ; GOSUB \"DOWN\"\n";
  ScriptRunner runner;
  EXPECT_EQ(runner.Run(deep).error, "");
  EXPECT_EQ(runner.In().VarGet("N"), "63");
  // The runner keeps variables between Run calls, so N must be reset before the deeper run.
  runner.Run("VARSET N 0");
  EXPECT_EQ(runner.Run(deep.replace(deep.find("63"), 2, "64")).error,
            " Too many GOSUBs.  In script file: test.ss  At line number: 3.\r\n");
}

TEST(Engine, SelfReferringValueStopsWithAnError) {
  // Script text cannot build such a value (quoted strings are expanded as they are read); it
  // comes from outside, e.g. a file or the environment.
  ScriptRunner runner;
  // Set straight in the store: expanding %X% yields %X% again on every pass.
  runner.In().Variables().Set("X", "%X%");
  EXPECT_EQ(runner.Run("\nVARSET Y \"a %X% b\"").error,
            CommandErrorText("  Too many %variable% substitutions in command:\r\n    ",
                             "VARSET Y \"a %X% b\"", 2));
}

TEST(Engine, AnExistingVariableIsWrittenWhenTheStoreIsFull) {
  ScriptRunner runner;
  const quarn_test::TempFolder folder;
  const std::string path = folder.PathOf("trace.txt");
  // Fill the store to the byte: FILL takes what I, J and their values leave.
  runner.In().Variables().Set("FILL", std::string(32768 - 6 - 8 - 4, 'x'));
  auto result = runner.Run("DEBUGFILE \"" + path + "\"\nVARSET I 99999\nVARSET J 1\n"
                           "COMPUTE I = I + 1\nVARSET NEW 1\nDEBUGFILE \"\"");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.Var("I"), "100000");  // grown past the store, as the trace says
  EXPECT_EQ(result.Var("J"), "1");
  EXPECT_EQ(result.Var("NEW"), "");      // new variables still keep the limit
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::string trace(4096, '\0');
  // Reads at most 4096 bytes, then shrinks the string to the count fread returned.
  trace.resize(std::fread(trace.data(), 1, trace.size(), file));
  std::fclose(file);
  EXPECT_NE(trace.find("COMPUTE I = I + 1  ***I=\"100000\""), std::string::npos) << trace;
}

TEST(Engine, CommandsAfterANestedScriptRunFromTheCallersLine) {
  const quarn_test::TempFolder folder;
  const std::string sub = folder.PathOf("sub.ss");
  std::FILE* file = std::fopen(sub.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // Each call appends "s" to S and runs its IF chain through to U; EXIT then hands control back to
  // the caller's line.
  std::fputs("VARSET S \"%S%s\" ; IF 1 = 1 VARSET T 1 ; VARSET U 1\nEXIT\n", file);
  std::fclose(file);
  for (bool compiled : {true, false}) {
    ScriptRunner runner(compiled);
    auto result = runner.Run("CALL \"" + sub + "\" ; VARSET R \"%S%a\"\n" +
                             "INTERPRET \"CALL '" + sub + "' ; VARSET R '%R%b'\"\n" +
                             "IF 1 = 1 CALL \"" + sub + "\" ; VARSET R \"%R%c\"\nVARSET X 1 2");
    EXPECT_EQ(result.Var("R"), "sabc");
    EXPECT_EQ(result.Var("S"), "sss");
    EXPECT_EQ(result.Var("U"), "1");
    // The error after the calls names the caller's own line.
    EXPECT_EQ(result.error, CommandErrorText("  Bad script command:\r\n    ", "VARSET X 1 2", 4));
  }
}

TEST(Engine, EndStopsAndExitEndsTheScript) {
  ScriptRunner runner;
  // Text after END is ignored; the same runner then shows EXIT stopping before the third line.
  auto result = runner.Run("VARSET A 1\nEND ignored text\nVARSET A 2");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.Var("A"), "1");
  result = runner.Run("VARSET B 1\nEXIT\nVARSET B 2");
  EXPECT_EQ(result.Var("B"), "1");
}

TEST(Engine, LongLinesAndRunawayValuesStayBounded) {
  ScriptRunner runner;
  // A huge repeated value cannot outgrow the store; the script goes on as if it had worked.
  auto result = runner.Run("STRREPEAT R \"x\" 2000000000\nVARSET S 1\nSTRLENGTH L R");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.Var("S"), "1");
  EXPECT_EQ(result.Var("R"), "");
  // The line buffer keeps at most 767 characters of a computed command line.
  result = runner.Run("STRREPEAT X \"y\" 2000\nINTERPRET \"VARSET R '%X%'\"");
  EXPECT_EQ(result.error, "");
  // The interpreted line is cut at 767 characters. "VARSET R '" takes 10 of them, so R holds 757
  // y's and loses its closing quote.
  EXPECT_EQ(result.Var("R").size(), 767u - 10);
}

TEST(Engine, ClosingTheDebugFilesSlotEndsDebugging) {
  ScriptRunner runner;
  const quarn_test::TempFolder folder;
  const std::string path = folder.PathOf("trace.txt");
  runner.Run("DEBUGFILE \"" + path + "\"");
  ASSERT_TRUE(runner.In().Debugging());
  // Closing the slot directly, not through DEBUGFILE "", must still end debugging, so the later
  // DEBUGTEXT is ignored.
  runner.In().CloseFileSlot(runner.In().DebugSlot());
  EXPECT_FALSE(runner.In().Debugging());
  EXPECT_EQ(runner.Run("DEBUGTEXT \"ignored\"\nVARSET R 1").Var("R"), "1");
}

TEST(Engine, TextBlockLinesAreSkippedByExecution) {
  ScriptRunner runner;
  // The block holds a line that is no valid command; the run must still end without an error box
  // and with R set after :AFTER.
  auto result = runner.Run("GOTO \"AFTER\"\nTEXTBEGIN\nVARSET R 1\nBAD LINE\nTEXTEND\n:AFTER\nVARSET R 2");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.Var("R"), "2");
}

}  // namespace
}  // namespace player
