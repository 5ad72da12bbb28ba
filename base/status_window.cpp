// The status window: one per process, shown by a front end (a window or the terminal) and
// driven from its owner's own loop. The exported Status... operations and the C++ interface of
// base/status.h work on the same state.
#include <moxutil.h>

#include <chrono>
#include <mutex>
#include <utility>

#include "base/status.h"

namespace base::status {
namespace {

using Clock = std::chrono::steady_clock;

// Cut keeps the first 95 bytes, so a 120-byte text shows only its first 95 and a 40-byte text
// stays whole.
constexpr size_t kLineLimit = 95;    // the status line's 96 bytes
constexpr size_t kFooterLimit = 111;  // the footer's 112 bytes
constexpr std::string_view kCancelQuestion = "Do you want to cancel?";

// Counts bytes, not characters; a text at or under the limit comes back unchanged.
std::string Cut(std::string_view text, size_t limit) {
  return std::string(text.substr(0, std::min(text.size(), limit)));
}

// The one state behind both the C exports and the C++ interface; the public entry points take
// Lock() before touching it, and the helpers below expect it held.
struct StatusState {
  // From StatusInit.
  void* module = nullptr;
  // A non-null owner receives the Report() text through CopyData when a shown status closes;
  // StatusGetHWND answers it while no display is open.
  void* owner = nullptr;
  // Set by StatusInit; when true, CloseStatus skips the Done wait even if keepOpen is asked.
  bool closeAtOnce = false;

