// Keyboard, mouse and dialog input: scripts on the headless screen with injected keys and
// clicks. Key names, the priority of keys over clicks over the time-out, mouse areas and their
// levels, the line reader's echo and editing, the drawn input box and message box answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/message_box.h"
#include "player/input.h"
#include "player/screen.h"
#include "player/text.h"

namespace player {
namespace {

using testing::CommandErrorText;
using testing::ScriptRunner;

// A runner with a window of `width` x `height` and `keys` queued.
void Start(ScriptRunner& runner, std::string_view keys, int width = 64, int height = 48) {
  runner.Run("SCREENGRAPHICS R " + std::to_string(width) + " " + std::to_string(height));
  if (keys.empty()) return;
  std::string error;
  ASSERT_TRUE(Screen::Of(runner.In()).Events().InjectKeyList(keys, error)) << error;
}

TEST(InputKeyNames, CodesAndFunctionKeys) {
  const std::vector<std::pair<int, std::string>> cases = {
      {8, "BACKSPACE"}, {127, "BACKSPACE"}, {9, "TAB"},       {10, "ENTER"},     {13, "ENTER"},
      {27, "ESCAPE"},   {32, "SPACE"},      {137, "BACKTAB"}, {161, "PAGEUP"},   {168, "DOWN"},
      {174, "DELETE"},  {208, "F1"},        {217, "F10"},     {218, "SHIFT F1"}, {237, "CONTROL F10"},
      {241, "ALT F4"},  {247, "ALT F10"},   {97, "a"},        {248, "\xF8"},     {1, "\x01"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(KeyName(static_cast<uint8_t>(code)), name) << code;
}

struct WaitCase {
  std::string keys;
  std::string script;
  std::vector<std::string> results;  // V1, V2, ... in order
};

// Keys before clicks before the time-out; a click counted earlier waits for the next wait.
TEST(InputWait, KeysClicksAndTimeOuts) {
  const std::vector<WaitCase> cases = {
      {"ENTER", "INPUTCHAR V1", {"ENTER"}},
      {"a", "INPUTCHAR V1", {"a"}},
      {"SHIFT F2", "INPUTCHAR V1", {"SHIFT F2"}},
      {"CONTROL F3", "INPUTCHAR V1", {"CONTROL F3"}},
      {"CLOSE", "INPUTCHAR V1\nSCREENWIDTH V2", {"ALT F4", "64"}},
      {"", "INPUTCHARORDELAY V1 0", {"DELAY"}},
      {"", "INPUTCHARORDELAY V1 -7", {"DELAY"}},
      {"", "INPUTCHARORDELAY V1 250", {"DELAY"}},
      {"RIGHT MOUSE@3:3", "INPUTCHARORDELAY V1 0", {"RIGHT MOUSE"}},
      {"LEFT MOUSE@3:3,RIGHT MOUSE@3:3,b", "INPUTCHAR V1\nINPUTCHAR V2\nINPUTCHAR V3",
       {"b", "LEFT MOUSE", "RIGHT MOUSE"}},
      // A scripted DELAY ends a timed wait; an untimed one passes over it.
      {"DELAY,c", "INPUTCHARORDELAY V1 100000\nINPUTCHAR V2", {"DELAY", "c"}},
      {"DELAY,c", "INPUTCHAR V1", {"c"}},
  };
  for (const WaitCase& c : cases) {
    ScriptRunner runner;
    Start(runner, c.keys);
    auto run = runner.Run(c.script);
    EXPECT_EQ(run.error, "") << c.keys << " / " << c.script;
    for (size_t i = 0; i < c.results.size(); ++i) {
      EXPECT_EQ(run.Var("V" + std::to_string(i + 1)), c.results[i]) << c.keys << " / " << c.script;
    }
  }
}

TEST(InputWait, TimeOutRunsOnTheClock) {
  platform::UseVirtualClock(true);
  ScriptRunner runner;
  Start(runner, "");
  const uint32_t before = platform::NowMilliseconds();
  auto run = runner.Run("INPUTCHARORDELAY V 1500");
  EXPECT_EQ(run.Var("V"), "DELAY");
  EXPECT_GE(platform::NowMilliseconds() - before, 1500u);
  EXPECT_LT(platform::NowMilliseconds() - before, 1600u);
  platform::UseVirtualClock(false);
}

TEST(InputWait, NeverHangsAndNeedsAWindow) {
  ScriptRunner runner;
  const std::string noWindow =
      std::string(kNoWindowMessage.substr(1)) + "  In script file: test.ss  At line number: 1.\r\n";
  for (const char* line : {"INPUTCHAR V", "INPUTCHARORDELAY V 5", "INPUTSTR V 3 P", "INPUTSTRWIN V 0 0 3 P"}) {
    EXPECT_EQ(runner.Run(line).error, noWindow) << line;
  }
  // Headless with the scripted keys used up: an error, not an endless wait.
  Start(runner, "x");
  EXPECT_EQ(runner.Run("INPUTCHAR V\nINPUTCHAR W").error,
            CommandErrorText(kNoInputLeftMessage, "INPUTCHAR W", 2));
  Start(runner, "x");
  EXPECT_EQ(runner.Run("INPUTSTR V 5 \"\"").error, CommandErrorText(kNoInputLeftMessage, "INPUTSTR V 5 \"\"", 1));
}

TEST(InputWait, WindowGoneEndsTheScripts) {
  ScriptRunner runner;
  Start(runner, "");
  platform::InputEvent quit;
  quit.type = platform::EventType::Quit;
  Screen::Of(runner.In()).Events().Inject(quit);
  auto run = runner.Run("INPUTCHAR V\nVARSET AFTER 1");
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.Var("AFTER"), "");
}

// Areas in script coordinates (the origin is added), the newest winning where they overlap,
// levels hiding older areas until popped.
TEST(MouseAreas, ClicksOverlapsAndLevels) {
  struct Case {
    std::string setup;
    std::string click;  // window pixels
    std::string expected;
  };
  // SCREENGRAPHICS 60 40 on a 64 x 48 buffer puts the origin at (2, 4).
  const std::string areas = "MOUSEADD \"OLD\" 0 0 20 20 0\nMOUSEADD \"NEW\" 10 10 20 20 0\n";
  const std::vector<Case> cases = {
      {areas, "LEFT MOUSE@5:7", "OLD"},
      {areas, "LEFT MOUSE@15:17", "NEW"},
      {areas, "LEFT MOUSE@31:33", "NEW"},
      {areas, "LEFT MOUSE@32:34", "LEFT MOUSE"},  // right and bottom edges are outside
      {areas, "LEFT MOUSE@1:7", "LEFT MOUSE"},
      {areas + "MOUSEREMOVE \"NEW\"\n", "LEFT MOUSE@15:17", "OLD"},
      {areas + "MOUSEADD \"NEW\" 0 0 5 5 0\nMOUSEREMOVE \"NEW\"\n", "LEFT MOUSE@15:17", "NEW"},
      {areas + "MOUSEREMOVE \"new\"\n", "LEFT MOUSE@15:17", "NEW"},
      {areas + "MOUSEREMOVEALL\n", "LEFT MOUSE@5:7", "LEFT MOUSE"},
      {areas + "MOUSEPUSHANDREMOVEALL\n", "LEFT MOUSE@5:7", "LEFT MOUSE"},
      {areas + "MOUSEPUSHANDREMOVEALL\nMOUSEADD \"TOP\" 0 0 5 5 0\n", "LEFT MOUSE@5:7", "TOP"},
      {areas + "MOUSEPUSHANDREMOVEALL\nMOUSEREMOVE \"OLD\"\nMOUSEPOP\n", "LEFT MOUSE@5:7", "OLD"},
      {areas + "MOUSEPUSHANDREMOVEALL\nMOUSEADD \"TOP\" 0 0 5 5 0\nMOUSEPOP\n", "LEFT MOUSE@5:7", "OLD"},
      {areas + "MOUSEPUSHANDREMOVEALL\nMOUSEPUSHANDREMOVEALL\nMOUSEPOP\nMOUSEPOP\n", "LEFT MOUSE@15:17", "NEW"},
      // No saved level: the areas stay.
      {areas + "MOUSEPOP\n", "LEFT MOUSE@5:7", "OLD"},
      // A new window empties the current level only.
      {areas + "MOUSEPUSHANDREMOVEALL\nMOUSEADD \"TOP\" 0 0 5 5 0\nSCREENGRAPHICS R 60 40\n", "LEFT MOUSE@3:5",
       "LEFT MOUSE"},
      {areas + "MOUSEPUSHANDREMOVEALL\nSCREENGRAPHICS R 60 40\nMOUSEPOP\n", "LEFT MOUSE@5:7", "OLD"},
      {"MOUSEADD \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\" 0 0 9 9 0\n", "LEFT MOUSE@3:5",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
      {"MOUSEADD \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\" 0 0 9 9 0\nMOUSEREMOVE \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\"\n",
       "LEFT MOUSE@3:5", "LEFT MOUSE"},
      {"MOUSEADD \"NEG\" 10 10 -5 5 0\n", "LEFT MOUSE@8:15", "LEFT MOUSE"},
  };
  for (const Case& c : cases) {
    ScriptRunner runner;
    Start(runner, c.click, 64, 48);
    auto run = runner.Run("SCREENGRAPHICS R 60 40\n" + c.setup + "INPUTCHAR V\nMOUSEAREA A");
    EXPECT_EQ(run.error, "") << c.setup << c.click;
    EXPECT_EQ(run.Var("V"), c.expected) << c.setup << c.click;
    EXPECT_EQ(run.Var("A"), c.expected == "LEFT MOUSE" ? "" : c.expected) << c.setup << c.click;
  }
}

TEST(MouseAreas, PositionAndSetXY) {
  ScriptRunner runner;
  Start(runner, "MOUSE@20:25", 64, 48);
  auto run = runner.Run("SCREENGRAPHICS R 60 40\nINPUTCHARORDELAY K 0\nMOUSEX X\nMOUSEY Y");
  EXPECT_EQ(run.Var("X"), "18");
  EXPECT_EQ(run.Var("Y"), "21");
  // Outside the window: -1 minus the origin.
  Start(runner, "MOUSE@OUT", 64, 48);
  run = runner.Run("SCREENGRAPHICS R 60 40\nINPUTCHARORDELAY K 0\nMOUSEX X\nMOUSEY Y\nMOUSEPRESENT P");
  EXPECT_EQ(run.Var("X"), "-3");
  EXPECT_EQ(run.Var("Y"), "-5");
  EXPECT_EQ(run.Var("P"), "1");
  // MOUSESETXY keeps the arrow inside; the system cursor goes where asked.
  run = runner.Run("MOUSESETXY 100 1\nMOUSEX X\nMOUSEY Y");
  EXPECT_EQ(run.Var("X"), std::to_string(64 - kArrowWidth - 2));
  EXPECT_EQ(run.Var("Y"), "1");
  EXPECT_EQ(Screen::Of(runner.In()).Events().Mouse().x, 102);
  run = runner.Run("MOUSESETXY -10 -10\nMOUSEX X\nMOUSEY Y");
  EXPECT_EQ(run.Var("X"), "-2");
  EXPECT_EQ(run.Var("Y"), "-4");
  EXPECT_EQ(Screen::Of(runner.In()).Events().Mouse().x, 65528);
  // A wait after MOUSESETXY inside finds the pointer there.
  run = runner.Run("MOUSESETXY 7 8\nINPUTCHARORDELAY K 0\nMOUSEAREA A\nMOUSEX X\nMOUSEY Y");
  EXPECT_EQ(run.Var("X"), "7");
  EXPECT_EQ(run.Var("Y"), "8");
}

TEST(MouseAreas, Errors) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R 64 48");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MOUSEADD \"\" 0 0 5 5 0", "  Needed a non-empty parameter in command:\r\n    "},
      {"MOUSEADD ", "  Needed a non-empty parameter in command:\r\n    "},
      {"MOUSEREMOVE ", "  Needed a non-empty parameter in command:\r\n    "},
      {"MOUSEADD \"A\" x 0 5 5 0", "  Needed a number in command:\r\n    "},
      {"MOUSEADD \"A\" 0 0 5 5 9000", "  Bad frame parameter:\r\n    "},
      {"MOUSEADD \"A\" 0 0 5 5 1", "  Bad frame parameter:\r\n    "},
      {"MOUSESETXY 1", "  Needed a number in command:\r\n    "},
  };
  for (const auto& [line, message] : cases) {
    EXPECT_EQ(runner.Run(line).error, CommandErrorText(message, line, 1)) << line;
  }
  std::string script;
  for (int i = 0; i < 128; ++i) script += "MOUSEADD \"A" + std::to_string(i) + "\" 0 0 5 5 0\n";
  script += "MOUSEPUSHANDREMOVEALL\nMOUSEADD \"LAST\" 0 0 5 5 0\n";
  EXPECT_EQ(runner.Run(script).error,
            CommandErrorText("  Could not add mouse area in command:\r\n    ", "MOUSEADD \"LAST\" 0 0 5 5 0", 130));
  ScriptRunner deep;
  std::string pushes;
  for (int i = 0; i < 33; ++i) pushes += "MOUSEPUSHANDREMOVEALL\n";
  EXPECT_EQ(deep.Run(pushes).error,
            CommandErrorText("  Could not save mouse areas (32 levels saved) in command:\r\n    ",
                             "MOUSEPUSHANDREMOVEALL ", 33));
}

// The pointer takes the image of the area under it (transparent index 0), the arrow elsewhere
// and when the area's bitmap was freed; what lay under it comes back.
TEST(MouseAreas, PointerImageOfTheAreaUnderIt) {
  ScriptRunner runner;
  Start(runner, "MOUSE@4:4", 32, 32);
  auto run = runner.Run(
      "SCREENFILLEDBOX 0 0 32 32 9\nBITMAPALLOC B 3 2\nBITMAPFILLEDBOX B 0 0 3 2 5\nBITMAPSETPIXEL B 1 1 0\n"
      "MOUSEADD \"HAND\" 0 0 8 8 B\nINPUTCHARORDELAY K 0");
  ASSERT_EQ(run.error, "");
  Screen& screen = Screen::Of(runner.In());
  std::vector<std::string> rows;
  for (int y = 3; y < 7; ++y) {
    std::string row;
    for (int x = 3; x < 8; ++x) row += static_cast<char>('0' + screen.Buffer().At(x, y));
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"99999", "95559", "95959", "99999"}));
  // Outside the area: the arrow, and the image's pixels are gone.
  std::string error;
  ASSERT_TRUE(screen.Events().InjectKeyList("MOUSE@20:20", error));
  runner.Run("INPUTCHARORDELAY K 0");
  EXPECT_TRUE(screen.Pointer().UsesArrow());
  EXPECT_EQ(screen.Buffer().At(4, 4), 9);
  EXPECT_NE(screen.Buffer().At(20, 20), 9);
  // A freed bitmap leaves the area with the arrow.
  ASSERT_TRUE(screen.Events().InjectKeyList("MOUSE@5:5", error));
  run = runner.Run("BITMAPFREE B\nINPUTCHARORDELAY K 0");
  EXPECT_EQ(run.error, "");
  EXPECT_TRUE(screen.Pointer().UsesArrow());
  screen.HidePointer();
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(screen.Buffer().At(x, y), 9) << x << "," << y;
  }
}

