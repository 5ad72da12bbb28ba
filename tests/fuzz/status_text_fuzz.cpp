// The status front ends take outside text: answers typed on the terminal, and status lines,
// footers and button labels made of file names. The first bytes pick the box's buttons and
// default button and the progress figures; the rest is the text. A typed answer must name one
// of the box's buttons or none; the figures and the window picture must hold any text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/status_display.h"
#include "platform/status_window_picture.h"
#include "platform/terminal_questions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 2 + 8 + 8 + 1;
  if (size < kHead) return 0;
  platform::MessageBoxStyle style;
  style.buttons = static_cast<platform::MessageButtons>(data[0] % 6);
  style.defaultButton = static_cast<int8_t>(data[1]);
  platform::StatusProgress progress;
  std::memcpy(&progress.done, data + 2, 8);
  std::memcpy(&progress.total, data + 10, 8);
  progress.perSecond = static_cast<double>(progress.done % 100000) / 7.0;
  progress.secondsLeft = static_cast<int64_t>(progress.total % 1000000) - 1;
  const int width = data[18];
  const std::string_view text(reinterpret_cast<const char*>(data + kHead), size - kHead);

  if (const auto answer = platform::TerminalAnswer(text, style)) {
    const auto buttons = platform::ButtonsOf(style.buttons);
    if (std::find(buttons.begin(), buttons.end(), *answer) == buttons.end()) std::abort();
  }
  (void)platform::TerminalPrompt(text, text, style);
  (void)platform::FormatProgress(progress, width);

  platform::StatusView view;
  view.line = std::string(text.substr(0, 95));
  view.footer = std::string(text.substr(text.size() / 2));
  view.button = std::string(text.substr(0, 12));
  if ((data[0] & 0x80) != 0) view.progress = progress;
  const auto layout = platform::LayoutStatusWindow();
  const auto pixels = platform::DrawStatusWindow(view, layout, (data[1] & 1) != 0);
  if (pixels.size() != static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height)) std::abort();
  return 0;
}
