// Drawing the status window in memory with the built-in font.
#include "platform/status_window_picture.h"

#include <algorithm>
#include <string>

#include "vocabulary/builtin_font.h"

namespace platform {
namespace {

// Colours as 0x00RRGGBB, the pixel format DrawStatusWindow returns.
constexpr uint32_t kFace = 0xC0C0C0;   // light grey (192, 192, 192)
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kLight = 0xFFFFFF;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kBarFill = 0x000080;
constexpr int kAscent = 13;  // rows of a glyph cell above its baseline

// Holds the window's pixels, top row first, all starting as the face colour; every drawing call
// goes through Fill.
class Canvas {
 public:
  Canvas(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), kFace) {}

  void Fill(base::Rect rect, uint32_t colour) {
    // Only the part of the rectangle inside the canvas is written, so glyphs, underlines and
    // frames may reach past the edges.
    const base::Rect clipped = base::Intersect(rect, {0, 0, width_, height_});
    for (int y = clipped.y; y < clipped.Bottom(); ++y) {
      std::fill_n(pixels_.begin() + static_cast<ptrdiff_t>(y) * width_ + clipped.x, clipped.width, colour);
    }
  }

  // A raised (or, pressed, sunken) frame one pixel wide.
  void Bevel(base::Rect rect, bool sunken) {
    // The right column and bottom row are drawn last, so the top-right and bottom-left corners
    // take the bottom-right colour.
    const uint32_t topLeft = sunken ? kShadow : kLight;
    const uint32_t bottomRight = sunken ? kLight : kShadow;
    Fill({rect.x, rect.y, rect.width, 1}, topLeft);
    Fill({rect.x, rect.y, 1, rect.height}, topLeft);
    Fill({rect.x, rect.y + rect.height - 1, rect.width, 1}, bottomRight);
    Fill({rect.x + rect.width - 1, rect.y, 1, rect.height}, bottomRight);
  }

  void Frame(base::Rect rect, uint32_t colour) {
    Fill({rect.x, rect.y, rect.width, 1}, colour);
    Fill({rect.x, rect.y + rect.height - 1, rect.width, 1}, colour);
    Fill({rect.x, rect.y, 1, rect.height}, colour);
    Fill({rect.x + rect.width - 1, rect.y, 1, rect.height}, colour);
  }

  // Text centred on `centreX` with its baseline at `baseline`; an '&' underlines the next
  // character. Characters past the window's width are left out.
  void Text(std::string_view text, int centreX, int baseline) {
    std::string shown;
    int underlined = -1;
    for (size_t i = 0; i < text.size(); ++i) {
      // Only the first '&' with a character after it is a marker and is dropped; a later '&', or
      // one at the end, is drawn: "&&Go" shows "&Go" with the '&' underlined.
      if (text[i] == '&' && i + 1 < text.size() && underlined < 0) {
        underlined = static_cast<int>(shown.size());
        continue;
      }
      shown += text[i];
    }
    // One character cell is kept spare, so at most width / font width - 1 characters are drawn.
    const size_t fits = static_cast<size_t>(std::max(0, width_ / base::kBuiltinFontWidth - 1));
    if (shown.size() > fits) shown.resize(fits);
    const int left = centreX - static_cast<int>(shown.size()) * base::kBuiltinFontWidth / 2;
    const int top = baseline - kAscent;
    for (size_t i = 0; i < shown.size(); ++i) {
      Glyph(static_cast<unsigned char>(shown[i]), left + static_cast<int>(i) * base::kBuiltinFontWidth, top);
      if (static_cast<int>(i) == underlined) {
        Fill({left + static_cast<int>(i) * base::kBuiltinFontWidth, baseline + 1, base::kBuiltinFontWidth, 1}, kText);
      }
    }
  }

  std::vector<uint32_t> Take() { return std::move(pixels_); }

 private:
  void Glyph(int code, int x, int y) {
    // Codes outside the font's range draw as '?'. Each glyph is kBuiltinFontHeight bytes, one per
    // row, the highest bit being the leftmost column.
    if (code < base::kBuiltinFontFirst || code > base::kBuiltinFontLast) code = '?';
    const size_t first = static_cast<size_t>(code - base::kBuiltinFontFirst) * base::kBuiltinFontHeight;
    for (int row = 0; row < base::kBuiltinFontHeight; ++row) {
      const uint8_t bits = base::kBuiltinFontGlyphs[first + static_cast<size_t>(row)];
      for (int column = 0; column < base::kBuiltinFontWidth; ++column) {
        if ((bits & (0x80 >> column)) != 0) Fill({x + column, y + row, 1, 1}, kText);
      }
    }
  }

  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

}  // namespace

// With the defaults 20 and 22 the window is 640 by 154: the line's baseline at 45, the footer's at
// 141, the button at x 280, y 58, 80 by 30, and the bar at x 80, 480 by 11, eleven pixels below
// the button.
StatusWindowLayout LayoutStatusWindow(int captionButton, int caption) {
  StatusWindowLayout layout;
  layout.width = 32 * captionButton;
  layout.height = 7 * caption;
  layout.lineBaseline = layout.height * 8 / 27;
  layout.footerBaseline = layout.height * 11 / 12;
  layout.button = {layout.width * 7 / 16, layout.height * 8 / 21, layout.width / 8, layout.height / 5};
  const int barTop = static_cast<int>(layout.button.Bottom()) + layout.height / 14;
  layout.bar = {layout.width / 8, barTop, layout.width * 3 / 4, layout.height / 14};
  return layout;
}

std::string StatusWindowLine(const StatusView& view) {
  // Width 0 leaves no room for a text bar, so only the percentage, rate and time left appear; the
  // window draws its own bar.
  std::string line = view.progress ? FormatProgress(*view.progress, 0) : std::string();
  if (!view.line.empty()) {
    if (!line.empty()) line += "  ";
    line += view.line;
  }
  return line;
}

std::vector<uint32_t> DrawStatusWindow(const StatusView& view, const StatusWindowLayout& layout,
                                       bool buttonDown) {
  Canvas canvas(layout.width, layout.height);
  canvas.Text(StatusWindowLine(view), layout.width / 2, layout.lineBaseline);
  canvas.Text(view.footer, layout.width / 2, layout.footerBaseline);

  // The default push button: a black frame around a raised face.
  const base::Rect& button = layout.button;
  canvas.Frame(button, kText);
  canvas.Bevel({button.x + 1, button.y + 1, button.width - 2, button.height - 2}, buttonDown);
  const int shift = buttonDown ? 1 : 0;
  // The baseline centres the glyph cell's ascent in the button; pressed, the label moves one pixel
  // right and down with the sunken face.
  canvas.Text(view.button, button.x + button.width / 2 + shift,
              button.y + (button.height + kAscent) / 2 - 1 + shift);

  if (view.progress && view.progress->total > 0) {
    const base::Rect& bar = layout.bar;
    canvas.Bevel(bar, true);
    // The fill is computed in double so done * inside cannot overflow, and done is capped at total
    // so it never passes the 478 inner pixels at the default size: 1 of 3 fills 159.
    const uint64_t done = std::min(view.progress->done, view.progress->total);
    const int inside = bar.width - 2;
    const int filled = static_cast<int>(static_cast<double>(inside) * static_cast<double>(done) /
                                        static_cast<double>(view.progress->total));
    canvas.Fill({bar.x + 1, bar.y + 1, filled, bar.height - 2}, kBarFill);
  }
  return canvas.Take();
}

}  // namespace platform
