/*
 * Keeps the player's window: an 8-bit buffer over its own memory with rows padded to a multiple of
 * 8 bytes, the display it is shown on, a batch of rectangles presented together, the key queue and
 * button-release counts filled by pumping events, and the software pointer drawn into the buffer.
 * Of() binds the screen to its machine on first use. CreateWindow opens display and buffer through
 * OpenBuffer; DestroyWindow, also reached from a Quit event, keeps a last screenshot and closes
 * both. Drawing code sends changed rectangles through Present, which queues them while a batch is
 * open, and PresentNow, which sends them as the mode needs.
 */
#include "player/screen.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/clock.h"
#include "player/palette.h"
#include "vocabulary/size_limits.h"

namespace player {

namespace {

constexpr int kFullScreenWidth = 320;
constexpr int kFullScreenHeight = 240;
constexpr int kFullScreenShortHeight = 200;
// Mode 1 shows 204 rows where 200 were asked for.
constexpr int kMode1MinHeight = 204;

bool IsFullScreen(DisplayMode mode) {
  return mode == DisplayMode::FullScreen320x240 || mode == DisplayMode::FullScreen320x200 ||
         mode == DisplayMode::FullScreenDirect;
}

}  // namespace

// Only the mode-bit values 22 to 25 choose a mode. Value 23 picks the 320x200 driver when kMode2
// is also set and the direct mode otherwise; every other value falls back to Automatic.
DisplayMode RequestedMode(uint32_t settings) {
  switch (settings & window_settings::kModeBits) {
    case 22: return DisplayMode::FullScreen320x240;
    case 23:
      return (settings & window_settings::kMode2) != 0 ? DisplayMode::FullScreen320x200
                                                       : DisplayMode::FullScreenDirect;
    case 24: return DisplayMode::StandardDibs;
    case 25: return DisplayMode::DibSection;
    default: return DisplayMode::Automatic;
  }
}

std::string_view DisplayModeName(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Automatic: return "Automatic";
    case DisplayMode::FullScreen320x240: return "Full screen 320x240";
    case DisplayMode::FullScreen320x200: return "Full screen 320x200";
    case DisplayMode::FullScreenDirect: return "Full screen 320x200 direct";
    case DisplayMode::StandardDibs: return "Standard Windows DIBs";
    case DisplayMode::DibSection: return "DIBSection";
  }
  return "";
}

// Turns an input event into the player's one-byte key code, or nothing for events that give none.
// Function keys get a different offset per modifier (96 plain, 106 Shift, 116 Control), so one
// key's three codes lie 10 apart.
std::optional<uint8_t> KeyCode(const platform::InputEvent& event) {
  using platform::EventType;
  namespace vk = platform::vk;
  switch (event.type) {
    case EventType::KeyDown: {
      const uint16_t key = event.virtualKey;
      const bool functionKey = key >= vk::kF1 && key <= vk::kF10;
      if (event.system) {
        // Alt with F1-F9; F10 arrives as a system key with or without Alt.
        if (key >= vk::kF1 && key < vk::kF10) return static_cast<uint8_t>(key + 126);
        if (key == vk::kF10) return static_cast<uint8_t>((event.modifiers & platform::kModAlt) != 0 ? 247 : 217);
        return std::nullopt;
      }
      if (functionKey) {
        if ((event.modifiers & platform::kModShift) != 0) return static_cast<uint8_t>(key + 106);
        if ((event.modifiers & platform::kModControl) != 0) return static_cast<uint8_t>(key + 116);
        return static_cast<uint8_t>(key + 96);
      }
      // Every virtual key value from kPrior through kDown is taken.
      if ((key >= vk::kPrior && key <= vk::kDown) || key == vk::kInsert || key == vk::kDelete) {
        return static_cast<uint8_t>(key + 128);
      }
      return std::nullopt;
    }
    case EventType::Char:
      if (event.character == 0) return std::nullopt;
      if (event.character == vk::kTab && (event.modifiers & platform::kModShift) != 0) return 137;
      return event.character;
    case EventType::Close: return kCloseRequestCode;
    default: return std::nullopt;
  }
}

Screen::Screen() = default;