// The rows of the screen from (x, y), `width` x `height`, one digit per pixel.
std::vector<std::string> ScreenRows(Screen& screen, int x, int y, int width, int height) {
  std::vector<std::string> rows;
  for (int row = y; row < y + height; ++row) {
    std::string text;
    for (int col = x; col < x + width; ++col) {
      const uint8_t p = screen.Buffer().At(col, row);
      text += p < 10 ? static_cast<char>('0' + p) : '?';
    }
    rows.push_back(text);
  }
  return rows;
}

// The screen as the line would have been printed in one go with TEXTNOCR.
std::vector<std::string> Printed(std::string_view text, int width, int height) {
  ScriptRunner runner;
  runner.Run("SCREENGRAPHICS R " + std::to_string(width) + " " + std::to_string(height) + "\nTEXTNOCR \"" +
             std::string(text) + "\"");
  return ScreenRows(Screen::Of(runner.In()), 0, 0, width, height);
}

TEST(InputLine, EditingAndEcho) {
  struct Case {
    std::string keys;
    int maxLength;
    std::string result;
    std::string shown;  // what the line shows after the prompt "P"
  };
  const std::vector<Case> cases = {
      {"a,b,c,d,e,ENTER", 3, "abc", "abc"},
      {"a,b,BACKSPACE,c,ENTER", 5, "ac", "ac"},
      {"BACKSPACE,BACKSPACE,x,ENTER", 5, "x", "x"},
      {"a,b,ESCAPE", 5, "", "ab"},
      {"ENTER", 5, "", ""},
      {"TAB,F1,#200,y,ENTER", 5, "y", "y"},
      {"a,ENTER", 0, "", ""},  // nothing fits: Enter on the empty line
      {"a,ENTER", -4, "", ""},
  };
  for (const Case& c : cases) {
    ScriptRunner runner;
    Start(runner, c.keys, 80, 16);
    auto run = runner.Run("INPUTSTR V " + std::to_string(c.maxLength) + " \"P\"\nTEXTX X\nTEXTY Y");
    EXPECT_EQ(run.error, "") << c.keys;
    EXPECT_EQ(run.Var("V"), c.result) << c.keys;
    EXPECT_EQ(run.Var("Y"), "0") << c.keys;  // no room below for the line feed
    EXPECT_EQ(ScreenRows(Screen::Of(runner.In()), 0, 0, 80, 16), Printed("P" + c.shown, 80, 16)) << c.keys;
  }
}