  std::unique_ptr<platform::StatusDisplay> display;
  platform::StatusView view;
  // Once a cancel is confirmed, both hooks run, this one first; StatusOpen supplies this one and
  // Open supplies cancelFunction.
  MoxStatusCancel cancelCallback = nullptr;
  std::function<void()> cancelFunction;
  bool cancelled = false;
  // Counts every DoCancel call, also those after a confirmed cancel, so the Done wait in
  // CloseStatus can end on the next press.
  uint8_t cancelRequests = 0;
  // Set by Destroy whenever the display goes, so Pump and the C exports answer 1 afterwards; only
  // CloseStatus and OpenWith clear it.
  bool quitSeen = false;  // the user closed the window
  std::string unit = "frames";
  // The first Progress call after an open fixes this start; OpenWith clears progressStarted, so
  // each run times from its own first call.
  Clock::time_point progressStart{};
  bool progressStarted = false;
};

// Recursive because code already holding the lock takes it again: CloseStatus calls Report, and
// OpenWith calls MakeFrontEnd.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

StatusState& State() {
  static StatusState state;
  return state;
}

FrontEndMaker& Maker() {
  static FrontEndMaker maker;
  return maker;
}

// Line updates pass false; questions, messages, opening and the progress call that reaches its
// total force the draw.
void Draw(StatusState& s, bool force) {
  if (s.display) s.display->Show(s.view, force);
}

// Finish runs before the display is released; quitSeen then stays true until CloseStatus or
// OpenWith clears it.
void Destroy(StatusState& s) {
  if (!s.display) return;
  s.display->Finish();
  s.display.reset();
  s.quitSeen = true;
}

// With no display, the plain platform box is shown with whatever caption was passed, which is
// empty for the callers that take the title.
platform::MessageAnswer Box(StatusState& s, std::string_view caption, std::string_view text,
                            const platform::MessageBoxStyle& style) {
  if (s.display) return s.display->Box(caption, text, style);
  return platform::ShowMessageBox(caption, text, style);
}

bool DoCancel(StatusState& s);

// Takes what the user did: the button asks to cancel, the close box too and closes the window
// when the answer is yes. Answers whether the window is gone.
bool Pump(StatusState& s) {
  // Drains every pending input with zero-wait polls, and every input goes through DoCancel. Only a
  // close with a confirmed cancel destroys the display; once cancelled, DoCancel answers at once,
  // so any later close destroys it without asking.
  while (s.display) {
    const platform::StatusInput input = s.display->Poll(0);
    if (input == platform::StatusInput::None) break;
    const bool cancelled = DoCancel(s);
    if (input == platform::StatusInput::CloseRequested && cancelled) Destroy(s);
  }
  return s.quitSeen;
}

bool AskOn(StatusState& s, std::string_view question, bool defaultNo) {
  const std::string caption = s.display ? s.view.title : std::string();
  s.view.line = Cut(question, kLineLimit);
  Draw(s, true);
  platform::MessageBoxStyle style;
  style.buttons = platform::MessageButtons::YesNo;
  style.icon = platform::MessageIcon::Question;
  // defaultNo selects the second button, index 1.
  style.defaultButton = defaultNo ? 1 : 0;
  const bool yes = Box(s, caption, question, style) == platform::MessageAnswer::Yes;
  // The answer is appended and the line cut again: a question of 95 bytes or more leaves no room,
  // so " Yes." or " No." is dropped from the line.
  s.view.line = Cut(s.view.line + (yes ? " Yes." : " No."), kLineLimit);
  Draw(s, true);
  return yes;
}

bool DoCancel(StatusState& s) {
  // Counted before the early return so that presses after a confirmed cancel still end the Done
  // wait.
  ++s.cancelRequests;
  // After a confirmed cancel no question is asked again and the hooks do not run a second time.
  if (s.cancelled) return true;
  bool yes = false;
  if (s.display && !s.display->Interactive() &&
      platform::ProcessMessageBoxes().ScriptedAnswersLeft() == 0) {
    // Nobody can answer the question (no terminal, no scripted answer): the press itself, a
    // signal sent to the program, is the answer.
    yes = true;
    s.view.line = Cut(std::string(kCancelQuestion) + " Yes.", kLineLimit);
    Draw(s, true);
  } else {
    const uint32_t pressesBefore = s.display ? s.display->Presses() : 0;
    yes = AskOn(s, kCancelQuestion, true);
    // Ctrl-C again while the question waits is the surest yes.
    if (!yes && s.display && s.display->Presses() != pressesBefore) {
      yes = true;
      s.view.line = Cut(std::string(kCancelQuestion) + " Yes.", kLineLimit);
      Draw(s, true);
    }
  }
  // cancelled is set before the hooks run, so a hook that calls Cancelled() already sees true.
  if (yes) {
    s.cancelled = true;
    if (s.cancelCallback != nullptr) s.cancelCallback();
    if (s.cancelFunction) s.cancelFunction();
  }
  return s.cancelled;
}

// Returns 1 when the window is gone once the box is dismissed and pending input handled; the C
// exports pass this value back.
int ShowMessage(StatusState& s, std::string_view text, std::string_view caption, bool error) {
  platform::MessageBoxStyle style;
  style.icon = error ? platform::MessageIcon::Error : platform::MessageIcon::Information;
  Box(s, caption, text, style);
  Draw(s, true);
  return Pump(s) ? 1 : 0;
}

bool OpenWith(std::string_view title, std::string_view footer, bool window,
              MoxStatusCancel callback, std::function<void()> function) {
  StatusState& s = State();
  // A second open fails and leaves the first untouched; a maker returning null also fails with no
  // state changed.
  if (s.display) return false;
  auto display = MakeFrontEnd(window, title);
  if (!display) return false;
  s.display = std::move(display);
  // The view is reset whole, dropping progress and button text from an earlier run.
  s.view = platform::StatusView{};
  s.view.title = std::string(title);
  s.view.footer = Cut(footer, kFooterLimit);
  s.view.line = "Loading...";
  s.cancelCallback = callback;
  s.cancelFunction = std::move(function);
  s.cancelled = false;
  s.quitSeen = false;
  s.progressStarted = false;
  s.unit = "frames";
  Draw(s, true);
  // Handles input already waiting, so a press during opening is seen at once.
  Pump(s);
  return true;
}

int CloseStatus(StatusState& s, bool keepOpen) {
  // Returns 0 only when nothing is open and no window was closed; a status whose window the user
  // closed still counts as closed and has its hooks cleared.
  if (!s.display && !s.quitSeen) return 0;
  if (s.display) {
    if (s.owner != nullptr) {
      const std::string report = Report();
      // The report is sent with its terminator, hence the size plus one.
      CopyData(s.owner, reinterpret_cast<intptr_t>(s.display->Handle()), 0x1234,
               static_cast<uint32_t>(report.size() + 1), report.c_str());
    }
    // The Done wait needs someone able to press the button, and StatusInit can ask to skip it.
    if (!s.closeAtOnce && keepOpen && s.display->Interactive()) {
      s.cancelled = true;  // the button no longer asks
      s.view.button = "&Done";
      s.view.progress.reset();
      Draw(s, true);
      // Since cancelled is now true, DoCancel no longer asks, so the first press or close changes
      // the count and ends the loop; each poll waits up to 100 ms.
      const uint8_t requests = s.cancelRequests;
      while (s.display && s.cancelRequests == requests) {
        const platform::StatusInput input = s.display->Poll(100);
        if (input != platform::StatusInput::None) DoCancel(s);
      }
    }
    Destroy(s);
  }
  s.cancelCallback = nullptr;
  s.cancelFunction = nullptr;
  s.quitSeen = false;
  return 1;
}

}  // namespace

bool Open(std::string_view title, std::string_view footer, const Options& options,
          std::function<void()> onCancel) {
  std::lock_guard guard(Lock());
  if (!OpenWith(title, footer, options.window, nullptr, std::move(onCancel))) return false;
  // Set after OpenWith, which resets the unit to "frames".
  State().unit = options.unit;
  return true;
}

bool IsOpen() {
  std::lock_guard guard(Lock());
  return State().display != nullptr;
}

void Line(std::string_view text) {
  std::lock_guard guard(Lock());
  StatusState& s = State();
  if (!s.display) return;
  s.view.line = Cut(text, kLineLimit);
  Draw(s, false);
  Pump(s);
}

void Progress(uint64_t done, uint64_t total, std::string_view text) {
  std::lock_guard guard(Lock());
  StatusState& s = State();
  if (!s.display) return;
  const auto now = Clock::now();
  if (!s.progressStarted) {
    s.progressStarted = true;
    s.progressStart = now;
  }
  platform::StatusProgress progress;
  progress.done = done;
  progress.total = total;
  progress.unit = s.unit;
  const double seconds = std::chrono::duration<double>(now - s.progressStart).count();
  // The rate settles after half a second; before that it jumps too much to be worth showing.
  if (seconds >= 0.5 && done > 0) {
    // Example: 50 of 200 frames after 2 s gives 25 per second and (150 / 25 + 0.5) truncated, that
    // is 6 seconds left.
    progress.perSecond = static_cast<double>(done) / seconds;
    // An unknown total (0) or a count past the total leaves secondsLeft unset and shows only the
    // rate.
    if (total >= done) {
      progress.secondsLeft =
          static_cast<int64_t>(static_cast<double>(total - done) / progress.perSecond + 0.5);
    }
  }
  s.view.progress = progress;
  s.view.line = Cut(text, kLineLimit);
  // Forced only by a call that reaches a known total; with total 0 the draw is never forced.
  Draw(s, total > 0 && done >= total);
  Pump(s);
}

bool Ask(std::string_view question, bool defaultNo) {
  std::lock_guard guard(Lock());
  StatusState& s = State();
  const bool yes = AskOn(s, question, defaultNo);
  Pump(s);
  return yes;
}

void Message(std::string_view text, bool error) {
  std::lock_guard guard(Lock());
  StatusState& s = State();
  ShowMessage(s, text, s.display ? s.view.title : std::string(), error);
}

bool Cancelled() {
  std::lock_guard guard(Lock());
  StatusState& s = State();
  Pump(s);
  return s.cancelled;
}

void Close(bool keepOpen) {
  std::lock_guard guard(Lock());
  CloseStatus(State(), keepOpen);
}

std::string Report() {
  std::lock_guard guard(Lock());
  const StatusState& s = State();
  // Example: title "Converting", footer "input.avi" and line "Loading..." give "Converting -
  // input.avi\r\n  Loading...". The view is not cleared on close, so the last run's texts are
  // still read then.
  return s.view.title + " - " + s.view.footer + "\r\n  " + s.view.line;
}

void MediaMessage(const char* text, int kind) {
  const std::string_view message = text == nullptr ? std::string_view() : std::string_view(text);
  // A null text becomes empty. Every kind other than 0 to 3 becomes an information box, not only
  // 4.
  switch (kind) {
    case 0:
    case 1:
    case 3:
      Line(message);
      break;
    case 2:
      Message(message, true);
      break;
    default:
      Message(message, false);
      break;
  }
}

uint8_t FrameInputMessage(const char* text, int kind) {
  MediaMessage(text, kind);
  // Only kind 0 asks Cancelled(); any other kind answers 0 without calling it.
  return kind == 0 && Cancelled() ? 1 : 0;
}

void SetFrontEndMaker(FrontEndMaker maker) {
  std::lock_guard guard(Lock());
  Maker() = std::move(maker);
}

std::unique_ptr<platform::StatusDisplay> MakeFrontEnd(bool window, std::string_view title) {
  // The maker is copied under the lock and called from the copy, so a SetFrontEndMaker during the
  // call does not change it; a window that cannot be created falls back to the terminal.
  FrontEndMaker maker;
  {
    std::lock_guard guard(Lock());
    maker = Maker();
  }
  if (maker) return maker(window, title);
  if (window && platform::StatusWindowPossible()) {
    if (auto shown = platform::CreateStatusWindow(title)) return shown;
  }
  return platform::CreateTerminalStatus();
}

}  // namespace base::status

