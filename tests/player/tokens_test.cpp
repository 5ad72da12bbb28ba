/*
 * Tests the script tokenizer through a table of cases. Each case gives the parameter text, whether
 * variables are evaluated, the expected token type, the token text and the input left after
 * GetToken reads one token. It then checks ExpandPercentVariables, which replaces %NAME%
 * references with values from a VariableStore and returns false when expansion cannot finish. It
 * ends with the number rules of IsScriptNumber, ScriptAtoi and FormatInt.
 */
#include <gtest/gtest.h>

#include "player/script_text.h"
#include "player/tokens.h"

namespace player {
namespace {

// One table row. rest is what params must hold after the call, with the separators that follow the
// token already consumed: "\"a b\" , next" leaves "next".
struct TokenCase {
  const char* params;
  bool evaluate;
  TokenType type;
  const char* text;
  const char* rest;
};

class GetTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(GetTokenTest, ReadsOneToken) {
  VariableStore vars;
  vars.Set("A", "12");
  vars.Set("B", "hello");
  vars.Set("N", "-7");
  const TokenCase& c = GetParam();
  std::string_view params = c.params;
  // Pre-filled so the cases that expect "" show that GetToken replaces the destination and does
  // not leave old text in it.
  std::string destination = "junk";
  TokenResult result = GetToken(destination, params, c.evaluate, vars);
  EXPECT_EQ(result.type, c.type) << c.params;
  EXPECT_EQ(destination, c.text) << c.params;
  EXPECT_EQ(params, c.rest) << c.params;
}

// Names match whatever their case: "b" reads B's "hello" and "n" reads N's "-7" as a number. An
// undefined name gives an empty kString, and with evaluate false a name stays kName. Text that
// starts no token ("@x", "$x", ".bmp" after "pic") gives an empty kString and is left in params.
INSTANTIATE_TEST_SUITE_P(
    Table, GetTokenTest,
    ::testing::Values(
        TokenCase{"", true, TokenType::kEnd, "", ""},
        TokenCase{" ,, \t", true, TokenType::kEnd, "", ""},
        TokenCase{"\"a b\" , next", true, TokenType::kString, "a b", "next"},
        TokenCase{"'it\"s' x", false, TokenType::kString, "it\"s", "x"},
        TokenCase{"\"5\"", true, TokenType::kString, "5", ""},
        TokenCase{"\"open to the end", true, TokenType::kString, "open to the end", ""},
        TokenCase{"\"%B% and %C%\"", true, TokenType::kString, "hello and ", ""},
        TokenCase{"'100% 5% %%'", true, TokenType::kString, "100% 5% %%", ""},
        TokenCase{"<> 3", true, TokenType::kCompare, "<>", "3"},
        TokenCase{"@<>x", true, TokenType::kCompare, "@<>", "x"},
        TokenCase{">=", true, TokenType::kCompare, ">=", ""},
        TokenCase{"=< 1", true, TokenType::kCompare, "=", "< 1"},
        TokenCase{"@x", true, TokenType::kString, "", "@x"},
        TokenCase{"- 3", true, TokenType::kOperator, "-", "3"},
        TokenCase{"-Y", true, TokenType::kOperator, "-", "Y"},
        TokenCase{"-3 x", true, TokenType::kNumber, "-3", "x"},
        TokenCase{"* 2", false, TokenType::kOperator, "*", "2"},
        TokenCase{"A,", true, TokenType::kNumber, "12", ""},
        TokenCase{"a", false, TokenType::kName, "a", ""},
        TokenCase{"b rest", true, TokenType::kString, "hello", "rest"},
        TokenCase{"n", true, TokenType::kNumber, "-7", ""},
        TokenCase{"undefined", true, TokenType::kString, "", ""},
        TokenCase{"2nd", true, TokenType::kString, "2nd", ""},
        TokenCase{"007", true, TokenType::kNumber, "007", ""},
        TokenCase{"$x", true, TokenType::kString, "", "$x"},
        TokenCase{"pic.bmp", true, TokenType::kString, "", ".bmp"}));

TEST(ExpandPercentVariables, ExpandsNestedReferencesAndStopsOnSelfReference) {
  VariableStore vars;
  vars.Set("OUTER", "<%INNER%>");
  vars.Set("INNER", "in");
  std::string text = "a %outer% b,%inner%,c";
  ASSERT_TRUE(ExpandPercentVariables(text, vars));
  EXPECT_EQ(text, "a <in> b,in,c");

  // A value that refers to itself can never be fully replaced, so the call reports failure.
  vars.Set("X", "%X%");
  text = "value %X%";
  EXPECT_FALSE(ExpandPercentVariables(text, vars));

  // Growth without end is stopped by the length limit.
  vars.Set("Y", "%Y%%Y%");
  // Each pass doubles the text, so only the length limit ends it, and the text must still be
  // within kMaxTextLength afterwards.
  text = "%Y%";
  EXPECT_FALSE(ExpandPercentVariables(text, vars));
  EXPECT_LE(text.size(), kMaxTextLength);
}

// One leading space is accepted but two are not; a trailing space or a '+' is refused, and a lone
// '-' counts as a number that ScriptAtoi reads as 0.
TEST(ScriptNumbers, FollowTheNumberAndAtoiRules) {
  EXPECT_TRUE(IsScriptNumber("5"));
  EXPECT_TRUE(IsScriptNumber(" 5"));
  EXPECT_TRUE(IsScriptNumber("-"));
  EXPECT_TRUE(IsScriptNumber(" -12"));
  EXPECT_FALSE(IsScriptNumber(""));
  EXPECT_FALSE(IsScriptNumber(" "));
  EXPECT_FALSE(IsScriptNumber("  5"));
  EXPECT_FALSE(IsScriptNumber("5 "));
  EXPECT_FALSE(IsScriptNumber("+5"));
  EXPECT_EQ(ScriptAtoi("-"), 0);
  EXPECT_EQ(ScriptAtoi(" 42x"), 42);
  // Digits past the int32 range wrap modulo 2^32: 2147483648 becomes INT32_MIN, and 4294967297 =
  // 2^32 + 1 becomes 1.
  EXPECT_EQ(ScriptAtoi("2147483648"), INT32_MIN);
  EXPECT_EQ(ScriptAtoi("4294967297"), 1);
  EXPECT_EQ(FormatInt(INT32_MIN), "-2147483648");
}

}  // namespace
}  // namespace player
