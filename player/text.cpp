// Fonts, glyph drawing and the teletype of the text state.
#include "player/text.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "vocabulary/builtin_font.h"
#include "player/draw.h"
#include "player/screen.h"
#include "vocabulary/size_limits.h"

namespace player {

using base::kBuiltinFontFirst;
using base::kBuiltinFontGlyphs;
using base::kBuiltinFontHeight;
using base::kBuiltinFontLast;
using base::kBuiltinFontWidth;

// ---- fonts --------------------------------------------------------------------------------

const Font& Font::BuiltIn() {
  static const Font font = [] {
    Font built;
    built.width_ = kBuiltinFontWidth;
    built.height_ = kBuiltinFontHeight;
    built.first_ = kBuiltinFontFirst;
    built.last_ = kBuiltinFontLast;
    built.glyphCount_ = kBuiltinFontLast - kBuiltinFontFirst + 1;
    built.glyphBytes_ = static_cast<size_t>(kBuiltinFontHeight);
    built.glyphs_.assign(kBuiltinFontGlyphs.begin(), kBuiltinFontGlyphs.end());
    built.clear_.assign(built.glyphBytes_, 0);
    return built;
  }();
  return font;
}

Font Font::FromSurface(const base::Surface& source, int width, int height, int first, int last) {
  Font font;
  font.width_ = width;
  font.height_ = height;
  font.first_ = first;
  font.last_ = last;
  const int64_t count = int64_t{last} - first + 1;
  // Glyph sizes beyond any picture's could not be held, let alone shown: such a font, like
  // one of no size or no characters, draws nothing.
  if (count <= 0 || !base::PictureSizeAllowed(width > 0 ? width : 0, height > 0 ? height : 0)) {
    font.glyphCount_ = 0;
    return font;
  }
  font.glyphCount_ = count;
  const size_t rowBytes = static_cast<size_t>(font.BytesPerRow());
  font.glyphBytes_ = rowBytes * static_cast<size_t>(height);
  font.clear_.assign(font.glyphBytes_, 0);

  // Only glyphs a character code can reach are kept: glyph 0 and code - first for the codes
  // 0 to 255 the range covers. Cells that start below the source are all clear, so they are
  // not kept either; Glyph() gives the clear glyph for every glyph not kept.
  const int64_t highestUsed = std::min<int64_t>(last, 255) - first;
  const int64_t sourceWidth = source.Width();
  const int64_t sourceHeight = source.Height();
  const int64_t cellsPerRow = sourceWidth > 0 ? (sourceWidth + width - 1) / width : 0;
  const int64_t cellRows = sourceHeight > 0 ? (sourceHeight + height - 1) / height : 0;
  const int64_t kept = std::max<int64_t>(0, std::min({count, highestUsed + 1, cellsPerRow * cellRows}));
  font.glyphs_.assign(static_cast<size_t>(kept) * font.glyphBytes_, 0);

  // The cells are read from the source's pixels as one run of rows, so a cell crossing the
  // right edge goes on in the next pixel row; pixels past the last row are clear.
  const int64_t pixelCount = sourceWidth * sourceHeight;
  int64_t column = 0;
  int64_t top = 0;
  for (int64_t glyph = 0; glyph < kept; ++glyph) {
    uint8_t* rows = font.glyphs_.data() + static_cast<size_t>(glyph) * font.glyphBytes_;
    for (int r = 0; r < height; ++r) {
      const int64_t rowStart = (top + r) * sourceWidth + column;
      if (rowStart >= pixelCount) break;
      uint8_t* bits = rows + static_cast<size_t>(r) * rowBytes;
      const int64_t available = std::min<int64_t>(width, pixelCount - rowStart);
      for (int64_t i = 0; i < available; ++i) {
        const int64_t at = rowStart + i;
        const uint8_t pixel = source.At(static_cast<int>(at % sourceWidth), static_cast<int>(at / sourceWidth));
        if (pixel != 0) bits[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
      }
    }
    column += width;
    if (column >= sourceWidth) {
      column = 0;
      top += height;
    }
  }
  return font;
}

std::span<const uint8_t> Font::Glyph(uint8_t code) const {
  if (DrawsNothing()) return {};
  int64_t number = 0;
  if (first_ <= code && code <= last_) number = int64_t{code} - first_;
  const size_t kept = glyphBytes_ == 0 ? 0 : glyphs_.size() / glyphBytes_;
  if (number >= static_cast<int64_t>(kept)) return clear_;
  return std::span<const uint8_t>(glyphs_).subspan(static_cast<size_t>(number) * glyphBytes_, glyphBytes_);
}

// ---- drawing ------------------------------------------------------------------------------

void DrawText(base::Surface& target, int x, int y, std::string_view text, const Font& font,
              uint8_t colour, uint8_t backColour, uint8_t transparentColour) {
  if (text.empty() || font.DrawsNothing() || target.Empty()) return;
  const bool drawSet = colour != transparentColour;
  const bool drawClear = !drawSet || backColour != transparentColour;
  const int64_t width = font.Width();
  const int64_t height = font.Height();
  const size_t rowBytes = static_cast<size_t>(font.BytesPerRow());
  // The rows of the block that lie on the target.
  const int64_t firstRow = std::max<int64_t>(0, -int64_t{y});
  const int64_t endRow = std::min<int64_t>(height, int64_t{target.Height()} - y);
  for (size_t c = 0; c < text.size(); ++c) {
    const int64_t left = int64_t{x} + static_cast<int64_t>(c) * width;
    if (left >= target.Width()) break;
    if (left + width <= 0) continue;
    const int64_t firstColumn = std::max<int64_t>(0, -left);
    const int64_t endColumn = std::min<int64_t>(width, int64_t{target.Width()} - left);
    const std::span<const uint8_t> glyph = font.Glyph(static_cast<uint8_t>(text[c]));
    for (int64_t r = firstRow; r < endRow; ++r) {
      const uint8_t* bits = glyph.data() + static_cast<size_t>(r) * rowBytes;
      uint8_t* out = target.Row(static_cast<int>(y + r)) + left;
      for (int64_t i = firstColumn; i < endColumn; ++i) {
        const bool set = (bits[i / 8] & (0x80u >> (i % 8))) != 0;
        if (set) {
          if (drawSet) out[i] = colour;
        } else if (drawClear) {
          out[i] = backColour;
        }
      }
    }
  }
}

// ---- the text state -----------------------------------------------------------------------

TextState& TextState::Of(Machine& m) { return m.State<TextState>(); }

void TextState::ResetForWindow(int originX, int originY) {
  colour_ = kDefaultColour;
  backColour_ = kDefaultBackColour;
  transparentColour_ = kDefaultTransparentColour;
  MoveCursor(originX, originY);
}

void TextState::SetFont(const base::Surface& bitmap, int width, int height, int first, int last) {
  custom_ = Font::FromSurface(bitmap, width, height, first, last);
}

void TextState::DrawText(base::Surface& target, int x, int y, std::string_view text) const {
  player::DrawText(target, x, y, text, CurrentFont(), colour_, backColour_, transparentColour_);
}

namespace {

// Cursor arithmetic on values a script chose freely: kept inside the int range.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

}  // namespace

void TextState::TextOut(Machine& m, std::string_view text) {
  if (text.empty()) return;
  Screen& screen = Screen::Of(m);
  if (!screen.HasWindow()) return;
  const Font& font = CurrentFont();
  const int64_t width = font.Width();
  const int64_t height = font.Height();
  const int64_t screenWidth = screen.Width();
  const int64_t screenHeight = screen.Height();

  if (text[0] == '\n') {
    // No scrolling: at the bottom the line break is dropped.
    if (cursorY_ + 2 * height <= screenHeight) MoveCursor(screen.OriginX(), ClampToInt(cursorY_ + height));
    return;
  }
  // A font of no size (or of a size no picture may have) has no cell to draw or erase.
  const bool hasCells = base::PictureSizeAllowed(width > 0 ? width : 0, height > 0 ? height : 0);
  if (text[0] == '\b') {
    cursorX_ = ClampToInt(std::max<int64_t>(cursorX_ - width, 0));
    if (!hasCells || cursorX_ >= screenWidth || cursorY_ < 0 || cursorY_ >= screenHeight) return;
    // Only the part of the cell the screen shows is made.
    base::Surface cell(static_cast<int>(std::min(width, screenWidth - cursorX_)),
                       static_cast<int>(std::min(height, screenHeight - cursorY_)), backColour_);
    PutBitmapOnScreen(m, cell, cursorX_, cursorY_);
    return;
  }
  if (!hasCells) return;

  int64_t count = static_cast<int64_t>(text.size());
  // Cut at the right edge; a cursor at or right of the edge draws nothing.
  if (cursorX_ + count * width > screenWidth) count = std::max<int64_t>(0, (screenWidth - cursorX_) / width);
  if (count == 0) return;
  const int64_t blockWidth = count * width;
  // The screen shows a block only from a position on it (nothing left of or above its edge),
  // and only the rows above its bottom: the block holds just those.
  if (cursorX_ >= 0 && cursorY_ >= 0 && cursorY_ < screenHeight) {
    base::Surface block(static_cast<int>(blockWidth),
                        static_cast<int>(std::min(height, screenHeight - cursorY_)));
    GetScreenRect(m, block, cursorX_, cursorY_);
    DrawText(block, 0, 0, text.substr(0, static_cast<size_t>(count)));
    PutBitmapOnScreen(m, block, cursorX_, cursorY_);
  }
  cursorX_ = ClampToInt(cursorX_ + blockWidth);
}

}  // namespace player
