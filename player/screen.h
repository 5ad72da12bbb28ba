#pragma once
// The screen: the one 8-bit screen buffer, the window that shows it, the key queue and button
// counters the window fills, focus and auto-pause, and the software pointer drawn into the
// buffer. Every drawing command writes into Buffer() and then presents the rectangle it
// changed with Present().
//
// The screen sits on the program's back end (its display, its input and its clock). A run
// without a back end (unit tests, fuzzing) gets a private headless display, input queue and
// the process clock, so the same scripts draw the same pictures everywhere.
//
// There is at most one window. A window can exist without a buffer (re-creating the buffer
// failed): drawing commands then behave as when there is no window (HasWindow() is false).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/events.h"
#include "player/machine.h"
#include "player/pointer.h"
#include "vocabulary/rect.h"
#include "vocabulary/surface.h"

namespace platform {
class Backend;
}

namespace player {

// The window settings word kept for the next SCREENGRAPHICS.
namespace window_settings {
constexpr uint32_t kModeBits = 0x1F;       // 22: mode 1, 23: mode 2 or 3, 24: mode 4, 25: mode 5
constexpr uint32_t kNoDirectDraw = 0x20;   // never use the accelerated path
constexpr uint32_t kMode2 = 0x100;         // with 23: mode 2 instead of 3
constexpr uint32_t kNoCaption = 0x200;
constexpr uint32_t kKeepBuffer = 0x1000;   // reuse a large-enough buffer without clearing it
constexpr uint32_t kInitial = 0x2000;
constexpr uint32_t kNoDialogFrame = 0x4000;
constexpr uint32_t kThinBorder = 0x8000;
constexpr uint32_t kTopmost = 0x10000;
}  // namespace window_settings

enum class DisplayMode : uint8_t {
  Automatic = 0,
  FullScreen320x240 = 1,
  FullScreen320x200 = 2,
  FullScreenDirect = 3,  // the buffer stands for the video memory: what is written is shown
  StandardDibs = 4,
  DibSection = 5,
};

// The mode the settings word asks for.
DisplayMode RequestedMode(uint32_t settings);
// SCREENINFO's name of a mode.
std::string_view DisplayModeName(DisplayMode mode);

constexpr size_t kKeyQueueSize = 64;
constexpr uint8_t kCloseRequestCode = 241;  // the close box queues this (reads as ALT F4)
// PresentRect's answer when the whole buffer was presented: callers skip their other rectangles.
constexpr int kPresentedAll = 256;
constexpr int kMinBatchCapacity = 16;

inline constexpr std::string_view kNoWindowMessage =
    "  A window hasn't been created yet (use ScreenGraphics first).\r\n";

// The key queue code of a key event of the window, or nothing when the window ignores it.
std::optional<uint8_t> KeyCode(const platform::InputEvent& event);

class Screen : public FamilyState {
 public:
  Screen();
  ~Screen() override;

  // The machine's screen, bound on first use to the back end of the machine's display, or to
  // a private headless display when there is none.
  static Screen& Of(Machine& m);

  // ---- the window and its buffer ----------------------------------------------------------
  bool HasWindow() const;     // a window with a buffer exists
  bool WindowExists() const;  // a window exists (perhaps without a buffer)
  // Stops the script with the no-window message unless HasWindow().
  void NeedWindow(Machine& m);
  // The screen buffer. Row(y) is screen row y whatever the memory order; empty without a window.
  base::Surface& Buffer() { return buffer_; }
  int Width() const;   // buffer size; 0 without a window
  int Height() const;
  DisplayMode Mode() const { return mode_; }
  // SCREENINFO: the mode's name, with the blitter's once the accelerated path has run; empty
  // without a window.
  std::string Info() const;

  // Drawing origin: script coordinates are relative to it.
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }
  void SetOrigin(int x, int y) {
    originX_ = x;
    originY_ = y;
  }

  // CreateScreenWindow: a window and buffer of at least width x height with the settings word
  // and position; a larger buffer of an existing window is kept (cleared unless the settings
  // say otherwise). False when no buffer could be made.
  bool CreateWindow(int width, int height);
  // DestroyScreenWindow: the window and its buffer go; the picture it showed is kept for
  // LastPicture().
  void DestroyWindow();

  // PresentRect with no device context, destination (0, 0) and `rect` of the buffer as the
  // source: kPresentedAll when the whole buffer was presented, else 0.
  int Present(base::Rect rect);
  void PresentAll() { Present({0, 0, Width(), Height()}); }
  void BeginBatch();
  void FlushBatch();
  int BatchCapacity() const;

