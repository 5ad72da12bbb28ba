// The dialog runner: the caller's work function runs on a second thread while the calling
// thread runs the dialog (a window, or the terminal), its buttons, timer and message filter.
//
// Every front-end call and every callback except the work function happens on the dialog's
// thread; a box asked for by the worker is handed to that thread and waited for, as a message
// box of another thread is modal for the dialog.
#include <moxutil.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "base/status.h"
#include "base/status_internal.h"
#include "platform/system_info.h"

namespace base::status {
namespace {

// The window messages a filter sees, by their historical numbers.
constexpr uint32_t kCloseMessage = 0x0010;
constexpr uint32_t kCommandMessage = 0x0111;
constexpr uint32_t kTimerMessage = 0x0113;
constexpr uint32_t kWorkDoneMessage = 0x8C88;
constexpr int32_t kCancelCommand = 2;
constexpr uintptr_t kTimerId = 1;

struct DialogState {
  std::mutex lock;  // guards everything below but the front end, which only the dialog's thread uses
  std::condition_variable wake;
  bool open = false;
  std::thread::id dialogThread;
  void* owner = nullptr;
  std::string caption;
  void* handle = nullptr;
  platform::StatusDisplay* display = nullptr;
  bool autoClose = false;
  bool workerFinished = false;
  bool workDonePosted = false;
  int32_t result = 0;
  MoxDialogCommand command = nullptr;
  MoxDialogTimer timer = nullptr;
  uint32_t timerPeriod = 0;
  MoxDialogFilter filter = nullptr;
  std::deque<std::function<void()>> calls;  // boxes asked for by other threads
};

DialogState& Dialog() {
  static DialogState state;
  return state;
}

std::string ProgramCaption() {
  const auto path = platform::ExecutablePath();
  if (!path) return "moxutil";
  const size_t slash = path->find_last_of('/');
  return slash == std::string::npos ? *path : path->substr(slash + 1);
}

// True when the filter consumed the message.
bool Filtered(DialogState& d, uint32_t message, uintptr_t wParam) {
  MoxDialogFilter filter;
  {
    std::lock_guard guard(d.lock);
    filter = d.filter;
  }
  return filter != nullptr && filter(d.handle, message, wParam, 0) != 0;
}

// The command callback's answer; no callback answers 0 (the dialog closes).
int32_t Command(DialogState& d, int32_t id) {
  MoxDialogCommand command;
  {
    std::lock_guard guard(d.lock);
    command = d.command;
  }
  return command != nullptr ? command(id, d.handle) : 0;
}

// Runs the dialog until it closes.
void RunDialog(DialogState& d, platform::StatusDisplay& display, platform::StatusView& view) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point nextTick = Clock::now();
  uint32_t tickPeriod = 0;
  bool finishedShown = false;
  while (true) {
    std::deque<std::function<void()>> calls;
    bool workDone = false;
    bool finished = false;
    bool autoClose = false;
    MoxDialogTimer timer = nullptr;
    {
      std::unique_lock guard(d.lock);
      const auto wakeAt = tickPeriod > 0 ? std::min(nextTick, Clock::now() + std::chrono::milliseconds(20))
                                         : Clock::now() + std::chrono::milliseconds(20);
      d.wake.wait_until(guard, wakeAt, [&] { return !d.calls.empty() || d.workDonePosted; });
      calls.swap(d.calls);
      workDone = std::exchange(d.workDonePosted, false);
      finished = d.workerFinished;
      autoClose = d.autoClose;
      timer = d.timer;
      if (d.timerPeriod != tickPeriod) {
        tickPeriod = d.timerPeriod;
        nextTick = Clock::now() + std::chrono::milliseconds(tickPeriod);
      }
    }
    for (auto& call : calls) call();
    if (workDone) {
      int32_t result;
      {
        std::lock_guard guard(d.lock);
        result = d.result;
      }
      if (result == 0 && !finishedShown) {
        finishedShown = true;
        view.button = "&Done";
        view.title = d.caption + " - Done!";
      }
      if (!Filtered(d, kWorkDoneMessage, 0)) {
        if (autoClose) return;
        display.Show(view, true);
        // Nobody could press Done: the dialog has nothing more to show.
        if (!display.Interactive()) return;
      }
    }
    const platform::StatusInput input = display.Poll(0);
    if (input == platform::StatusInput::ButtonPressed) {
      if (!Filtered(d, kCommandMessage, static_cast<uintptr_t>(kCancelCommand)) &&
          Command(d, kCancelCommand) == 0) {
        return;
      }
    } else if (input == platform::StatusInput::CloseRequested) {
      if (!Filtered(d, kCloseMessage, 0)) {
        if (finished) return;
        Command(d, kCancelCommand);  // the worker runs on: the callback decides what to do
      }
    }
    if (tickPeriod > 0 && timer != nullptr && Clock::now() >= nextTick) {
      nextTick = Clock::now() + std::chrono::milliseconds(tickPeriod);
      if (!Filtered(d, kTimerMessage, kTimerId)) timer(d.handle);
    }
  }
}

}  // namespace