Screen::~Screen() {
  // The back end's window outlives the machine; it closes with the screen that opened it.
  if (windowExists_ && display_ != nullptr) display_->Close();
}

// The machine's state is default-constructed, so the first call through Of() binds it; once
// machine_ is set, binding never repeats.
Screen& Screen::Of(Machine& m) {
  Screen& screen = m.State<Screen>();
  if (screen.machine_ == nullptr) screen.Bind(m);
  return screen;
}

// With a back end, display_ stays null until Display() first asks for it. Without one, a headless
// display and an event source owned by the screen are made at once. Whether a mouse exists is read
// only here.
void Screen::Bind(Machine& m) {
  machine_ = &m;
  backend_ = m.Display().Backend();
  if (backend_ != nullptr) {
    events_ = &backend_->Events();
  } else {
    ownEvents_ = std::make_unique<platform::EventSource>();
    ownDisplay_ = platform::CreateHeadlessDisplay(ownEvents_.get());
    events_ = ownEvents_.get();
    display_ = ownDisplay_.get();
  }
  mousePresent_ = events_->MousePresent();
}

// ---- the window and its buffer ------------------------------------------------------------

bool Screen::HasWindow() const { return windowExists_ && hasBuffer_; }
bool Screen::WindowExists() const { return windowExists_; }

void Screen::NeedWindow(Machine& m) {
  if (!HasWindow()) m.ReportScriptError(kNoWindowMessage);
}

int Screen::Width() const { return HasWindow() ? buffer_.Width() : 0; }
int Screen::Height() const { return HasWindow() ? buffer_.Height() : 0; }

// The capacity grows with the window: 640x480 gives (10 * 120) / 2 = 600 rectangles. Without a
// window, Width() and Height() are 0 and the minimum applies.
int Screen::BatchCapacity() const {
  return std::max(kMinBatchCapacity, (Width() / 64) * (Height() / 4) / 2);
}

bool Screen::OpenBuffer(DisplayMode requested, int width, int height) {
  DisplayMode mode = requested == DisplayMode::Automatic ? DisplayMode::DibSection : requested;
  switch (mode) {
    case DisplayMode::FullScreen320x240:
      if (width > kFullScreenWidth || height > kFullScreenHeight) return false;
      height = std::max(height, kMode1MinHeight);
      break;
    case DisplayMode::FullScreen320x200:
      if (width > kFullScreenWidth || height > kFullScreenShortHeight) return false;
      break;
    case DisplayMode::FullScreenDirect:
      if (width > kFullScreenWidth || height > kFullScreenShortHeight) return false;
      // The direct mode always gets a 320x200 buffer, whatever smaller size was asked for.
      width = kFullScreenWidth;
      height = kFullScreenShortHeight;
      break;
    default: break;
  }
  // Rows are 8-byte aligned; sizes no picture may have are refused before any memory is asked.
  if (width <= 0 || height <= 0 || width > INT32_MAX - 7) return false;
  // Rounding up to a multiple of 8: width 321 gives pitch 328, while width 320 stays 320. The
  // check above keeps width + 7 from overflowing.
  const int pitch = (width + 7) & ~7;
  if (!base::PictureSizeAllowed(static_cast<uint64_t>(pitch), static_cast<uint64_t>(height))) return false;

  platform::DisplayConfig config;
  config.width = width;
  config.height = height;
  config.title = title_;
  config.x = positionX_ == -1 ? platform::kCentred : positionX_;
  config.y = positionY_ == -1 ? platform::kCentred : positionY_;
  config.style.fullScreen = IsFullScreen(mode);
  config.style.caption = (settings_ & window_settings::kNoCaption) == 0;
  config.style.dialogFrame = (settings_ & window_settings::kNoDialogFrame) == 0;
  config.style.thinBorder = (settings_ & window_settings::kThinBorder) != 0;
  config.style.topmost = (settings_ & window_settings::kTopmost) != 0;
  config.accelerated = mode == DisplayMode::DibSection && (settings_ & window_settings::kNoDirectDraw) == 0;
  if (!Display().Open(config)) return false;

  // The full-screen driver's modes keep their rows bottom-up; writers see screen rows anyway.
  bottomUp_ = mode == DisplayMode::FullScreen320x240 || mode == DisplayMode::FullScreen320x200;
  // The buffer starts zeroed, so a new window shows colour 0 everywhere. buffer_ is only a view
  // over memory_, which must not be reallocated while the view is in use.
  memory_.assign(static_cast<size_t>(pitch) * static_cast<size_t>(height), 0);
  buffer_ = base::Surface::Over(std::span<uint8_t>(memory_), width, height, static_cast<size_t>(pitch), bottomUp_);
  mode_ = mode;
  hasBuffer_ = true;
  redrawAllPending_ = false;
  batchState_ = 0;
  batch_.clear();
  // A new window starts with the player's palette.
  SetDisplayPalette(ScreenPalette::Of(*machine_).Current());
  return true;
}

