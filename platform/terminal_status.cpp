// The status of a run on the terminal.
//
// On a terminal the status line is one line rewritten in place (at most ten times a second),
// cut to the terminal's width so it never wraps. When standard error is a file or a pipe each
// change of the line is written as a plain line, at most one a second, and the last one is
// always written when the run ends, so logs stay short and complete.
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/interrupt_counter.h"
#include "platform/status_display.h"
#include "platform/terminal_questions.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTerminalRedraw = std::chrono::milliseconds(100);
constexpr auto kPlainLineEvery = std::chrono::seconds(1);

bool HeadlessRun() {
  const char* headless = std::getenv("QUARN_HEADLESS");
  return headless != nullptr && *headless != '\0' && std::string_view(headless) != "0";
}

int TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The label without its access-key marker.
std::string Plain(std::string_view label) {
  std::string out;
  for (char c : label) {
    if (c != '&') out += c;
  }
  return out;
}

class TerminalStatus final : public StatusDisplay {
 public:
  TerminalStatus() : tty_(::isatty(STDERR_FILENO) == 1) {
    // Headless runs (the tests) never read the terminal of whoever started them.
    if (!HeadlessRun()) input_.emplace();
    if (input_ && input_->Usable()) {
      presenter_.emplace(*input_);
      previousPresenter_ = ProcessMessageBoxes().Presenter();
      ProcessMessageBoxes().SetPresenter(&*presenter_);
    }
  }

  ~TerminalStatus() override {
    Finish();
    if (presenter_ && ProcessMessageBoxes().Presenter() == &*presenter_) {
      ProcessMessageBoxes().SetPresenter(previousPresenter_);
    }
  }

  void Show(const StatusView& view, bool force) override {
    if (!headerShown_) {
      headerShown_ = true;
      std::string header = view.title;
      if (!view.footer.empty()) header += (header.empty() ? "" : " - ") + view.footer;
      if (!header.empty()) Write(header + "\n");
    }
    waitingForDone_ = Plain(view.button) == "Done";
    Draw(view, force);
    if (waitingForDone_ && !donePromptShown_) {
      donePromptShown_ = true;
      Finish();
      if (Interactive()) {
        input_->DiscardTyped();
        Write("Press Enter to close.\n");
      }
    }
  }

  StatusInput Poll(uint32_t waitMs) override {
    if (Presses() > pressesTaken_) {
      ++pressesTaken_;
      return StatusInput::ButtonPressed;
    }
    const int wait = static_cast<int>(std::min<uint32_t>(waitMs, 60000));
    if (waitingForDone_ && Interactive()) {
      std::string typed;
      switch (input_->ReadLine(typed, wait)) {
        case TerminalInput::Read::Line:
        case TerminalInput::Read::End:
          return StatusInput::ButtonPressed;
        case TerminalInput::Read::Interrupted:
        case TerminalInput::Read::Nothing:
          break;
      }
    } else if (wait > 0) {
      ::usleep(static_cast<useconds_t>(wait) * 1000);  // returns early on Ctrl-C
    }
    if (Presses() > pressesTaken_) {
      ++pressesTaken_;
      return StatusInput::ButtonPressed;
    }
    return StatusInput::None;
  }

  bool Interactive() const override { return input_ && input_->Usable(); }

  MessageAnswer Box(std::string_view caption, std::string_view text,
                    const MessageBoxStyle& style) override {
    EndLine();
    // The line is drawn again, under the box, by the next Show.
    shown_.clear();
    const MessageAnswer answer = ProcessMessageBoxes().Show(caption, text, style);
    return answer;
  }

  uint32_t Presses() const override { return interrupts_.Presses(); }

  void Finish() override {
    if (tty_) {
      EndLine();
    } else if (pending_) {
      WritePending(Clock::now());
    }
  }

  void* Handle() override { return this; }

 private:
  void Draw(const StatusView& view, bool force) {
    const auto now = Clock::now();
    if (tty_) {
      std::string line = Compose(view, TerminalColumns());
      if (!force && line == shown_) return;
      if (!force && lineOpen_ && now - lastDraw_ < kTerminalRedraw) return;
      shown_ = line;
      lastDraw_ = now;
      const size_t columns = static_cast<size_t>(TerminalColumns());
      if (columns > 1 && line.size() > columns - 1) line.resize(columns - 1);
      Write("\r" + line + "\x1b[K");
      lineOpen_ = true;
      return;
    }
    const std::string line = Compose(view, 0);
    if (line != shown_) {
      shown_ = line;
      pending_ = true;
    }
    if (pending_ && (force || !wrotePlain_ || now - lastDraw_ >= kPlainLineEvery)) {
      WritePending(now);
    }
  }

  // The progress figures, then the status line. On a terminal the bar gives up columns to the
  // line's text first, so the text is cut only when the figures and the text alone overflow.
  static std::string Compose(const StatusView& view, int columns) {
    std::string line;
    if (view.progress) {
      int width = columns;
      if (columns > 0 && !view.line.empty()) width = columns - 1 - 2 - static_cast<int>(view.line.size());
      line = FormatProgress(*view.progress, width);
    }
    if (!view.line.empty()) {
      if (!line.empty()) line += "  ";
      line += view.line;
    }
    return line;
  }

  void EndLine() {
    if (lineOpen_) Write("\n");
    lineOpen_ = false;
  }

  void WritePending(Clock::time_point now) {
    Write(shown_ + "\n");
    pending_ = false;
    wrotePlain_ = true;
    lastDraw_ = now;
  }

  const bool tty_;
  std::optional<TerminalInput> input_;
  std::optional<TerminalMessageBox> presenter_;
  MessageBoxPresenter* previousPresenter_ = nullptr;
  InterruptCounter interrupts_;
  uint32_t pressesTaken_ = 0;
  bool headerShown_ = false;
  bool lineOpen_ = false;      // a terminal line without its line end yet
  bool pending_ = false;       // a plain line not written yet
  bool wrotePlain_ = false;
  bool waitingForDone_ = false;
  bool donePromptShown_ = false;
  std::string shown_;
  Clock::time_point lastDraw_{};
};

}  // namespace

std::unique_ptr<StatusDisplay> CreateTerminalStatus() { return std::make_unique<TerminalStatus>(); }

bool StatusWindowPossible() {
  if (HeadlessRun()) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace platform
