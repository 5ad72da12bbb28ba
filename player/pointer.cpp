/*
 * Builds the arrow's template bytes at compile time from text rows, and draws one pointer image
 * into a screen buffer. Draw saves what lies under the image in saved_ and records where (drawnX_,
 * drawnY_), and Hide writes saved_ back there, so each Draw must follow a Hide. The arrow's
 * colouring is cached against the palette change count in colouredAt_.
 */
#include "player/pointer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "player/palette_index.h"

namespace player {

namespace {

// '#' marks the outline, 'o' the fill and '.' a transparent pixel; each row must have exactly
// kArrowWidth characters.
constexpr std::array<std::string_view, kArrowHeight> kArrowRows = {
    "#.........", "##........", "#o#.......", "#oo#......", "#ooo#.....",
    "#oooo#....", "#ooooo#...", "#oooooo#..", "#ooooooo#.", "#oooooooo#",
    "#ooooo####", "#oo#oo#...", "#o#.#oo#..", "##..#oo#..", ".....#oo#.",
    ".....#oo#.", "......#oo#", "......#oo#", ".......##.",
};

// These are markers only: Colour() swaps them for the palette's darkest and brightest indices, and
// they must differ from 0, the transparent marker.
constexpr uint8_t kOutline = 0x88;
constexpr uint8_t kFill = 0xFF;

constexpr std::array<uint8_t, kArrowWidth * kArrowHeight> MakeArrow() {
  std::array<uint8_t, kArrowWidth * kArrowHeight> bytes{};
  for (int y = 0; y < kArrowHeight; ++y) {
    for (int x = 0; x < kArrowWidth; ++x) {
      const char c = kArrowRows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      bytes[static_cast<size_t>(y * kArrowWidth + x)] = c == '#' ? kOutline : c == 'o' ? kFill : 0;
    }
  }
  return bytes;
}

constexpr auto kArrow = MakeArrow();

}  // namespace

std::span<const uint8_t, kArrowWidth * kArrowHeight> ArrowTemplate() { return kArrow; }

int ArrowTransparentIndex(int darkest, int brightest) {
  // Two taken indices always leave one of 0, 1 and 2 free. Darkest 0 with brightest 1 gives 2;
  // darkest 1 with brightest 5 gives 0.
  for (int index = 0; index < 2; ++index) {
    if (index != darkest && index != brightest) return index;
  }
  return 2;
}

SoftwarePointer::SoftwarePointer() { UseArrow(); }

void SoftwarePointer::KeepInside(int width, int height) {
  if (x_ == -1 && y_ == -1) return;
  // The upper bound stops at 0 when the image is larger than the screen. A 320-wide screen with
  // the 10-wide arrow allows x from 0 to 310.
  x_ = std::clamp(x_, 0, std::max(0, width - image_.Width()));
  y_ = std::clamp(y_, 0, std::max(0, height - image_.Height()));
}

base::Rect SoftwarePointer::DrawnRect() const {
  if (!drawn_) return {};
  return {drawnX_, drawnY_, saved_.Width(), saved_.Height()};
}

void SoftwarePointer::UseArrow() {
  // Staying on the arrow keeps its colouring; a new arrow image is made only when coming from a
  // mouse-area image or when none exists yet.
  if (!arrow_ || image_.Empty()) {
    image_ = base::Surface(kArrowWidth, kArrowHeight);
    colouredAt_.reset();
  }
  arrow_ = true;
}

void SoftwarePointer::UseImage(const base::Surface& image) {
  image_ = base::Surface(image.Width(), image.Height());
  image_.Copy(image, image.Bounds(), 0, 0);
  arrow_ = false;
  transparent_ = 0;
  colouredAt_.reset();
}

void SoftwarePointer::Colour(std::span<const uint8_t> palette768, uint32_t changeCount) {
  // Mouse-area images are never recoloured, nor is the arrow when the change count matches its
  // last colouring.
  if (!arrow_ || (colouredAt_ && *colouredAt_ == changeCount) || palette768.size() < 768) return;
  const int darkest = DarkestIndex(palette768.data());
  const int brightest = BrightestIndex(palette768.data());
  transparent_ = ArrowTransparentIndex(darkest, brightest);
  for (int y = 0; y < kArrowHeight; ++y) {
    uint8_t* row = image_.Row(y);
    for (int x = 0; x < kArrowWidth; ++x) {
      const uint8_t byte = kArrow[static_cast<size_t>(y * kArrowWidth + x)];
      row[x] = static_cast<uint8_t>(byte == kOutline ? darkest : byte == kFill ? brightest : transparent_);
    }
  }
  colouredAt_ = changeCount;
}

base::Rect SoftwarePointer::Hide(base::Surface& buffer) {
  if (!drawn_) return {};
  drawn_ = false;
  // The restore and the returned rectangle are both clipped to the buffer.
  buffer.Copy(saved_, saved_.Bounds(), drawnX_, drawnY_);
  return base::Intersect({drawnX_, drawnY_, saved_.Width(), saved_.Height()}, buffer.Bounds());
}

base::Rect SoftwarePointer::Draw(base::Surface& buffer) {
  if (x_ == -1 && y_ == -1) return {};
  if (drawn_ && drawnX_ == x_ && drawnY_ == y_) return {};
  const base::Rect area = base::Intersect({x_, y_, image_.Width(), image_.Height()}, buffer.Bounds());
  if (area.Empty()) return {};
  // What lies under the pointer is kept at the image's size; parts outside the buffer stay 0
  // and are never written back (the copy clips).
  saved_ = base::Surface(image_.Width(), image_.Height());
  saved_.Copy(buffer, {x_, y_, image_.Width(), image_.Height()}, 0, 0);
  for (int y = area.y; y < area.y + area.height; ++y) {
    const uint8_t* source = image_.Row(y - y_);
    uint8_t* target = buffer.Row(y);
    for (int x = area.x; x < area.x + area.width; ++x) {
      const uint8_t pixel = source[x - x_];
      // Pixels equal to transparent_ leave the buffer untouched; for mouse-area images that is
      // index 0.
      if (pixel != transparent_) target[x] = pixel;
    }
  }
  drawn_ = true;
  drawnX_ = x_;
  drawnY_ = y_;
  return area;
}

}  // namespace player
