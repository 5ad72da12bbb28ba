// The window on the desktop: an SDL window, a renderer and one streaming texture of the buffer's
// size, fed through the palette.
#include "platform/sdl_display.h"

#include <SDL.h>

#include <algorithm>

#include "platform/events.h"
#include "platform/sdl_text.h"
#include "platform/window_geometry.h"
#include "vocabulary/size_limits.h"

namespace platform {
namespace {

constexpr int kMaxSide = static_cast<int>(base::kMaxPictureSide);

// Both sides must be positive and at most kMaxSide; Open and Resize refuse anything else.
bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// Smoothing doubles the picture; past half the largest side it shows the picture as it is.
bool Doubles(int width, int height) { return width <= kMaxSide / 2 && height <= kMaxSide / 2; }

// Packs an opaque ARGB8888 pixel: red 0x12, green 0x34 and blue 0x56 give 0xFF123456.
uint32_t TexturePixel(Rgb colour) {
  return 0xFF000000u | uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
}

// kCentred becomes SDL's centred position; any other value passes through as a coordinate.
int WindowPosition(int position) { return position == kCentred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : position; }

}  // namespace

SdlDisplay::SdlDisplay(EventSource* focus, const WindowOptions& options)
    : video_(SDL_INIT_VIDEO), focus_(focus), options_(options) {
  // Every palette entry shows opaque black until SetPalette sets it.
  colours_.fill(TexturePixel({}));
}

SdlDisplay::~SdlDisplay() { Close(); }

// Closes any earlier window first, so Open can be called again. A refused size, or a failed
// window, renderer or texture, leaves the display closed.
bool SdlDisplay::Open(const DisplayConfig& config) {
  Close();
  if (!video_.Started() || !ValidSize(config.width, config.height)) return false;
  config_ = config;
  fullScreen_ = config.style.fullScreen;
  scale_ = ChooseScale(config.width, config.height);
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!config.style.caption) flags |= SDL_WINDOW_BORDERLESS;
  if (config.style.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (fullScreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(TextForSdl(config.title).c_str(), WindowPosition(config.x),
                             WindowPosition(config.y), config.width * scale_, config.height * scale_, flags);
  if (window_ == nullptr) return false;
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // When no accelerated renderer can be made, SDL's software renderer is tried.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  const bool smooth = options_.smooth && Doubles(config.width, config.height);
  // The blitter must exist before MakeTexture, since NewTexture takes the 16-bit format and the
  // texture's size from it.
  if (config.accelerated || smooth) {
    blitter_ = blit::Blitter::Create(blit::kRgb565 | (smooth ? blit::kSmoothed : 0u));
  }
  if (renderer_ == nullptr || !MakeTexture(config.width, config.height)) {
    Close();
    return false;
  }
  // ClearPicture fills the picture copy and the texture with black and marks the window stale, so
  // the Flush below draws the new window at once.
  ClearPicture();
  Flush();
  // A new window is made foreground and gets the focus.
  SDL_RaiseWindow(window_);
  if (focus_ != nullptr) focus_->NoteFocus(true);
  return true;
}

// Undoes everything Open builds, texture before renderer before window. The palette, config_ and
// the full-screen state are kept for the next Open.
void SdlDisplay::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  shown_ = {};
  blitter_.reset();
  blitterPalette_ = false;
  blitterUsed_ = false;
  texturePixels_ = {};
  scratch_ = {};
  stale_ = false;
}

// On the 16-bit path the texture holds TextureScale() texels per buffer pixel each way; otherwise
// it holds one 32-bit texel per pixel.
SDL_Texture* SdlDisplay::NewTexture(int width, int height) const {
  if (blitter_) {
    const int scale = TextureScale();
    return SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width * scale,
                             height * scale);
  }
  return SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
}

