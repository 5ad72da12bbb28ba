#pragma once
// The software pointer: the window's own cursor is invisible, so the pointer the user sees is
// an image the player draws into the screen buffer, with the background under it saved so it
// can be taken away again. By default the image is the built-in arrow, coloured from the
// darkest and brightest palette entries; mouse areas may give a bitmap of their own.

#include <cstdint>
#include <optional>
#include <span>

#include "vocabulary/rect.h"
#include "vocabulary/surface.h"

namespace player {

constexpr int kArrowWidth = 10;
constexpr int kArrowHeight = 19;

// The arrow's template bytes: 0 transparent, 0x88 outline, 0xFF fill; tip at the top left.
std::span<const uint8_t, kArrowWidth * kArrowHeight> ArrowTemplate();

// The index the arrow's transparent pixels get: the smallest of 0, 1, 2 that is neither the
// outline's nor the fill's.
int ArrowTransparentIndex(int darkest, int brightest);

class SoftwarePointer {
 public:
  SoftwarePointer();

  // Position in buffer pixels, (-1, -1) while outside the window.
  int X() const { return x_; }
  int Y() const { return y_; }
  void SetPosition(int x, int y) {
    x_ = x;
    y_ = y;
  }
  // Keeps the position inside a screen of width x height so the image fits.
  void KeepInside(int width, int height);

  bool Drawn() const { return drawn_; }
  base::Rect DrawnRect() const;

  // The built-in arrow (recoloured at its next drawing), or an image of a mouse area drawn
  // with transparent index 0. The image is copied.
  void UseArrow();
  void UseImage(const base::Surface& image);
  bool UsesArrow() const { return arrow_; }
  const base::Surface& Image() const { return image_; }
  // The arrow is recoloured at its next drawing whatever the palette change count.
  void ForgetColours() { colouredAt_.reset(); }

  // The arrow's colours for `palette768` when the change count moved since it was coloured.
  void Colour(std::span<const uint8_t> palette768, uint32_t changeCount);

  // HidePointer's work: the saved background goes back into `buffer`; the rectangle to present
  // (empty when nothing was drawn).
  base::Rect Hide(base::Surface& buffer);
  // Draws the image at the position, saving what lies under it; the rectangle to present
  // (empty when the position is outside or the image already lies there). Hide first.
  base::Rect Draw(base::Surface& buffer);
  // The window went away: nothing is drawn any more.
  void Forget() { drawn_ = false; }

 private:
  int x_ = -1;
  int y_ = -1;
  bool arrow_ = true;
  base::Surface image_;
  int transparent_ = 0;
  std::optional<uint32_t> colouredAt_;
  bool drawn_ = false;
  int drawnX_ = 0;
  int drawnY_ = 0;
  base::Surface saved_;
};

}  // namespace player
