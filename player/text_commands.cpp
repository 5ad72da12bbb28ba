// The TEXT commands (teletype output, text blocks, colours, the cursor and fonts) and
// BITMAPTEXT. While a print job is open the output commands write to it instead of the screen.
#include <array>
#include <string>
#include <string_view>

#include "player/bitmaps.h"
#include "player/command_table.h"
#include "player/machine.h"
#include "player/screen.h"
#include "player/text.h"
#include "player/tokens.h"

namespace player {

namespace {

constexpr std::string_view kNeededParameter = "  Needed a parameter in command:\r\n    ";

// One line of TEXT, TEXTNOCR or a text block: to the print job with "\r\n", or on the screen
// followed by a line feed.
void WriteLine(Machine& m, std::string_view text, bool lineBreak) {
  TextState& state = TextState::Of(m);
  if (state.Printing()) {
    state.Print(text);
    if (lineBreak) state.Print("\r\n");
    return;
  }
  state.TextOut(m, text);
  if (lineBreak) state.TextOut(m, "\n");
}

void WriteParameter(Machine& m, bool lineBreak) {
  Screen::Of(m).NeedWindow(m);
  std::string text;
  m.NeedValue(text);
  WriteLine(m, text, lineBreak);
}

void CmdText(Machine& m) { WriteParameter(m, true); }

void CmdTextNoCr(Machine& m) { WriteParameter(m, false); }

// The lines below a TEXTBEGIN line, up to the one starting with TEXTEND, are kept as text by the
// loader; they are written here with their %NAME% references expanded. The script ends when
// no TEXTEND comes. A TEXTBEGIN run after IF, ";" or by INTERPRET has no lines of its own (the
// loader keeps a block only below a line that begins with TEXTBEGIN), so it writes nothing.
void CmdTextBegin(Machine& m) {
  Screen::Of(m).NeedWindow(m);
  m.RemoveLeadingBlanks();
  std::string_view line;
  std::string text;
  while (m.NextTextBlockLine(line)) {
    text.assign(line);
    if (!ExpandPercentVariables(text, m.Variables())) {
      m.CommandError("  Too many %variable% substitutions in command:\r\n    ");
    }
    WriteLine(m, text, true);
  }
}

uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

void CmdTextColor(Machine& m) { TextState::Of(m).SetColour(LowByte(m.NeedNumber())); }

void CmdTextBackColor(Machine& m) { TextState::Of(m).SetBackColour(LowByte(m.NeedNumber())); }

void CmdTextTransColor(Machine& m) { TextState::Of(m).SetTransparentColour(LowByte(m.NeedNumber())); }

// Script coordinates are relative to the drawing origin; sums wrap like the 32-bit numbers of
// the script itself.
int WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int WrappingSubtract(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

void CmdTextSetXY(Machine& m) {
  const int32_t x = m.NeedNumber();
  const int32_t y = m.NeedNumber();
  const Screen& screen = Screen::Of(m);
  TextState::Of(m).MoveCursor(WrappingAdd(x, screen.OriginX()), WrappingAdd(y, screen.OriginY()));
}

void CmdTextX(Machine& m) {
  VarName name;
  m.NeedName(name);
  m.VarSetNumber(name, WrappingSubtract(TextState::Of(m).CursorX(), Screen::Of(m).OriginX()));
}

void CmdTextY(Machine& m) {
  VarName name;
  m.NeedName(name);
  m.VarSetNumber(name, WrappingSubtract(TextState::Of(m).CursorY(), Screen::Of(m).OriginY()));
}

void CmdTextFontFromBitmap(Machine& m) {
  const int32_t number = m.NeedNumber();
  TextState& state = TextState::Of(m);
  if (number == 0) {
    // The built-in font back; the four sizes must still be there, of any kind.
    std::string ignored;
    for (int i = 0; i < 4; ++i) m.NeedValue(ignored);
    state.UseBuiltInFont();
    return;
  }
  const int32_t width = m.NeedNumber();
  const int32_t height = m.NeedNumber();
  const int32_t first = m.NeedNumber();
  const int32_t last = m.NeedNumber();
  const Bitmap& bitmap = BitmapTable::Of(m).Need(m, number);
  state.SetFont(bitmap.pixels, width, height, first, last);
}

// Drawn with the current font and colours, cut at the bitmap's edges.
void CmdBitmapText(Machine& m) {
  Bitmap& bitmap = BitmapTable::Of(m).Need(m, m.NeedNumber());
  const int32_t x = m.NeedNumber();
  const int32_t y = m.NeedNumber();
  std::string text;
  const TokenType type = m.Token(text, true).type;
  if (type == TokenType::kEnd || text.empty()) m.CommandError(kNeededParameter);
  TextState::Of(m).DrawText(bitmap.pixels, x, y, text);
}

constexpr std::array kRows = {
    CommandRow{"BITMAPTEXT", CmdBitmapText},
    CommandRow{"TEXT", CmdText},
    CommandRow{"TEXTBACKCOLOR", CmdTextBackColor},
    CommandRow{"TEXTBEGIN", CmdTextBegin},
    CommandRow{"TEXTCOLOR", CmdTextColor},
    CommandRow{"TEXTFONTFROMBITMAP", CmdTextFontFromBitmap},
    CommandRow{"TEXTNOCR", CmdTextNoCr},
    CommandRow{"TEXTSETXY", CmdTextSetXY},
    CommandRow{"TEXTTRANSCOLOR", CmdTextTransColor},
    CommandRow{"TEXTX", CmdTextX},
    CommandRow{"TEXTY", CmdTextY},
};

}  // namespace

CommandRows TextCommands() { return kRows; }

}  // namespace player
