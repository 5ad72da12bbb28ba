#pragma once
// The display as a window on the desktop, through SDL2.
//
// The buffer reaches the window through a streaming texture: Present() converts the rectangle
// through the palette into a copy of the picture (which Screenshot() returns, so nothing is read
// back from the graphics card) and hands that rectangle to the texture. On the accelerated path
// and with smoothing the texture is 16-bit (5-6-5) instead, filled by the blitter: converted
// 1x, or doubled with smoothing. The window is redrawn
// from the texture when the event pump next runs (Flush()), so the many rectangles of one
// animation frame make one redraw.
//
// The picture is enlarged by a whole factor: the options' scale, or by default the largest one
// whose window fits the desktop. The user may resize the window; the picture then takes the
// largest whole factor that fits and is centred on black. Full screen (asked by the window style,
// or toggled by the user with Alt+Enter) fills the desktop the same way; a 320 x 200 picture is
// then shown 4:3.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "blit/blitter.h"
#include "platform/display.h"
#include "platform/sdl_session.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

class SdlDisplay final : public Display {
 public:
  // The display shares the keyboard focus with `focus` (see CreateHeadlessDisplay).
  SdlDisplay(EventSource* focus, const WindowOptions& options);
  ~SdlDisplay() override;

  // SDL's video part started: windows can be made.
  bool Usable() const { return video_.Started(); }

  bool Open(const DisplayConfig& config) override;
  void Close() override;
  bool IsOpen() const override { return window_ != nullptr; }
  int Width() const override { return IsOpen() ? config_.width : 0; }
  int Height() const override { return IsOpen() ? config_.height : 0; }
  bool Resize(int width, int height) override;
  void Move(int x, int y) override;
  void SetTitle(std::string_view title) override;
  DisplayConfig Config() const override { return config_; }
  void SetPalette(int first, std::span<const Rgb> colours) override;
  base::Palette Palette() const override { return palette_; }
  bool Present(const Surface& frame, Rect rect) override;
  bool HasFocus() const override;
  int DesktopBitsPerPixel() const override;
  bool Screenshot(RgbImage& image) const override;
  bool IsHeadless() const override { return false; }
  std::string AcceleratedBlitterName() const override {
    return blitter_ && blitterUsed_ ? blitter_->Name() : std::string();
  }

  // ---- for the event pump and the dialogs --------------------------------------------------
  SDL_Window* Window() const { return window_; }
  // SDL's id of the window (0 when closed), to tell its events from those of other windows.
  uint32_t WindowId() const;
  // The buffer pixel under a window position (SDL's window coordinates); false off the picture.
  bool ToBuffer(int windowX, int windowY, int& x, int& y) const;
  // Puts the system pointer over buffer pixel (x, y).
  void WarpTo(int x, int y);
  // Alt+Enter: between a window and the whole desktop.
  void ToggleFullScreen();
  bool FullScreen() const { return fullScreen_; }
  // The window needs drawing again (exposed, resized).
  void Invalidate() { stale_ = true; }
  // Draws the window when something changed since it was last drawn.
  void Flush();
  // The factor the window was sized with.
  int Scale() const { return scale_; }

 private:
  // Makes the texture for a buffer of width x height, moving to SDL's own renderer when the
  // graphics card's cannot hold it.
  bool MakeTexture(int width, int height);
  SDL_Texture* NewTexture(int width, int height) const;
  bool SoftwareRenderer() const;
  // The texture's pixels per buffer pixel across and down.
  int TextureScale() const { return blitter_ ? blitter_->Scale() : 1; }
  // Converts a presented rectangle (inside the buffer) into the 16-bit texture.
  void Blit(const Surface& frame, const Rect& rect);
  void ClearPicture();
  int ChooseScale(int width, int height) const;
  void SizeWindow();
  Rect AreaIn(int outerWidth, int outerHeight) const;

  SdlPart video_;
  EventSource* focus_;
  WindowOptions options_;
  DisplayConfig config_;
  bool fullScreen_ = false;
  int scale_ = 1;
  bool stale_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  base::Palette palette_;
  std::array<uint32_t, kPaletteSize> colours_{};  // the palette as texture pixels (0xFFRRGGBB)
  std::vector<uint32_t> shown_;                   // the presented picture (0xFFRRGGBB)
  std::unique_ptr<blit::Blitter> blitter_;        // the 16-bit paths only
  bool blitterPalette_ = false;                   // the blitter has the current palette
  bool blitterUsed_ = false;                      // it has converted a presentation
  std::vector<uint16_t> texturePixels_;           // the 16-bit texture's picture
  std::vector<uint16_t> scratch_;                 // smoothing a rectangle with its neighbours
};

}  // namespace platform
