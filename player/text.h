#pragma once
// Text in the player: a teletype on the screen with a cursor, three colours and a 1-bit font
// (the built-in 8 x 16 font or one cut from a script bitmap). The same glyph drawing fills
// bitmaps (BITMAPTEXT) and echoes typed input (TextOut). While a print job is open the TEXT
// commands write to the print file instead; the print commands plug it in here.
//
// Drawing never leaves its target: a glyph pixel outside the surface is skipped, and text the
// screen cannot hold is cut, never wrapped.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "player/machine.h"
#include "vocabulary/surface.h"

namespace player {

// A 1-bit font: glyphs of Width() x Height() pixels for the character codes First() to Last().
// Each glyph is Height() rows of BytesPerRow() bytes; bit 7 of a row's first byte is its
// leftmost pixel and unused low bits of a row's last byte are 0.
class Font {
 public:
  // The built-in font: 8 x 16, codes 32 to 175 of code page 437.
  static const Font& BuiltIn();

  // Cells of width x height read from `source` (left to right, then the next row of cells
  // `height` rows down; a cell crossing the right edge continues in the following pixel row),
  // a pixel that is not 0 giving a set bit. Pixels the source does not have count as clear. A
  // size of 0 or less, a size no picture may have, or last < first gives a font that draws
  // nothing.
  static Font FromSurface(const base::Surface& source, int width, int height, int first, int last);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int First() const { return first_; }
  int Last() const { return last_; }
  int BytesPerRow() const { return (width_ + 7) / 8; }
  // Nothing to draw: no size or no glyph.
  bool DrawsNothing() const { return width_ <= 0 || height_ <= 0 || glyphCount_ <= 0; }

  // The rows of the glyph of character `code`: glyph code - First() when the font covers the
  // code, else glyph 0. Empty when the font draws nothing.
  std::span<const uint8_t> Glyph(uint8_t code) const;

 private:
  Font() = default;

  int width_ = 0;
  int height_ = 0;
  int first_ = 0;
  int last_ = -1;
  int64_t glyphCount_ = 0;       // last - first + 1, or 0
  size_t glyphBytes_ = 0;        // Height() * BytesPerRow()
  std::vector<uint8_t> glyphs_;  // the glyphs that may differ from a clear one, in code order
  std::vector<uint8_t> clear_;   // one clear glyph, for the rest
};

class TextState : public FamilyState {
 public:
  static TextState& Of(Machine& m);

  static constexpr uint8_t kDefaultColour = 7;
  static constexpr uint8_t kDefaultBackColour = 0;
  static constexpr uint8_t kDefaultTransparentColour = 128;

  uint8_t Colour() const { return colour_; }
  uint8_t BackColour() const { return backColour_; }
  // When the text or the background colour equals it, those pixels are not drawn; also the
  // key of the animation overlay.
  uint8_t TransparentColour() const { return transparentColour_; }
  void SetColour(uint8_t colour) { colour_ = colour; }
  void SetBackColour(uint8_t colour) { backColour_ = colour; }
  void SetTransparentColour(uint8_t colour) { transparentColour_ = colour; }

  // The screen position of the next character's top-left pixel.
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  void MoveCursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
  }

  // A new window (or none): colours 7, 0 and 128, the cursor at the drawing origin. The font
  // stays.
  void ResetForWindow(int originX, int originY);

  const Font& CurrentFont() const { return custom_ ? *custom_ : Font::BuiltIn(); }
  void UseBuiltInFont() { custom_.reset(); }
  // The font cut from a bitmap (see Font::FromSurface).
  void SetFont(const base::Surface& bitmap, int width, int height, int first, int last);

  // Draws the glyphs of `text` side by side with the current font and colours, the block's
  // top-left pixel at (x, y) of `target`; pixels outside the target are skipped. Text colour
  // = transparent colour: only the background is drawn; background = transparent colour: only
  // the letters; else both.
  void DrawText(base::Surface& target, int x, int y, std::string_view text) const;

  // Teletype output on the screen at the cursor: a leading line feed moves to the next line
  // (when a whole line still fits below), a leading backspace erases the cell to the left,
  // anything else is drawn and cut at the screen's right edge, and the cursor moves past it.
  // Nothing without a window.
  void TextOut(Machine& m, std::string_view text);

  // ---- the print job ------------------------------------------------------------------------
  // While a writer is set (PRINTBEGIN opened a print file) TEXT, TEXTNOCR and TEXTBEGIN hand
  // their text to it, with "\r\n" after each line for TEXT and TEXTBEGIN. An empty function
  // ends the print job.
  void SetPrintOutput(std::function<void(std::string_view)> write) { print_ = std::move(write); }
  bool Printing() const { return static_cast<bool>(print_); }
  void Print(std::string_view text) const {
    if (print_) print_(text);
  }

 private:
  uint8_t colour_ = kDefaultColour;
  uint8_t backColour_ = kDefaultBackColour;
  uint8_t transparentColour_ = kDefaultTransparentColour;
  int cursorX_ = 0;
  int cursorY_ = 0;
  std::optional<Font> custom_;
  std::function<void(std::string_view)> print_;
};

// Draws `text` with `font` into `target` as TextState::DrawText does, with the given colours.
void DrawText(base::Surface& target, int x, int y, std::string_view text, const Font& font,
              uint8_t colour, uint8_t backColour, uint8_t transparentColour);

}  // namespace player