platform::MessageAnswer DialogBox(std::string_view text, const platform::MessageBoxStyle& style) {
  DialogState& d = Dialog();
  std::unique_lock guard(d.lock);
  if (!d.open) {
    guard.unlock();
    return platform::ShowMessageBox("", text, style);
  }
  const std::string caption = d.caption;
  if (std::this_thread::get_id() == d.dialogThread) {
    platform::StatusDisplay* display = d.display;
    guard.unlock();
    return display->Box(caption, text, style);
  }
  // Another thread: the dialog's thread shows the box, this one waits for the answer.
  platform::MessageAnswer answer = platform::MessageAnswer::Cancel;
  bool answered = false;
  const std::string copy(text);
  d.calls.push_back([&d, &answer, &answered, caption, copy, style] {
    const platform::MessageAnswer shown = d.display != nullptr
                                              ? d.display->Box(caption, copy, style)
                                              : platform::ShowMessageBox(caption, copy, style);
    std::lock_guard inner(d.lock);
    answer = shown;
    answered = true;
    d.wake.notify_all();
  });
  d.wake.notify_all();
  d.wake.wait(guard, [&] { return answered; });
  return answer;
}

}  // namespace base::status

using base::status::Dialog;
using base::status::DialogState;

extern "C" int32_t MoxDialogInit(void* module, void* owner, void* argument, int showCommand,
                                 int autoClose, MoxDialogWork work, MoxDialogCommand command) {
  (void)module;
  (void)showCommand;  // the dialog is always shown: there is no hidden state to start in
  DialogState& d = Dialog();
  const std::string caption = base::status::ProgramCaption();
  std::unique_ptr<platform::StatusDisplay> display;
  {
    std::unique_lock guard(d.lock);
    const bool busy = d.open;
    guard.unlock();
    if (!busy && work != nullptr) display = base::status::MakeFrontEnd(true, caption);
  }
  if (!display) {
    platform::MessageBoxStyle style;
    style.icon = platform::MessageIcon::Information;
    platform::ShowMessageBox(caption, "Couldn't create window.", style);
    return 0;
  }
  platform::StatusView view;
  view.title = caption;
  view.line.clear();
  {
    std::lock_guard guard(d.lock);
    d.open = true;
    d.dialogThread = std::this_thread::get_id();
    d.owner = owner;
    d.caption = caption;
    d.display = display.get();
    d.handle = display->Handle();
    d.autoClose = autoClose != 0;
    d.workerFinished = false;
    d.workDonePosted = false;
    d.result = 0;
    d.command = command;
    d.timer = nullptr;
    d.timerPeriod = 0;
    d.filter = nullptr;
  }
  display->Show(view, true);
  void* const handle = d.handle;
  std::thread worker([&d, work, argument, handle] {
    const int32_t result = work(argument, handle);
    std::lock_guard guard(d.lock);
    d.result = result;
    if (result != 0) d.autoClose = true;
    d.workDonePosted = true;
    d.workerFinished = true;
    d.wake.notify_all();
  });
  base::status::RunDialog(d, *display, view);
  // The dialog is gone; boxes the worker still asks for are plain ones from now on, and any it
  // is waiting for are shown first.
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard guard(d.lock);
    d.open = false;
    calls.swap(d.calls);
  }
  for (auto& call : calls) call();
  // A dialog closed early (Cancel) returns once the work function has: its result is the
  // answer, and nothing may outlive the call that runs it.
  worker.join();
  display->Finish();
  std::lock_guard guard(d.lock);
  d.display = nullptr;
  d.handle = nullptr;
  d.command = nullptr;
  d.timer = nullptr;
  d.timerPeriod = 0;
  d.filter = nullptr;
  return d.result;
}

namespace {

platform::MessageBoxStyle DialogStyle(uint32_t style, platform::MessageButtons two,
                                      platform::MessageButtons one, platform::MessageIcon icon) {
  platform::MessageBoxStyle box;
  box.buttons = style >= 32 && style <= 63 ? two : one;
  box.icon = icon;
  return box;
}

}  // namespace

extern "C" int MoxDialogAsk(const char* text, uint32_t style) {
  auto box = DialogStyle(style, platform::MessageButtons::YesNoCancel,
                         platform::MessageButtons::YesNo, platform::MessageIcon::Question);
  const uint32_t low = style & 31;
  box.defaultButton = low == 0 ? 1 : low == 2 ? 2 : 0;
  switch (base::status::DialogBox(text == nullptr ? "" : text, box)) {
    case platform::MessageAnswer::Yes: return 1;
    case platform::MessageAnswer::No: return 0;
    default: return 2;
  }
}

extern "C" int MoxDialogMessage(const char* text, uint32_t style) {
  auto box = DialogStyle(style, platform::MessageButtons::OkCancel, platform::MessageButtons::Ok,
                         platform::MessageIcon::Information);
  box.defaultButton = (style & 31) == 2 ? 1 : 0;
  return base::status::DialogBox(text == nullptr ? "" : text, box) == platform::MessageAnswer::Ok ? 0 : 2;
}

extern "C" uintptr_t MoxDialogSetTimer(MoxDialogTimer timer, uint32_t periodMs) {
  DialogState& d = Dialog();
  std::lock_guard guard(d.lock);
  if (!d.open) return 0;
  d.timer = timer;
  d.timerPeriod = periodMs == 0 ? 1 : periodMs;
  d.wake.notify_all();
  return base::status::kTimerId;
}

extern "C" MoxDialogFilter MoxDialogSetFilter(MoxDialogFilter filter) {
  DialogState& d = Dialog();
  std::lock_guard guard(d.lock);
  d.filter = filter;
  return filter;
}