TEST(InputLine, EnterMovesToTheNextLine) {
  ScriptRunner runner;
  Start(runner, "h,i,ENTER", 64, 48);
  auto run = runner.Run("INPUTSTR V 5 \"\"\nTEXTX X\nTEXTY Y");
  EXPECT_EQ(run.Var("V"), "hi");
  EXPECT_EQ(run.Var("X"), "0");
  EXPECT_EQ(run.Var("Y"), "16");
}

// A 4 x 4 font of two glyphs ('A' solid, 'B' its left half), text colour 7 on 1, the screen 9.
constexpr std::string_view kBoxSetUp =
    "SCREENFILLEDBOX 0 0 32 32 9\nBITMAPALLOC F 8 4\nBITMAPFILLEDBOX F 0 0 6 4 1\n"
    "TEXTFONTFROMBITMAP F 4 4 65 66\nTEXTCOLOR 7\nTEXTBACKCOLOR 1\n";

// The box of prompt "A" for two characters: frame, centred prompt, input frame one cell wider
// than the field, and the typed B in the field. The keys run out while it is up, so the box
// stays on the screen to be looked at.
TEST(InputBox, DrawnBoxWithPromptFieldAndEcho) {
  ScriptRunner runner;
  Start(runner, "B", 32, 32);
  auto run = runner.Run(std::string(kBoxSetUp) + "INPUTSTRWIN V 5 2 2 \"A\"");
  EXPECT_EQ(run.error, CommandErrorText(kNoInputLeftMessage, "INPUTSTRWIN V 5 2 2 \"A\"", 7));
  Screen& screen = Screen::Of(runner.In());
  // x 5 is rounded down to 4.
  EXPECT_EQ(ScreenRows(screen, 3, 1, 26, 1)[0], std::string(26, '9'));
  EXPECT_EQ(ScreenRows(screen, 3, 2, 1, 24), std::vector<std::string>(24, "9"));
  EXPECT_EQ(ScreenRows(screen, 4, 2, 24, 24), (std::vector<std::string>{
          "111111111111111111111111",
          "177777777777777777777771",
          "171111111111111111111171",
          "171111111111111111111171",
          "171111111111111111111171",
          "171111111111111111111171",
          "171111111177771111111171",
          "171111111177771111111171",
          "171111111177771111111171",
          "171111111177771111111171",
          "171111111111111111111171",
          "171111111111111111111171",
          "171111777777777777111171",
          "171111711111111117111171",
          "171111711111111117111171",
          "171111711111111117111171",
          "171111717711111117111171",
          "171111717711111117111171",
          "171111717711111117111171",
          "171111717711111117111171",
          "171111777777777777111171",
          "171111111111111111111171",
          "177777777777777777777771",
          "111111111111111111111111",
      }));
  EXPECT_EQ(ScreenRows(screen, 28, 2, 1, 24), std::vector<std::string>(24, "9"));
  EXPECT_EQ(ScreenRows(screen, 3, 26, 26, 1)[0], std::string(26, '9'));
}