  // SetDisplayPalette: the 768-byte palette (red, green, blue) becomes the window's.
  void SetDisplayPalette(std::span<const uint8_t> palette768);
  // Colour depth of the desktop; the player presents everything after a palette change unless
  // it is exactly 256 colours.
  bool DesktopHas256Colours();

  // ---- settings kept for the next window ------------------------------------------------
  uint32_t Settings() const { return settings_; }
  void SetSettings(uint32_t settings) { settings_ = settings; }
  void SetPosition(int x, int y);  // also moves an existing window
  const std::string& Title() const { return title_; }
  void SetTitle(std::string_view title);
  bool AutoPause() const { return autoPause_; }
  void SetAutoPause(bool on) { autoPause_ = on; }

  // Numbers standing for the window and its palette while a window exists (0 without).
  uint32_t WindowHandle() const;
  uint32_t PaletteHandle() const;

  // SetDisplayResolution: codes 0 to 4 are accepted (the desktop's mode is left alone).
  bool SetDisplayResolution(int code);

  // ---- input ------------------------------------------------------------------------------
  // PumpMessages: takes every waiting event of the window (keys into the key queue, button
  // releases into the counters). A Quit event ends the window.
  void PumpMessages();
  // Auto-pause: after a command, wait while it is on and the window lacks the focus.
  void WaitWhileInactive();
  bool HasFocus() const;  // a window exists and has the keyboard focus

  void QueueKey(uint8_t code);  // dropped when the queue is full
  bool TakeKey(uint8_t& code);
  size_t KeyCount() const { return keyCount_; }
  void ClearKeys() { keyCount_ = 0; }
  // One counted release of the button, when there is one.
  bool TakeLeftRelease();
  bool TakeRightRelease();
  int LeftReleases() const { return leftReleases_; }
  int RightReleases() const { return rightReleases_; }

  platform::EventSource& Events() { return *events_; }
  platform::Display& Display();
  uint32_t Now() const;
  void Sleep(uint32_t ms) const;

  // ---- the software pointer -----------------------------------------------------------------
  bool MousePresent() const { return mousePresent_; }
  // HidePointer: the background under the drawn pointer comes back.
  void HidePointer();
  // HidePointer when a mouse is present, a window exists and the drawn pointer overlaps `rect`.
  void HidePointerOver(base::Rect rect);
  // DrawPointer at the pointer position (recoloured first after a palette change).
  void DrawPointer();
  SoftwarePointer& Pointer() { return pointer_; }
  // The pointer position in buffer pixels, (-1, -1) while outside; kept so the image fits.
  int PointerX() const { return pointer_.X(); }
  int PointerY() const { return pointer_.Y(); }
  void SetPointerPosition(int x, int y);

  // What the window shows now, or what it showed when it was last closed; false when no window
  // was ever made.
  bool Picture(platform::RgbImage& image);

 private:
  void Bind(Machine& m);
  bool OpenBuffer(DisplayMode mode, int width, int height);
  void CloseBuffer();
  int PresentNow(base::Rect rect);
  void HandleEvent(const platform::InputEvent& event);
  void KeepPicture();

  Machine* machine_ = nullptr;
  platform::Backend* backend_ = nullptr;
  std::unique_ptr<platform::EventSource> ownEvents_;
  std::unique_ptr<platform::Display> ownDisplay_;
  platform::EventSource* events_ = nullptr;
  platform::Display* display_ = nullptr;

  // The window and its buffer.
  bool windowExists_ = false;
  bool hasBuffer_ = false;
  DisplayMode mode_ = DisplayMode::Automatic;
  std::vector<uint8_t> memory_;  // pitch x height bytes, bottom row first when bottom-up
  base::Surface buffer_;
  bool bottomUp_ = false;
  bool redrawAllPending_ = false;
  uint32_t windowSerial_ = 0;
  int originX_ = 0;
  int originY_ = 0;

  // Batching: 0 present at once, 2 collecting, 1 replaying.
  int batchState_ = 0;
  std::vector<base::Rect> batch_;

  // Settings kept between windows.
  uint32_t settings_ = window_settings::kInitial;
  int positionX_ = -1;
  int positionY_ = -1;
  std::string title_ = "QuarnScript";
  bool autoPause_ = false;

  // Input.
  std::array<uint8_t, kKeyQueueSize> keys_{};
  size_t keyCount_ = 0;
  int leftReleases_ = 0;
  int rightReleases_ = 0;
  bool mousePresent_ = true;

  SoftwarePointer pointer_;
  std::optional<platform::RgbImage> lastPicture_;
};

}  // namespace player