// The pointer is forgotten rather than hidden because its saved background belongs to the buffer
// being dropped; the window itself stays open.
void Screen::CloseBuffer() {
  pointer_.Forget();
  hasBuffer_ = false;
  buffer_ = base::Surface();
  memory_ = {};
  batchState_ = 0;
  batch_.clear();
  redrawAllPending_ = false;
}

// A window whose buffer already covers the size is kept. An existing smaller window gets a new
// buffer in place and keeps its serial. Otherwise a new window opens and the serial moves on.
bool Screen::CreateWindow(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (windowExists_ && hasBuffer_ && buffer_.Width() >= width && buffer_.Height() >= height) {
    // The larger buffer stays; the caller centres the requested area in it.
    if ((settings_ & window_settings::kKeepBuffer) == 0) {
      pointer_.Forget();
      buffer_.Fill(buffer_.Bounds(), 0);
      PresentAll();
    }
    return true;
  }
  if (windowExists_) {
    CloseBuffer();
    // The window stays when its new buffer cannot be made; it has no buffer then.
    return OpenBuffer(RequestedMode(settings_), width, height);
  }
  // A first window that fails to get its buffer is closed again, so windowExists_ stays false.
  if (!OpenBuffer(RequestedMode(settings_), width, height)) {
    Display().Close();
    return false;
  }
  windowExists_ = true;
  ++windowSerial_;
  return true;
}

void Screen::KeepPicture() {
  platform::RgbImage image;
  if (display_->IsOpen() && display_->Screenshot(image)) lastPicture_ = std::move(image);
}

void Screen::DestroyWindow() {
  if (!windowExists_) return;
  // The direct mode's buffer is presented first so that the kept screenshot shows the latest
  // drawing; the picture is taken before the buffer and display close.
  if (mode_ == DisplayMode::FullScreenDirect && hasBuffer_) PresentNow(buffer_.Bounds());
  KeepPicture();
  CloseBuffer();
  display_->Close();
  windowExists_ = false;
}

bool Screen::Picture(platform::RgbImage& image) {
  if (windowExists_ && display_->IsOpen()) {
    if (mode_ == DisplayMode::FullScreenDirect && hasBuffer_) PresentNow(buffer_.Bounds());
    if (display_->Screenshot(image)) return true;
  }
  if (!lastPicture_) return false;
  image = *lastPicture_;
  return true;
}

// ---- presenting ---------------------------------------------------------------------------

int Screen::Present(base::Rect rect) {
  if (!HasWindow()) return 0;
  // While a batch is open, rectangles are queued up to the capacity and nothing is sent; the 0
  // returned then never means the whole frame went out.
  if (batchState_ == 2 && batch_.size() < static_cast<size_t>(BatchCapacity())) {
    batch_.push_back(rect);
    return 0;
  }
  // Beyond the batch's capacity a rectangle is presented at once.
  return PresentNow(rect);
}