using base::status::Lock;
using base::status::State;

// Only records settings read later, at close and by StatusGetHWND; the module comes back
// unchanged.
extern "C" void* StatusInit(void* module, void* owner, int closeAtOnce) {
  std::lock_guard guard(Lock());
  auto& s = State();
  s.module = module;
  s.owner = owner;
  s.closeAtOnce = closeAtOnce != 0;
  return module;
}

extern "C" int StatusOpen(const char* title, const char* footer, MoxStatusCancel cancel) {
  std::lock_guard guard(Lock());
  // C tools had a window: they get one where a display exists.
  return base::status::OpenWith(title == nullptr ? "" : title, footer == nullptr ? "" : footer,
                                true, cancel, nullptr)
             ? 1
             : 0;
}

extern "C" int StatusSet(const char* text) {
  std::lock_guard guard(Lock());
  auto& s = State();
  // With no display, answers 1 if the user closed the window, so a C tool's loop sees the close on
  // its next call.
  if (!s.display) return s.quitSeen ? 1 : 0;
  s.view.line = base::status::Cut(text == nullptr ? "" : text, base::status::kLineLimit);
  base::status::Draw(s, false);
  return base::status::Pump(s) ? 1 : 0;
}

extern "C" int StatusCheck(void) {
  std::lock_guard guard(Lock());
  return base::status::Pump(State()) ? 1 : 0;
}

