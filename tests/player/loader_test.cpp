/*
 * Exercises the script loader and the command lookup: each test feeds script text through Load,
 * which runs LoadScript into a fresh image, label list and variable store and keeps any LoadError
 * it returns. The checks cover how a line splits into command word and parameters, which physical
 * line number entries and errors carry, how labels are named and placed, and how overlong lines,
 * too many labels, text blocks and zero bytes are handled. They also check that FindCommand
 * resolves exact table names only.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/command_table.h"
#include "player/loader.h"

namespace player {
namespace {

// Holds everything one LoadScript call fills in, so each test starts from empty outputs; error
// stays empty when the load succeeded.
struct Loaded {
  CompiledImage image;
  std::vector<Label> labels;
  VariableStore variables;
  std::optional<LoadError> error;
};

Loaded Load(std::string_view text) {
  Loaded loaded;
  loaded.error = LoadScript(text, loaded.image, loaded.labels, loaded.variables, {});
  return loaded;
}

// Every table name must map back to its own index; lower case, trailing punctuation, the empty
// word and words that are not names all give -1.
TEST(CommandTable, FindsEveryCommandAndNothingElse) {
  const auto& table = CommandTable();
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(FindCommand(table[i].name), static_cast<int>(i));
  }
  EXPECT_EQ(FindCommand("goto"), -1);  // the word is upper-cased before the search
  EXPECT_EQ(FindCommand("GOTO,"), -1);
  EXPECT_EQ(FindCommand(""), -1);
  EXPECT_EQ(FindCommand("ZZZ"), -1);
  EXPECT_EQ(FindCommand("A"), -1);
}

// Commas are not separators here: a comma after the blank joins the word, and a comma with no
// blanks keeps the whole line as the word. The blanks between word and parameters are dropped,
// while trailing text such as a # note stays in the parameters.
TEST(Loader, SplitsTheCommandWordAsWritten) {
  struct Case {
    const char* line;
    const char* word;
    const char* params;
  } cases[] = {
      {"VARSET X,5", "VARSET", "X,5"},
      {"VARSET , X 5", "VARSET ,", "X 5"},
      {"GOTO,X", "GOTO,X", ""},
      {"END", "END", ""},
      {"IF   A = 1  # note", "IF", "A = 1  # note"},
  };
  for (const Case& c : cases) {
    std::string_view word, params;
    SplitCommandLine(c.line, word, params);
    EXPECT_EQ(word, c.word) << c.line;
    EXPECT_EQ(params, c.params) << c.line;
  }
}

TEST(Loader, CountsEveryPhysicalLineAndKeepsParameters) {
  Loaded loaded = Load("# comment\r\n\r\n  goto \"x\"  \r\n:Here # label comment\n  varset a 1\n");
  ASSERT_FALSE(loaded.error);
  ASSERT_EQ(loaded.image.entries.size(), 2u);
  EXPECT_EQ(loaded.image.entries[0].line, 3);
  EXPECT_EQ(loaded.image.Params(loaded.image.entries[0]), "\"x\"  ");
  EXPECT_EQ(CommandTable()[loaded.image.entries[0].index].name, "GOTO");
  EXPECT_EQ(loaded.image.entries[1].line, 5);
  ASSERT_EQ(loaded.labels.size(), 1u);
  EXPECT_EQ(loaded.labels[0].name, "HERE");
  EXPECT_EQ(loaded.labels[0].position, 1u);
}

// Only the colon is stripped, so the blank after it stays in the name; a label with no entry
// before it points at position 0.
TEST(Loader, LabelNamesKeepBlanksAfterTheColon) {
  Loaded loaded = Load(": loop\n:End\n");
  ASSERT_EQ(loaded.labels.size(), 2u);
  EXPECT_EQ(loaded.labels[0].name, " LOOP");
  EXPECT_EQ(loaded.labels[1].position, 0u);
}

TEST(Loader, CutsLongLinesAndCountsThemTwice) {
  std::string text = "VARSET A \"" + std::string(790, 'x') + "\"\nBADWORD\n";
  Loaded loaded = Load(text);
  ASSERT_TRUE(loaded.error);
  // The first 767 characters are a command; the other 33 start with x: an unknown word.
  EXPECT_EQ(loaded.error->line, 2u);
  EXPECT_EQ(loaded.error->detail, std::string(33, 'x') + "\" ");
  EXPECT_EQ(loaded.image.entries.size(), 1u);
  EXPECT_EQ(loaded.image.Params(loaded.image.entries[0]).size(), 767u - 7);
}

TEST(Loader, ReportsTheTrueLineOfABadCommand) {
  std::string text;
  for (int i = 1; i < 40; ++i) text += "VARSET A " + std::to_string(i) + "\n";
  text += "Frobnicate now\n";
  Loaded loaded = Load(text);
  ASSERT_TRUE(loaded.error);
  EXPECT_EQ(loaded.error->line, 40u);
  EXPECT_EQ(loaded.error->message, "  Bad script command:\r\n    ");
  EXPECT_EQ(loaded.error->detail, "Frobnicate now");
}

TEST(Loader, StopsAtThe513thLabel) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += ":L" + std::to_string(i) + "\n";
  Loaded loaded = Load(text);
  ASSERT_TRUE(loaded.error);
  EXPECT_EQ(loaded.error->message, "  Too many labels.");
  EXPECT_EQ(loaded.error->line, 513u);
}

TEST(Loader, LineNumbersOfEntriesWrapAt65536) {
  std::string text(70000, '\n');
  text += "END\n";
  Loaded loaded = Load(text);
  ASSERT_EQ(loaded.image.entries.size(), 1u);
  EXPECT_EQ(loaded.image.entries[0].line, (70001) % 65536);
}

// Between TEXTBEGIN and a textend written in lower case with a leading blank, each line becomes a
// kTextBlockLine entry with its text kept whole, so # and : lines are neither comments nor labels.
// The end line is a kTextBlockEnd entry, giving six entries in all.
TEST(Loader, KeepsTextBlocksAsText) {
  Loaded loaded = Load("TEXTBEGIN\n  Hello: world\n# not a comment\n:not a label\n textend\nEND\n");
  ASSERT_FALSE(loaded.error);
  ASSERT_EQ(loaded.image.entries.size(), 6u);
  EXPECT_EQ(loaded.image.entries[1].index, kTextBlockLine);
  EXPECT_EQ(loaded.image.Params(loaded.image.entries[1]), "  Hello: world");
  EXPECT_EQ(loaded.image.entries[3].index, kTextBlockLine);
  EXPECT_EQ(loaded.image.entries[4].index, kTextBlockEnd);
  EXPECT_TRUE(loaded.labels.empty());
  EXPECT_EQ(CommandTable()[loaded.image.entries[5].index].name, "END");
}

// The text from the zero byte up to the line feed is dropped, so only the two END commands load;
// the explicit length 15 keeps the zero inside the string.
TEST(Loader, ALineEndsAtAZeroByte) {
  Loaded loaded = Load(std::string("END\0garbage\nEND", 15));
  ASSERT_FALSE(loaded.error);
  EXPECT_EQ(loaded.image.entries.size(), 2u);
}

}  // namespace
}  // namespace player
