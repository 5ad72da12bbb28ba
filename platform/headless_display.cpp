// The headless display: the window exists only in memory, as the picture it would show.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/display.h"
#include "platform/headless_focus.h"

namespace platform {
namespace detail {
namespace {
std::atomic<bool> headlessFocus{true};
}  // namespace

void SetHeadlessFocus(bool focused) { headlessFocus.store(focused, std::memory_order_relaxed); }
bool HeadlessFocus() { return headlessFocus.load(std::memory_order_relaxed); }

}  // namespace detail

namespace {

constexpr int kMaxSide = 16384;

bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

class HeadlessDisplay final : public Display {
 public:
  bool Open(const DisplayConfig& config) override {
    Close();
    if (!ValidSize(config.width, config.height)) {
      return false;
    }
    config_ = config;
    open_ = true;
    Clear(config.width, config.height);
    // A new window is made foreground and gets the focus.
    detail::SetHeadlessFocus(true);
    return true;
  }

  void Close() override {
    open_ = false;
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
    if (first < 0) {
      const size_t skip = static_cast<size_t>(-static_cast<int64_t>(first));
      if (skip >= colours.size()) {
        return;
      }
      colours = colours.subspan(skip);
      first = 0;
    }
    for (size_t i = 0; i < colours.size() && first + static_cast<int64_t>(i) < kPaletteSize; ++i) {
      palette_[static_cast<size_t>(first) + i] = colours[i];
    }
  }

  std::array<Rgb, kPaletteSize> Palette() const override { return palette_; }

  bool Present(const FrameView& frame, PixelRect rect) override {
    if (!open_ || frame.width <= 0 || frame.height <= 0 ||
        frame.pitch < static_cast<size_t>(frame.width)) {
      return false;
    }
    // Row offsets that would not even fit a size_t cannot lie inside the pixels.
    const size_t lastRow = static_cast<size_t>(frame.height - 1);
    if (lastRow != 0 && frame.pitch > (SIZE_MAX - static_cast<size_t>(frame.width)) / lastRow) {
      return false;
    }
    const size_t needed = frame.pitch * lastRow + static_cast<size_t>(frame.width);
    if (frame.pixels.size() < needed) {
      return false;
    }
    // Clip in 64 bits so that huge rectangles cannot overflow.
    const int64_t right = std::min<int64_t>({int64_t{rect.x} + rect.width, frame.width, config_.width});
    const int64_t bottom =
        std::min<int64_t>({int64_t{rect.y} + rect.height, frame.height, config_.height});
    const int64_t left = std::max<int64_t>(rect.x, 0);
    const int64_t top = std::max<int64_t>(rect.y, 0);
    for (int64_t y = top; y < bottom; ++y) {
      const int64_t row = frame.bottomUp ? frame.height - 1 - y : y;
      const uint8_t* source = frame.pixels.data() + static_cast<size_t>(row) * frame.pitch;
      uint8_t* target = shown_.pixels.data() +
                        (static_cast<size_t>(y) * static_cast<size_t>(config_.width)) * 3;
      for (int64_t x = left; x < right; ++x) {
        const Rgb& colour = palette_[source[x]];
        uint8_t* pixel = target + static_cast<size_t>(x) * 3;
        pixel[0] = colour.red;
        pixel[1] = colour.green;
        pixel[2] = colour.blue;
      }
    }
    return true;
  }

  bool HasFocus() const override { return open_ && detail::HeadlessFocus(); }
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
  void Clear(int width, int height) {
    shown_.width = width;
    shown_.height = height;
    shown_.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  }

  DisplayConfig config_;
  bool open_ = false;
  std::array<Rgb, kPaletteSize> palette_{};
  RgbImage shown_;
};

}  // namespace

std::unique_ptr<Display> CreateHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace platform
