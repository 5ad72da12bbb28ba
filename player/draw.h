#pragma once
// The pixel primitives every figure of the player is drawn with, on the one surface type: the
// line rule, the four rectangle copies (plain, transparent, masked, merged) and colour
// replacement; and the two ways pixels pass between a block and the screen buffer.
//
// Nothing here reads or writes outside a surface or the screen buffer: callers apply the
// commands' own cutting rules, and whatever still reaches past an edge is clipped.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "vocabulary/rect.h"
#include "vocabulary/surface.h"

namespace player {

class Machine;

// a + b, held inside the int range: coordinates that far out lie outside every surface and
// every screen, so a figure reaching them is clipped the same as by the true sum.
inline int AddClamped(int a, int b) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

// The line from (x1, y1) to (x2, y2), both ends included, drawn downwards from the upper end:
// Bresenham along the longer axis (along y when both are equal), the minor coordinate moving
// when the running error reaches 0. Points outside the surface are not written; the others
// are exactly those of the whole line.
void DrawLine(base::Surface& target, int x1, int y1, int x2, int y2, uint8_t colour);

// Rectangle `from` of `source` to (x, y) of `target`, clipped to both surfaces. The masked and
// merged copies read their mask or second source at the same position as the source pixel and
// copy only where it has pixels too. A source overlapping the target in memory is copied as
// if through a temporary.
void CopyRect(base::Surface& target, int x, int y, const base::Surface& source, base::Rect from);
// A source pixel equal to `key` leaves the target pixel unchanged.
void CopyRectTransparent(base::Surface& target, int x, int y, const base::Surface& source,
                         base::Rect from, uint8_t key);
// The source pixel is copied where the mask pixel differs from `key`.
void CopyRectMasked(base::Surface& target, int x, int y, const base::Surface& source,
                    base::Rect from, const base::Surface& mask, uint8_t key);
// Target = the source pixel, or the second source's pixel where the source pixel is `key`.
void CopyRectMerged(base::Surface& target, int x, int y, const base::Surface& source,
                    base::Rect from, const base::Surface& second, uint8_t key);

// Every pixel equal to `from` becomes `to`.
void ReplaceColor(base::Surface& target, uint8_t from, uint8_t to);

// ---- the screen buffer ---------------------------------------------------------------------
// Positions are screen-buffer positions: callers add the drawing origin first.

// Fills `target` with the screen rectangle of its size at (x, y); pixels outside the screen
// (or all of them without a window) read as 0. A software pointer over the rectangle is
// hidden first, so it is never copied.
void GetScreenRect(Machine& m, base::Surface& target, int x, int y);

// Puts `pixels` on the screen at (x, y) and presents the rectangle written, after hiding a
// software pointer over it. Nothing when x or y is negative or at or past the screen's right
// or bottom edge (or without a window); the block is cut at the right and bottom edges.
// Returns the rectangle written (empty when nothing was).
base::Rect PutBitmapOnScreen(Machine& m, const base::Surface& pixels, int x, int y);
// The same through CopyRectTransparent.
base::Rect PutBitmapOnScreenTransparent(Machine& m, const base::Surface& pixels, int x, int y,
                                        uint8_t key);
// The same through CopyRectMasked / CopyRectMerged, the mask or second source read at the
// same position as the bitmap pixel (callers check it has the bitmap's size).
base::Rect PutBitmapOnScreenMasked(Machine& m, const base::Surface& pixels,
                                   const base::Surface& mask, int x, int y, uint8_t key);
base::Rect PutBitmapOnScreenMerged(Machine& m, const base::Surface& pixels,
                                   const base::Surface& second, int x, int y, uint8_t key);

}  // namespace player
