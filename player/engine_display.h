#pragma once
// What the script engine needs of the display window and of the system around it, typed. The
// program hands the machine one implementation; the defaults are those of a run without a
// window (unit tests, fuzzing, benchmarks): nothing to drain, no window, errors not shown.

#include <string_view>

namespace platform {
class Backend;
}

namespace player {

class EngineDisplay {
 public:
  virtual ~EngineDisplay() = default;

  // Between commands and before each line is loaded: drain the window's messages and give the
  // sound output its service call.
  virtual void Service() {}
  // After a command: wait while auto-pause is on and the window lacks the focus.
  virtual void WaitWhileInactive() {}
  // Whether a display window exists.
  virtual bool WindowExists() const { return false; }
  // Before an error box: close the display and reset the text drawing state, so the box is
  // seen even after a full-screen mode.
  virtual void CloseForError() {}
  // Prints text on the screen at the text position (VARLIST without a debug file).
  virtual void TextOut(std::string_view text) { (void)text; }
  // The error box: caption "Error", hand icon.
  virtual void ShowErrorBox(std::string_view caption, std::string_view text) {
    (void)caption;
    (void)text;
  }
  // The program's back end (the window, input, sound and message boxes); none in runs without
  // a window.
  virtual platform::Backend* Backend() { return nullptr; }
};

}  // namespace player