// Where the box goes: -1 centres it on the screen whatever the drawing origin; a box reaching
// past the screen is cut. The keys run out while it is up.
TEST(InputBox, Placement) {
  struct Case {
    std::string command;
    int left, top;  // the box's top-left corner on the screen
  };
  const std::vector<Case> cases = {
      {"INPUTSTRWIN V 7 3 2 \"A\"", 4, 3},
      {"SCREENADJUSTXY 4 2\nINPUTSTRWIN V 1 1 2 \"A\"", 4, 3},
      {"SCREENADJUSTXY 4 2\nINPUTSTRWIN V -1 -1 2 \"A\"", 4, 4},
      {"INPUTSTRWIN V 20 20 2 \"A\"", 20, 20},
  };
  for (const Case& c : cases) {
    ScriptRunner runner;
    Start(runner, "", 32, 32);
    auto run = runner.Run(std::string(kBoxSetUp) + c.command);
    EXPECT_NE(run.error, "") << c.command;
    Screen& screen = Screen::Of(runner.In());
    const int right = std::min(c.left + 23, 31);
    const int bottom = std::min(c.top + 23, 31);
    EXPECT_EQ(screen.Buffer().At(c.left - 1, c.top), 9) << c.command;
    EXPECT_EQ(screen.Buffer().At(c.left, c.top - 1), 9) << c.command;
    EXPECT_EQ(screen.Buffer().At(c.left, c.top), 1) << c.command;
    EXPECT_EQ(screen.Buffer().At(c.left + 1, c.top + 1), 7) << c.command;
    EXPECT_EQ(screen.Buffer().At(right, bottom), 1) << c.command;
  }
}