int Screen::PresentNow(base::Rect rect) {
  const base::Rect whole = buffer_.Bounds();
  // Full-screen modes ignore the rectangle and send the whole buffer; only the two driver modes
  // report kPresentedAll to the caller.
  switch (mode_) {
    case DisplayMode::FullScreen320x240:
    case DisplayMode::FullScreen320x200:
      // The full-screen driver is sent the whole frame every time.
      display_->Present(buffer_, whole);
      redrawAllPending_ = false;
      return kPresentedAll;
    case DisplayMode::FullScreenDirect:
      // The buffer stands for the video memory: it is always shown whole, so nothing waits.
      display_->Present(buffer_, whole);
      redrawAllPending_ = false;
      return 0;
    default: break;
  }
  // A palette change on a desktop of more than 256 colours sets this flag. The whole buffer then
  // goes out once, and a batch being flushed is not walked.
  if (redrawAllPending_) {
    redrawAllPending_ = false;
    batchState_ = 0;
    display_->Present(buffer_, whole);
    return kPresentedAll;
  }
  // State 1 is set only by FlushBatch: every queued rectangle is sent, and the rect argument,
  // already among them, adds nothing.
  if (batchState_ == 1) {
    for (const base::Rect& queued : batch_) {
      if (!queued.Empty()) display_->Present(buffer_, queued);
    }
  } else if (!rect.Empty()) {
    display_->Present(buffer_, rect);
  }
  return 0;
}

void Screen::BeginBatch() {
  batch_.clear();
  batch_.reserve(static_cast<size_t>(BatchCapacity()));
  batchState_ = 2;
}

void Screen::FlushBatch() {
  if (batchState_ == 2 && HasWindow() && !batch_.empty()) {
    batchState_ = 1;
    PresentNow(batch_.front());
  }
  batchState_ = 0;
  batch_.clear();
}

void Screen::SetDisplayPalette(std::span<const uint8_t> palette768) {
  if (!windowExists_ || palette768.size() < kPaletteBytes) return;
  std::array<base::Rgb, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {palette768[3 * i], palette768[3 * i + 1], palette768[3 * i + 2]};
  }
  display_->SetPalette(0, colours);
  if (!hasBuffer_) return;
  if (IsFullScreen(mode_)) {
    // The full-screen driver recolours the picture at once.
    display_->Present(buffer_, buffer_.Bounds());
  } else if (!DesktopHas256Colours()) {
    // A desktop of more colours keeps the old colours until the next presentation redraws all.
    redrawAllPending_ = true;
  }
}

std::string Screen::Info() const {
  if (!HasWindow()) return {};
  std::string info(DisplayModeName(mode_));
  if (mode_ == DisplayMode::DibSection) {
    const std::string blitter = display_->AcceleratedBlitterName();
    if (!blitter.empty()) info += " with accelerated blitting (" + blitter + ")";
  }
  return info;
}

bool Screen::DesktopHas256Colours() { return Display().DesktopBitsPerPixel() == 8; }

// The back end's display is asked for only when a window is wanted: a run that never draws
// never touches the window system.
platform::Display& Screen::Display() {
  // Without a back end, Bind() has already set display_, so backend_ is never dereferenced while
  // null here.
  if (display_ == nullptr) display_ = &backend_->Screen();
  return *display_;
}

// ---- settings -----------------------------------------------------------------------------

void Screen::SetPosition(int x, int y) {
  positionX_ = x;
  positionY_ = y;
  if (windowExists_) display_->Move(x, y);
}

void Screen::SetTitle(std::string_view title) {
  title_ = title;
  // With a window, the title changes in place and the caption setting is left alone. Without one,
  // an empty title makes the next window captionless, and any other title gives it a caption.
  if (windowExists_) {
    display_->SetTitle(title);
  } else if (title.empty()) {
    settings_ |= window_settings::kNoCaption;
  } else {
    settings_ &= ~window_settings::kNoCaption;
  }
}

// Stable numbers while a window exists: a new one for each window made.
uint32_t Screen::WindowHandle() const { return windowExists_ ? 0x10000 + 16 * windowSerial_ : 0; }
// Window serial n gives 0x10000 + 16n, so serial 2 gives window handle 0x10020 and palette handle
// 0x10024; both are 0 without a window.
uint32_t Screen::PaletteHandle() const { return windowExists_ ? WindowHandle() + 4 : 0; }

bool Screen::SetDisplayResolution(int code) { return code >= 0 && code <= 4; }

// ---- input --------------------------------------------------------------------------------

void Screen::PumpMessages() {
  // The loop rechecks windowExists_ because a Quit event destroys the window partway through; once
  // the queue is drained, the direct mode shows its whole buffer.
  if (!windowExists_) return;
  platform::InputEvent event;
  while (windowExists_ && events_->Poll(event)) HandleEvent(event);
  if (windowExists_ && mode_ == DisplayMode::FullScreenDirect && hasBuffer_) PresentNow(buffer_.Bounds());
}

