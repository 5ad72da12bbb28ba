// The headless display: the window exists only in memory, as the picture it would show.
#include <algorithm>
#include <cstdint>

#include "platform/display.h"
#include "platform/events.h"
#include "vocabulary/size_limits.h"

namespace platform {
namespace {

// The headless display keeps the window as an RGB picture in memory. Open and Resize check the
// size against the picture limit and reset that picture to zeros. Present maps the frame's palette
// indices through the stored palette into it, and Screenshot copies it out. Focus is asked of the
// event source given at construction, when there is one. Palette, position and title can be
// changed even while the window is closed.
constexpr int kMaxSide = static_cast<int>(base::kMaxPictureSide);

bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

class HeadlessDisplay final : public Display {
 public:
  explicit HeadlessDisplay(EventSource* focus) : focus_(focus) {}

  bool Open(const DisplayConfig& config) override {
    Close();
    if (!ValidSize(config.width, config.height)) {
      return false;
    }
    config_ = config;
    open_ = true;
    Clear(config.width, config.height);
    // A new window is made foreground and gets the focus.
    if (focus_ != nullptr) focus_->NoteFocus(true);
    return true;
  }

  void Close() override {
    open_ = false;
    // Closing drops the picture, and Width and Height then report 0.
    shown_ = RgbImage{};
  }

  bool IsOpen() const override { return open_; }
  int Width() const override { return open_ ? config_.width : 0; }
  int Height() const override { return open_ ? config_.height : 0; }

  bool Resize(int width, int height) override {
    if (!open_ || !ValidSize(width, height)) {
      return false;
    }
    config_.width = width;
    config_.height = height;
    Clear(width, height);
    return true;
  }

  void Move(int x, int y) override {
    config_.x = x;
    config_.y = y;
  }

  void SetTitle(std::string_view title) override { config_.title = title; }
  DisplayConfig Config() const override { return config_; }

  void SetPalette(int first, std::span<const Rgb> colours) override {
    // A negative first drops that many leading colours. For example, first -2 with five colours
    // sets entries 0 to 2 from colours[2] to colours[4]. When every colour is dropped, nothing
    // changes.
    if (first < 0) {
      const size_t skip = static_cast<size_t>(-static_cast<int64_t>(first));
      if (skip >= colours.size()) {
        return;
      }
      colours = colours.subspan(skip);
      first = 0;
    }
    // Colours past kPaletteSize are ignored. Widening to int64_t keeps first + i from overflowing
    // int.
    for (size_t i = 0; i < colours.size() && first + static_cast<int64_t>(i) < kPaletteSize; ++i) {
      palette_.Set(static_cast<size_t>(first) + i, colours[i]);
    }
  }

  base::Palette Palette() const override { return palette_; }

  bool Present(const Surface& frame, Rect rect) override {
    if (!open_ || frame.Empty()) {
      return false;
    }
    // Only the part of rect inside both the frame and the window is copied, so the row and pixel
    // offsets below stay inside both pictures.
    const Rect shown = base::Intersect(base::Intersect(rect, frame.Bounds()), {0, 0, config_.width, config_.height});
    for (int y = shown.y; y < shown.y + shown.height; ++y) {
      const uint8_t* source = frame.Row(y);
      // Row y starts y * width * 3 bytes in, at three bytes per pixel.
      uint8_t* target = shown_.pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(config_.width)) * 3;
      for (int x = shown.x; x < shown.x + shown.width; ++x) {
        const Rgb colour = palette_[source[x]];
        uint8_t* pixel = target + static_cast<size_t>(x) * 3;
        pixel[0] = colour.red;
        pixel[1] = colour.green;
        pixel[2] = colour.blue;
      }
    }
    return true;
  }

  // Without an event source, an open window always counts as focused.
  bool HasFocus() const override { return open_ && (focus_ == nullptr || focus_->Focused()); }
  int DesktopBitsPerPixel() const override { return 24; }

  bool Screenshot(RgbImage& image) const override {
    if (!open_) {
      return false;
    }
    image = shown_;
    return true;
  }

  bool IsHeadless() const override { return true; }

 private:
  // Each open or resize fills the whole picture with zeros, so nothing drawn at the previous size
  // survives.
  void Clear(int width, int height) {
    shown_.width = width;
    shown_.height = height;
    shown_.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  }

  EventSource* focus_;
  DisplayConfig config_;
  bool open_ = false;
  base::Palette palette_;
  RgbImage shown_;
};

}  // namespace

std::unique_ptr<Display> CreateHeadlessDisplay(EventSource* focus) {
  return std::make_unique<HeadlessDisplay>(focus);
}

}  // namespace platform
