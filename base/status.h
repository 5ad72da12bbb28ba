#pragma once
// The status of a long run for the tools written in C++: progress with a bar, rate and time
// left, questions, messages and the Cancel button (Ctrl-C on the terminal). It is the status
// window the exported Status... operations drive: one per process, used from the thread that
// opened it; a tool may mix both.
//
//   base::status::Scoped status("Converting", "input.avi", {.window = wantWindow});
//   for (...) {
//     base::status::Progress(frame, frames, "input.avi");
//     if (base::status::Cancelled()) return Cancelled;   // remove the output, then leave
//   }
//
// Without an open status every call is harmless: texts go nowhere, questions and messages are
// plain message boxes (platform/message_box.h: scripted answers, else the default answer).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status_display.h"

namespace base::status {

struct Options {
  bool window = false;          // an SDL window where a display exists, else the terminal
  std::string unit = "frames";  // what Progress() counts, for the rate ("12.5 frames/s")
};

// Opens the status (StatusOpen). `onCancel` runs once when the user confirms Cancel. False when
// one is already open.
bool Open(std::string_view title, std::string_view footer, const Options& options = {},
          std::function<void()> onCancel = {});
bool IsOpen();

// The status line (StatusSet), cut to 95 characters.
void Line(std::string_view text);
// How far the run is (`total` 0 when unknown), and the status line.
void Progress(uint64_t done, uint64_t total, std::string_view text);

// A Yes/No question; true for Yes. The status line shows the question and the answer.
bool Ask(std::string_view question, bool defaultNo);
// A message box over the status, with the error or the information icon.
void Message(std::string_view text, bool error);

// Handles what the user did since the last call (a press of Cancel asks "Do you want to
// cancel?") and answers whether the run is cancelled.
bool Cancelled();

// Closes the status. With `keepOpen` (and a user to press it) the button becomes "Done" and the
// call returns once it is pressed. The final line stays on the terminal.
void Close(bool keepOpen = false);

// What the status window reports to its owner when it closes: title, " - ", footer, CR LF, two
// spaces and the status line.
std::string Report();

// The message callbacks of the media operations shown on the status: progress texts (kinds 0
// and 1) become the status line, errors (2) and warnings (4) message boxes, a declined
// overwrite (3) a line. The frame input's flavour answers non-zero once the run is cancelled.
void MediaMessage(const char* text, int kind);
uint8_t FrameInputMessage(const char* text, int kind);

// Closes the status when it goes, also on early returns.
class Scoped {
 public:
  Scoped(std::string_view title, std::string_view footer, const Options& options = {},
         std::function<void()> onCancel = {})
      : opened_(Open(title, footer, options, std::move(onCancel))) {}
  ~Scoped() {
    if (opened_) Close();
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;
  bool Opened() const { return opened_; }

 private:
  bool opened_;
};

// ---- front ends ------------------------------------------------------------------------
// The maker of the front ends of the status and the dialog runner: given whether a window is
// asked for. By default an SDL window where one is possible, else the terminal. Tests install a
// scripted one; an empty function puts the default back.
using FrontEndMaker = std::function<std::unique_ptr<platform::StatusDisplay>(bool window, std::string_view title)>;
void SetFrontEndMaker(FrontEndMaker maker);
std::unique_ptr<platform::StatusDisplay> MakeFrontEnd(bool window, std::string_view title);

}  // namespace base::status