// Takes no lock here; Ask takes it.
extern "C" int StatusAsk(const char* question, int defaultNo) {
  return base::status::Ask(question == nullptr ? "" : question, defaultNo != 0) ? 1 : 0;
}

extern "C" int StatusMessage(const char* text, int error) {
  std::lock_guard guard(Lock());
  auto& s = State();
  return base::status::ShowMessage(s, text == nullptr ? "" : text,
                                   s.display ? s.view.title : std::string(), error != 0);
}

extern "C" int StatusMessageTitle(const char* text, const char* caption, int error) {
  std::lock_guard guard(Lock());
  return base::status::ShowMessage(State(), text == nullptr ? "" : text,
                                   caption == nullptr ? "" : caption, error != 0);
}

extern "C" int StatusDoCancel(void) {
  std::lock_guard guard(Lock());
  return base::status::DoCancel(State()) ? 1 : 0;
}

// With no display, answers the owner from StatusInit, which may be null.
extern "C" void* StatusGetHWND(void) {
  std::lock_guard guard(Lock());
  auto& s = State();
  return s.display ? s.display->Handle() : s.owner;
}

extern "C" int StatusClose(int keepOpen) {
  std::lock_guard guard(Lock());
  return base::status::CloseStatus(State(), keepOpen != 0);
}
