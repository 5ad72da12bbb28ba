#pragma once
// The display: one window that shows the player's 8-bit palettised screen buffer.
//
// The caller owns the pixels; the display owns the window and the colours. Drawing code writes
// into its buffer, then calls Present() for the rectangle it changed; the display converts that
// rectangle through the current palette into what the user sees. A palette change therefore
// shows only where something is presented afterwards: callers that want the whole picture
// recoloured present the whole buffer (the player does this after every palette change).
//
// Two back ends sit behind this interface: a window on the desktop (a streaming texture fed
// from the buffer through the palette; full-screen requests fill the desktop at the largest
// integer scale with a 4:3 picture) and a headless one that keeps the presented picture in
// memory, for runs without a display server and for tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/palette.h"
#include "vocabulary/rect.h"
#include "vocabulary/surface.h"

namespace platform {

using base::Rect;
using base::Rgb;
using base::Surface;

constexpr int kPaletteSize = base::kPaletteEntries;
constexpr int kCentred = -1;  // window position: centre on the desktop

struct WindowStyle {
  bool fullScreen = false;   // the window takes the whole desktop; the buffer is scaled up
  bool caption = true;       // a title bar showing the title
  bool dialogFrame = true;   // a thick frame around the client area
  bool thinBorder = false;   // a one-pixel border instead
  bool topmost = false;      // stays above other windows
};

struct DisplayConfig {
  int width = 0;   // client area = screen buffer size, in pixels
  int height = 0;
  std::string title;
  int x = kCentred;  // desktop position of the client area's top-left corner
  int y = kCentred;
  WindowStyle style;
  // The window may show the buffer through the accelerated path (the 16-bit blitter): the
  // player's mode 5 unless its settings forbid it.
  bool accelerated = false;
};

// 24-bit picture, rows top-down, three bytes (red, green, blue) per pixel, no row padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  Rgb At(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }
};

class Display {
 public:
  virtual ~Display() = default;

  // Creates the window (closing any previous one). Sizes of 1 to 16384 pixels per side work;
  // anything else fails and leaves the display closed.
  virtual bool Open(const DisplayConfig& config) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Changes the buffer (and client area) size of an open window; the picture becomes black.
  virtual bool Resize(int width, int height) = 0;
  // Moves an open window; the position is remembered for a later Open() as well.
  virtual void Move(int x, int y) = 0;
  virtual void SetTitle(std::string_view title) = 0;
  // Size, title, position and style as last opened, resized, moved and titled.
  virtual DisplayConfig Config() const = 0;

  // Stores `colours` as palette entries first, first + 1, ...; entries past 255 are ignored.
  virtual void SetPalette(int first, std::span<const Rgb> colours) = 0;
  virtual base::Palette Palette() const = 0;

  // Shows `rect` of `frame` (the caller's screen buffer) at the same place in the window,
  // through the current palette. The rectangle is clipped to the frame and to the window; an
  // empty frame (such as a view refused for memory too short for its rows) is refused (false).
  virtual bool Present(const Surface& frame, Rect rect) = 0;

  // The window has the keyboard focus (true for a headless window unless input said otherwise).
  virtual bool HasFocus() const = 0;
  // Colour depth of the desktop in bits per pixel (24 when the desktop is not palettised).
  virtual int DesktopBitsPerPixel() const = 0;

  // What the window shows now: everything presented so far, black where nothing was. Back ends
  // that cannot read their window back return false.
  virtual bool Screenshot(RgbImage& image) const = 0;

  virtual bool IsHeadless() const = 0;

  // The name of the blitter of the accelerated path once it has converted a presentation of
  // this window (empty until then, and for back ends without one).
  virtual std::string AcceleratedBlitterName() const { return {}; }
};

enum class DisplayBackend { Headless, Window };

// How a window on the desktop shows the buffer (the headless display has no use for them).
struct WindowOptions {
  int scale = 0;        // each buffer pixel as scale x scale window pixels; 0: the largest
                        // scale whose window fits the desktop, for small pictures
  bool smooth = false;  // enlarge with the smoothing filter instead of repeating pixels
};

// The back end to use: Headless when asked, or when no display server is reachable (neither
// DISPLAY nor WAYLAND_DISPLAY is set), which is said once on standard error.
DisplayBackend ChooseDisplayBackend(bool headlessRequested);

class EventSource;

// A headless window. With `focus` its keyboard focus is the one the focus events delivered by
// that source left (a newly opened window takes the focus); without, it always has the focus
// while open. The source must outlive the display.
std::unique_ptr<Display> CreateHeadlessDisplay(EventSource* focus = nullptr);

// Writes `image` as an 8-bit RGB PNG file (the host path as given). False on any failure; the
// file appears only when complete, and an earlier file of the name stays on failure.
bool WritePng(const RgbImage& image, const std::string& path);

}  // namespace platform