// After the line the screen is as it was, also for boxes partly or wholly off the screen.
TEST(InputBox, TakenAwayAfterTheLine) {
  struct Case {
    std::string command;
    std::string keys;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"INPUTSTRWIN V 4 2 2 \"A\"", "B,A,A,ENTER", "BA"},
      {"INPUTSTRWIN V -1 -1 2 \"A\"", "B,ESCAPE", ""},
      {"INPUTSTRWIN V 20 20 2 \"A\"", "B,ENTER", "B"},
      {"INPUTSTRWIN V -40 -40 2 \"A\"", "B,ENTER", "B"},
      {"INPUTSTRWIN V 0 0 300 \"A\"", "B,ENTER", "B"},
      {"INPUTSTRWIN V 0 0 2 \"\"", "ENTER", ""},
  };
  for (const Case& c : cases) {
    ScriptRunner runner;
    Start(runner, c.keys, 32, 32);
    auto run = runner.Run(std::string(kBoxSetUp) + c.command);
    EXPECT_EQ(run.error, "") << c.command;
    EXPECT_EQ(run.Var("V"), c.result) << c.command;
    for (const std::string& row : ScreenRows(Screen::Of(runner.In()), 0, 0, 32, 32)) {
      EXPECT_EQ(row, std::string(32, '9')) << c.command;
    }
  }
}

