// The status window on the desktop, through SDL: the picture of platform/status_window_picture.h
// in a window of its own, a button to click (or Enter, Space, Escape), the close box, and
// Ctrl-C on the terminal that started the program as a press of the button too.
#include <SDL.h>

#include <chrono>
#include <deque>
#include <optional>

#include "platform/interrupt_counter.h"
#include "platform/sdl_message_box.h"
#include "platform/sdl_session.h"
#include "platform/sdl_text.h"
#include "platform/status_display.h"
#include "platform/status_window_picture.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
// Show draws at most once per interval unless forced. With the last draw at 0 ms and Show called
// every 10 ms, the calls at 10 to 40 ms only mark the picture stale, and the call at 50 ms draws.
constexpr auto kRedrawEvery = std::chrono::milliseconds(50);

bool Inside(const base::Rect& rect, int x, int y) {
  return x >= rect.x && y >= rect.y && x < rect.Right() && y < rect.Bottom();
}

class SdlStatusWindow final : public StatusDisplay {
 public:
  // Any failure leaves texture_ null, so Usable is false and CreateStatusWindow returns null. The
  // window stays hidden until the renderer and texture exist, and a software renderer is tried
  // when the default one fails. Once usable, the process's message boxes become dialogs over this
  // window, and the presenter they had is kept for the destructor.
  explicit SdlStatusWindow(std::string_view title) : layout_(LayoutStatusWindow()) {
    if (!video_.Started()) return;
    window_ = SDL_CreateWindow(TextForSdl(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               layout_.width, layout_.height, SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ != nullptr) {
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   layout_.width, layout_.height);
    }
    if (texture_ == nullptr) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    presenter_.SetParentWindow(window_);
    previousPresenter_ = ProcessMessageBoxes().Presenter();
    ProcessMessageBoxes().SetPresenter(&presenter_);
  }

  // The presenter is put back only if it is still this window's own, so a presenter installed
  // later is left in place. This happens before the window it parents is destroyed.
  ~SdlStatusWindow() override {
    if (ProcessMessageBoxes().Presenter() == &presenter_) {
      ProcessMessageBoxes().SetPresenter(previousPresenter_);
    }
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }

  bool Usable() const { return texture_ != nullptr; }

  // Pumping without waiting lets clicks made during long work reach the input queue between Poll
  // calls.
  void Show(const StatusView& view, bool force) override {
    view_ = view;
    if (view.title != shownTitle_) {
      shownTitle_ = view.title;
      SDL_SetWindowTitle(window_, TextForSdl(view.title).c_str());
    }
    stale_ = true;
    Pump(0);
    if (force || Clock::now() - lastDraw_ >= kRedrawEvery) Draw();
  }

  // Returns one queued input per call; further inputs stay queued for later polls.
  StatusInput Poll(uint32_t waitMs) override {
    Pump(waitMs);
    if (stale_) Draw();
    if (inputs_.empty()) return StatusInput::None;
    const StatusInput input = inputs_.front();
    inputs_.pop_front();
    return input;
  }

  bool Interactive() const override { return true; }

  // Drawing first keeps the window current under the dialog. Afterwards it is marked stale because
  // the dialog may have covered it.
  MessageAnswer Box(std::string_view caption, std::string_view text,
                    const MessageBoxStyle& style) override {
    Draw();
    const MessageAnswer answer = ProcessMessageBoxes().Show(caption, text, style);
    stale_ = true;
    return answer;
  }

  // Press counts only clicks and keys. Interrupts are counted by interrupts_ and are never added
  // to clicks_, so this sum counts each press once.
  uint32_t Presses() const override { return clicks_ + interrupts_.Presses(); }

  void Finish() override {}

  void* Handle() override { return window_; }

 private:
  void Press() {
    ++clicks_;
    inputs_.push_back(StatusInput::ButtonPressed);
  }

  // Takes the window system's events, waiting up to `waitMs` for the first one.
  void Pump(uint32_t waitMs) {
    // Each interrupt the counter has seen since the last pump becomes one ButtonPressed, queued
    // before the window's own events.
    while (interruptsTaken_ < interrupts_.Presses()) {
      ++interruptsTaken_;
      inputs_.push_back(StatusInput::ButtonPressed);
    }
    SDL_Event event;
    // The wait happens only when nothing is queued, and it is capped at one second. A Poll(5000)
    // can therefore return None after one second. Once one event arrives, the rest are taken
    // without waiting.
    bool got = waitMs > 0 && inputs_.empty()
                   ? SDL_WaitEventTimeout(&event, static_cast<int>(std::min<uint32_t>(waitMs, 1000))) == 1
                   : SDL_PollEvent(&event) == 1;
    const uint32_t id = SDL_GetWindowID(window_);
    while (got) {
      HandleEvent(event, id);
      got = SDL_PollEvent(&event) == 1;
    }
  }

  void HandleEvent(const SDL_Event& event, uint32_t id) {
    switch (event.type) {
      case SDL_QUIT:
        inputs_.push_back(StatusInput::CloseRequested);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.windowID != id) break;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) inputs_.push_back(StatusInput::CloseRequested);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) stale_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A press counts only as a down and an up both inside the button. Releasing outside it
        // lets the button up without a press, and ups not started on the button are ignored.
        if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT &&
            Inside(layout_.button, event.button.x, event.button.y)) {
          buttonDown_ = true;
          stale_ = true;
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT && buttonDown_) {
          buttonDown_ = false;
          stale_ = true;
          if (Inside(layout_.button, event.button.x, event.button.y)) Press();
        }
        break;
      case SDL_KEYDOWN:
        // Repeats are skipped, so holding Enter presses the button only once.
        if (event.key.windowID != id || event.key.repeat != 0) break;
        switch (event.key.keysym.sym) {
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
          case SDLK_SPACE:
          case SDLK_ESCAPE:
            Press();
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }

  void Draw() {
    const std::vector<uint32_t> pixels = DrawStatusWindow(view_, layout_, buttonDown_);
    // The pitch is the row width times four bytes of ARGB8888. The texture is stretched over the
    // whole renderer output.
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), layout_.width * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    stale_ = false;
    lastDraw_ = Clock::now();
  }

  SdlPart video_{SDL_INIT_VIDEO};
  StatusWindowLayout layout_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SdlMessageBox presenter_;
  MessageBoxPresenter* previousPresenter_ = nullptr;
  InterruptCounter interrupts_;
  // How many of the counter's presses have already been queued as inputs.
  uint32_t interruptsTaken_ = 0;
  uint32_t clicks_ = 0;
  std::deque<StatusInput> inputs_;
  StatusView view_;
  std::string shownTitle_;
  // Starts true, so the first Poll draws. lastDraw_ starts at the clock's epoch, so the first Show
  // draws too.
  bool stale_ = true;
  bool buttonDown_ = false;
  Clock::time_point lastDraw_{};
};

}  // namespace

std::unique_ptr<StatusDisplay> CreateStatusWindow(std::string_view title) {
  auto window = std::make_unique<SdlStatusWindow>(title);
  if (!window->Usable()) return nullptr;
  return window;
}

}  // namespace platform
