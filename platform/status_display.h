#pragma once
// Where the status of a long run is shown: the front ends of the library's status window and
// dialog runner. Two real ones: the terminal (a progress line on standard error, questions
// answered on the terminal, Ctrl-C as the Cancel button, plain lines when standard error is not
// a terminal) and, where a display exists, an SDL window with the same texts and a button.
//
// A front end only shows what it is given and reports what the user did; what a press of the
// button means (the "Do you want to cancel?" question, closing) is decided by its caller. It is
// used from one thread, the one that opened it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace platform {

// How far a counted run is.
struct StatusProgress {
  uint64_t done = 0;
  uint64_t total = 0;           // 0: unknown, no bar
  double perSecond = 0;         // rate of `done`; 0 while unknown
  int64_t secondsLeft = -1;     // -1 while unknown
  std::string unit = "frames";  // what `done` counts, for the rate
};

// Everything a front end shows.
struct StatusView {
  std::string title;
  std::string footer;
  std::string line;                       // the status line
  std::optional<StatusProgress> progress;  // with a bar, percentage, rate and time left
  std::string button = "&Cancel";         // the button's label, '&' before its access key
};

enum class StatusInput {
  None,
  ButtonPressed,   // the button, Ctrl-C on the terminal
  CloseRequested,  // the window's close box
};

class StatusDisplay {
 public:
  virtual ~StatusDisplay() = default;

  // Shows the view. Front ends may skip redraws that come too fast; `force` never skips.
  virtual void Show(const StatusView& view, bool force) = 0;
  // The next input of the user, waiting at most `waitMs` milliseconds for one (0: only what
  // is already there).
  virtual StatusInput Poll(uint32_t waitMs) = 0;
  // A user is there to press the button (a terminal to type on, a window to click): waiting for
  // a press may end.
  virtual bool Interactive() const = 0;
  // A message box over the front end (scripted answers first, see platform/message_box.h).
  virtual MessageAnswer Box(std::string_view caption, std::string_view text,
                            const MessageBoxStyle& style) = 0;
  // How many times the button was pressed since the front end opened, counting presses made
  // while a box is open (Ctrl-C during a question on the terminal).
  virtual uint32_t Presses() const = 0;
  // Leaves the screen as a finished run: the terminal ends its progress line.
  virtual void Finish() = 0;
  // The window's handle for callers that hand it on as an owner (an opaque value).
  virtual void* Handle() = 0;
};

// The terminal front end on standard error. Questions go to the terminal when standard input
// or /dev/tty is one (else they take their default answers, written as plain lines).
std::unique_ptr<StatusDisplay> CreateTerminalStatus();

// An SDL window, or null when no display server is reachable or SDL cannot open one.
std::unique_ptr<StatusDisplay> CreateStatusWindow(std::string_view title);

// True when a window could be shown: a display server is named and headless runs
// (QUARN_HEADLESS) are not asked for. Says nothing.
bool StatusWindowPossible();

// Formats the progress part of a terminal line: bar, percentage, rate and time left, fitted to
// `width` columns (the bar shrinks first).
std::string FormatProgress(const StatusProgress& progress, int width);

}  // namespace platform