TEST(InputMessageBox, TypesAndAnswers) {
  struct Case {
    int type;
    std::vector<platform::MessageAnswer> answers;
    std::string result;
  };
  using A = platform::MessageAnswer;
  const std::vector<Case> cases = {
      {0, {A::Ok}, "1"},       {0, {A::Cancel}, "1"},  // a button the box lacks counts as its default
      {12, {A::Yes}, "4"},     {12, {A::No}, "8"},     {4, {A::No}, "8"},
      {2, {A::Cancel}, "2"},   {2, {A::Ok}, "1"},      {14, {A::Cancel}, "2"},
      {10, {A::Yes}, "4"},     {0, {}, "1"},
  };
  for (const Case& c : cases) {
    platform::SetScriptedAnswers(c.answers);
    ScriptRunner runner;
    auto run = runner.Run("INPUTMSGWIN V 10 20 " + std::to_string(c.type) + " \"Go on?\"");
    EXPECT_EQ(run.error, "") << c.type;
    EXPECT_EQ(run.Var("V"), c.result) << c.type;
  }
  platform::SetScriptedAnswers({});
  ScriptRunner runner;
  EXPECT_EQ(runner.Run("INPUTMSGWIN V 1 2 3").error,
            CommandErrorText("  Needed a parameter in command:\r\n    ", "INPUTMSGWIN V 1 2 3", 1));
}

}  // namespace
}  // namespace player