bool SdlDisplay::SoftwareRenderer() const {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

bool SdlDisplay::MakeTexture(int width, int height) {
  SDL_Texture* texture = NewTexture(width, height);
  // Only a renderer that is not already SDL's software one gets the retry.
  if (texture == nullptr && !SoftwareRenderer()) {
    // Larger than the graphics card's textures: SDL's own renderer has no such limit. A window
    // has one renderer at a time, so the card's goes first.
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    SDL_DestroyRenderer(renderer_);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return false;
    texture = NewTexture(width, height);
  }
  if (texture == nullptr) return false;
  // The renderer stretches the texture onto the picture area with linear filtering when smoothing
  // is asked, else with nearest pixels.
  SDL_SetTextureScaleMode(texture, options_.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  // Outside the retry, which already dropped it, the old texture is replaced only once the new one
  // exists.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = texture;
  return true;
}

void SdlDisplay::ClearPicture() {
  shown_.assign(static_cast<size_t>(config_.width) * static_cast<size_t>(config_.height), TexturePixel({}));
  if (blitter_) {
    const int scale = TextureScale();
    // The 16-bit texture holds scale squared texels per buffer pixel, two bytes each: a 320-wide
    // buffer doubled has a pitch of 320 * 2 * 2 = 1280 bytes.
    texturePixels_.assign(shown_.size() * static_cast<size_t>(scale * scale), 0);
    SDL_UpdateTexture(texture_, nullptr, texturePixels_.data(), config_.width * scale * 2);
  } else {
    SDL_UpdateTexture(texture_, nullptr, shown_.data(), config_.width * 4);
  }
  stale_ = true;
}

int SdlDisplay::ChooseScale(int width, int height) const {
  // Every side stays within the largest picture, whatever the scale asked.
  const int largest = std::max(1, kMaxSide / std::max(width, height));
  // An asked scale wins but is capped: asking 5 when largest is 3 gives 3.
  if (options_.scale > 0) return std::min(options_.scale, largest);
  // Smoothing doubles: the window shows it at twice the size at least.
  const int least = options_.smooth ? 2 : 1;
  SDL_Rect usable{};
  // Without the desktop's usable bounds, the least factor is used.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return std::min(least, largest);
  // Room for the window's frame and the desktop's panels.
  const int fits = WholeScaleThatFits(width, height, usable.w * 9 / 10, usable.h * 9 / 10);
  // The fitting factor is raised to the least factor smoothing needs, then capped by largest.
  return std::min(std::max(fits, least), largest);
}

void SdlDisplay::SizeWindow() {
  if (fullScreen_) return;
  SDL_SetWindowSize(window_, config_.width * scale_, config_.height * scale_);
}

bool SdlDisplay::Resize(int width, int height) {
  if (!IsOpen() || !ValidSize(width, height)) return false;
  // A doubling blitter cannot serve a buffer past the Doubles limit. Dropping it first makes
  // MakeTexture choose the 32-bit texture.
  if (blitter_ && blitter_->Scale() == 2 && !Doubles(width, height)) blitter_.reset();
  if (!MakeTexture(width, height)) {
    // Without a renderer the window can show nothing more.
    if (renderer_ == nullptr) Close();
    return false;
  }
  // The size is taken only after the texture is made, so a failed resize leaves config_ at the old
  // size.
  config_.width = width;
  config_.height = height;
  // The scale and the window size follow the new size; ClearPicture then resizes the picture copy
  // to match.
  scale_ = ChooseScale(width, height);
  SizeWindow();
  ClearPicture();
  return true;
}

void SdlDisplay::Move(int x, int y) {
  config_.x = x;
  config_.y = y;
  if (IsOpen() && !fullScreen_) SDL_SetWindowPosition(window_, WindowPosition(x), WindowPosition(y));
}

void SdlDisplay::SetTitle(std::string_view title) {
  config_.title = title;
  if (IsOpen()) SDL_SetWindowTitle(window_, TextForSdl(title).c_str());
}

void SdlDisplay::SetPalette(int first, std::span<const Rgb> colours) {
  if (first < 0) {
    // A negative first drops that many leading colours: first -3 with 10 colours puts
    // colours[3..9] into entries 0 to 6, and with 3 or fewer colours nothing changes.
    const size_t skip = static_cast<size_t>(-static_cast<int64_t>(first));
    if (skip >= colours.size()) return;
    colours = colours.subspan(skip);
    first = 0;
  }
  // Colours past the last palette entry are dropped.
  for (size_t i = 0; i < colours.size() && first + static_cast<int64_t>(i) < kPaletteSize; ++i) {
    const size_t entry = static_cast<size_t>(first) + i;
    palette_.Set(entry, colours[i]);
    colours_[entry] = TexturePixel(colours[i]);
  }
  // The blitter takes the new palette on its next Blit.
  blitterPalette_ = false;
}

bool SdlDisplay::Present(const Surface& frame, Rect rect) {
  if (!IsOpen() || frame.Empty()) return false;
  // The rectangle is clipped to the frame and to the display's size, which can differ from the
  // frame's.
  const Rect shown = base::Intersect(base::Intersect(rect, frame.Bounds()), {0, 0, config_.width, config_.height});
  // Nothing to show is not a failure.
  if (shown.Empty()) return true;
  const size_t width = static_cast<size_t>(config_.width);
  for (int y = shown.y; y < shown.y + shown.height; ++y) {
    const uint8_t* source = frame.Row(y) + shown.x;
    uint32_t* target = shown_.data() + static_cast<size_t>(y) * width + static_cast<size_t>(shown.x);
    // Each 8-bit index becomes its texture pixel through colours_, so shown_ holds what Screenshot
    // returns.
    for (int x = 0; x < shown.width; ++x) target[x] = colours_[source[x]];
  }
  // The blitter path converts from the frame itself; shown_ is still filled above for Screenshot.
  if (blitter_) {
    Blit(frame, shown);
  } else {
    const SDL_Rect area{shown.x, shown.y, shown.width, shown.height};
    SDL_UpdateTexture(texture_, &area, shown_.data() + static_cast<size_t>(shown.y) * width + static_cast<size_t>(shown.x),
                      config_.width * 4);
  }
  stale_ = true;
  return true;
}

void SdlDisplay::Blit(const Surface& frame, const Rect& rect) {
  if (!blitterPalette_) {
    // The palette as last set, taken once for all the rectangles until it changes again.
    blitter_->SetPalette(palette_.Bytes(), 0);
    blitterPalette_ = true;
  }
  blitterUsed_ = true;
  const int scale = TextureScale();
  // The texture copy is width * scale texels across at two bytes each, which gives the pitch in
  // bytes.
  const size_t textureWidth = static_cast<size_t>(config_.width) * static_cast<size_t>(scale);
  const ptrdiff_t texturePitch = static_cast<ptrdiff_t>(textureWidth * 2);
  auto* texture = reinterpret_cast<uint8_t*>(texturePixels_.data());
  const uint8_t* origin = frame.Row(0);
  // Other modes write the rectangle straight into the texture copy at its own position.
  if (blitter_->Mode() != blit::BlitMode::Smooth16) {
    blitter_->Blit(texture, texturePitch, rect.x, rect.y, origin, frame.Pitch(), rect.x, rect.y, rect.width, rect.height);
  } else {
    // Smoothing blends each pixel with its left and upper neighbours: the rectangle is smoothed
    // together with the column and row before it, and only its own part is kept, so it joins
    // the picture around it without a seam.
    const int left = rect.x > 0 ? 1 : 0;
    const int up = rect.y > 0 ? 1 : 0;
    const size_t scratchWidth = static_cast<size_t>(rect.width + left) * 2;
    // For a rectangle at (10, 4) of 8 x 6, left and up are 1. The blitter smooths 9 x 7 source
    // pixels into 18 x 14 scratch texels, so scratchWidth is 18. Each of the 12 kept rows copies
    // 16 texels from scratch row y + 2, column 2, to texture row 8 + y, column 20.
    scratch_.resize(scratchWidth * static_cast<size_t>(rect.height + up) * 2);
    blitter_->Blit(reinterpret_cast<uint8_t*>(scratch_.data()), static_cast<ptrdiff_t>(scratchWidth * 2), 0, 0,
                   origin, frame.Pitch(), rect.x - left, rect.y - up, rect.width + left, rect.height + up);
    for (size_t y = 0; y < static_cast<size_t>(rect.height) * 2; ++y) {
      const uint16_t* from = scratch_.data() + (y + 2 * static_cast<size_t>(up)) * scratchWidth + 2 * static_cast<size_t>(left);
      uint16_t* to = texturePixels_.data() + (static_cast<size_t>(rect.y) * 2 + y) * textureWidth + static_cast<size_t>(rect.x) * 2;
      std::copy_n(from, static_cast<size_t>(rect.width) * 2, to);
    }
  }
  // The changed area is in texels; SDL_UpdateTexture takes a pointer to its first texel and the
  // pitch in bytes.
  const SDL_Rect area{rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
  SDL_UpdateTexture(texture_, &area,
                    texturePixels_.data() + static_cast<size_t>(area.y) * textureWidth + static_cast<size_t>(area.x),
                    static_cast<int>(texturePitch));
}

Rect SdlDisplay::AreaIn(int outerWidth, int outerHeight) const {
  // Full screen shows a 320 x 200 picture with the tall pixels of its time.
  const bool tall = fullScreen_ && config_.width == 320 && config_.height == 200;
  return PictureArea(outerWidth, outerHeight, config_.width, config_.height, tall);
}

void SdlDisplay::Flush() {
  if (!IsOpen() || !stale_) return;
  // stale_ is cleared first, so a failed size query skips this redraw until something marks the
  // window stale again.
  stale_ = false;
  int width = 0;
  int height = 0;
  // The renderer's output is measured in pixels, while ToBuffer and WarpTo use window coordinates;
  // AreaIn places the picture the same way in both.
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
  const Rect area = AreaIn(width, height);
  const SDL_Rect target{area.x, area.y, area.width, area.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The clear paints the black border around the centred picture.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

uint32_t SdlDisplay::WindowId() const { return IsOpen() ? SDL_GetWindowID(window_) : 0; }

bool SdlDisplay::ToBuffer(int windowX, int windowY, int& x, int& y) const {
  if (!IsOpen()) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  return WindowToPicture(AreaIn(width, height), config_.width, config_.height, windowX, windowY, x, y);
}

void SdlDisplay::WarpTo(int x, int y) {
  if (!IsOpen()) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  int windowX = 0;
  int windowY = 0;
  PictureToWindow(AreaIn(width, height), config_.width, config_.height, x, y, windowX, windowY);
  SDL_WarpMouseInWindow(window_, windowX, windowY);
}

void SdlDisplay::ToggleFullScreen() {
  if (!IsOpen()) return;
  const bool wanted = !fullScreen_;
  // A refused change leaves fullScreen_ as it was.
  if (SDL_SetWindowFullscreen(window_, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullScreen_ = wanted;
  // Back in a window: the picture's size at its scale, whatever the desktop made of it.
  SizeWindow();
  stale_ = true;
}

bool SdlDisplay::HasFocus() const { return IsOpen() && (focus_ == nullptr || focus_->Focused()); }

int SdlDisplay::DesktopBitsPerPixel() const {
  // A negative display index, which is an SDL error, falls back to display 0.
  const int index = IsOpen() ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
  SDL_DisplayMode mode{};
  // Reports 24 bits when SDL's video is not started or the mode cannot be read.
  if (!video_.Started() || SDL_GetDesktopDisplayMode(index, &mode) != 0) return 24;
  const int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  return bits > 0 ? bits : 24;
}

bool SdlDisplay::Screenshot(RgbImage& image) const {
  if (!IsOpen()) return false;
  image.width = config_.width;
  image.height = config_.height;
  image.pixels.resize(shown_.size() * 3);
  uint8_t* out = image.pixels.data();
  // shown_ holds 0xFFRRGGBB, so shifts by 16, 8 and 0 give red, green and blue, and the alpha is
  // dropped.
  for (uint32_t pixel : shown_) {
    *out++ = static_cast<uint8_t>(pixel >> 16);
    *out++ = static_cast<uint8_t>(pixel >> 8);
    *out++ = static_cast<uint8_t>(pixel);
  }
  return true;
}

}  // namespace platform