void Screen::HandleEvent(const platform::InputEvent& event) {
  using platform::EventType;
  switch (event.type) {
    // Button releases only raise counters that TakeLeftRelease and TakeRightRelease use up one at
    // a time; they never enter the key queue.
    case EventType::ButtonUp:
      if (event.button == platform::MouseButton::Left) ++leftReleases_;
      if (event.button == platform::MouseButton::Right) ++rightReleases_;
      return;
    case EventType::Quit:
      // The window is gone: from now on the player behaves as if none had been made.
      DestroyWindow();
      return;
    default:
      if (std::optional<uint8_t> code = KeyCode(event)) QueueKey(*code);
      return;
  }
}

void Screen::WaitWhileInactive() {
  // Runs only with autoPause_ set. Sound is serviced and events pumped every 10 ms until focus
  // returns, the window goes, or a headless run's input is used up.
  while (autoPause_ && windowExists_ && !HasFocus()) {
    machine_->Display().Service();
    PumpMessages();
    if (!windowExists_ || HasFocus()) return;
    // Headless with nothing left to deliver: the focus can never come back.
    if (events_->InputExhausted()) return;
    events_->TakeTimeout();
    Sleep(10);
  }
}

bool Screen::HasFocus() const { return windowExists_ && display_->HasFocus(); }

void Screen::QueueKey(uint8_t code) {
  if (keyCount_ < kKeyQueueSize) keys_[keyCount_++] = code;
}

bool Screen::TakeKey(uint8_t& code) {
  if (keyCount_ == 0) return false;
  code = keys_[0];
  std::copy(keys_.begin() + 1, keys_.begin() + static_cast<ptrdiff_t>(keyCount_), keys_.begin());
  --keyCount_;
  return true;
}

bool Screen::TakeLeftRelease() {
  if (leftReleases_ <= 0) return false;
  --leftReleases_;
  return true;
}

bool Screen::TakeRightRelease() {
  if (rightReleases_ <= 0) return false;
  --rightReleases_;
  return true;
}

uint32_t Screen::Now() const { return backend_ != nullptr ? backend_->Now() : platform::NowMilliseconds(); }

void Screen::Sleep(uint32_t ms) const {
  if (backend_ != nullptr) {
    backend_->Sleep(ms);
  } else {
    platform::SleepMilliseconds(ms);
  }
}

// ---- the software pointer -------------------------------------------------------------------

void Screen::HidePointer() {
  // Without a window there is no buffer to restore into, so the pointer only forgets that it was
  // drawn.
  if (!HasWindow()) {
    pointer_.Forget();
    return;
  }
  const base::Rect shown = pointer_.Hide(buffer_);
  if (!shown.Empty()) Present(shown);
}

void Screen::HidePointerOver(base::Rect rect) {
  // Only a drawn pointer that overlaps rect is hidden, so drawing elsewhere leaves it on screen;
  // without a mouse, this never hides it.
  if (!mousePresent_ || !HasWindow() || !pointer_.Drawn()) return;
  if (!base::Intersect(rect, pointer_.DrawnRect()).Empty()) HidePointer();
}

void Screen::DrawPointer() {
  if (!HasWindow() || (pointer_.X() == -1 && pointer_.Y() == -1)) return;
  ScreenPalette& palette = ScreenPalette::Of(*machine_);
  // Colouring comes first, so a palette change, seen through the change count, recolours the arrow
  // before it is drawn.
  pointer_.Colour(palette.Current(), palette.ChangeCount());
  if (pointer_.Drawn() && pointer_.DrawnRect().x == pointer_.X() && pointer_.DrawnRect().y == pointer_.Y()) return;
  // Draw() needs the old image hidden first; otherwise its saved background would be taken over
  // the pointer itself.
  HidePointer();
  const base::Rect shown = pointer_.Draw(buffer_);
  if (!shown.Empty()) Present(shown);
}

void Screen::SetPointerPosition(int x, int y) {
  pointer_.SetPosition(x, y);
  if (HasWindow()) pointer_.KeepInside(Width(), Height());
}

}  // namespace player
