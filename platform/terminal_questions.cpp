// Questions typed on the terminal.
#include "platform/terminal_questions.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

// Lower-case names that TerminalAnswer matches typed prefixes against and TerminalPrompt
// capitalises for the default; a value outside the listed ones is named "ok".
std::string_view ButtonName(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok: return "ok";
    case MessageAnswer::Cancel: return "cancel";
    case MessageAnswer::Abort: return "abort";
    case MessageAnswer::Retry: return "retry";
    case MessageAnswer::Ignore: return "ignore";
    case MessageAnswer::Yes: return "yes";
    case MessageAnswer::No: return "no";
  }
  return "ok";
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every byte up to the space counts as a blank, control characters too, so a "\r" left by a CRLF
// line end is dropped.
std::string_view TrimmedBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

void Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  // Flushed at once so a prompt is visible before the read that waits for its answer.
  std::fflush(stderr);
}

}  // namespace

TerminalInput::TerminalInput() {
  if (::isatty(STDIN_FILENO) == 1) {
    fd_ = STDIN_FILENO;
    return;
  }
  // Owned, and closed by the destructor, only when this open succeeds; standard input is never
  // closed.
  fd_ = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  owned_ = fd_ >= 0;
}

TerminalInput::~TerminalInput() {
  if (owned_) ::close(fd_);
}

TerminalInput::Read TerminalInput::ReadLine(std::string& line, int waitMs) {
  line.clear();
  if (fd_ < 0) return Read::End;
  pollfd ready{fd_, POLLIN, 0};
  const int polled = ::poll(&ready, 1, waitMs);
  // A signal during the wait, such as Ctrl-C, gives Interrupted so the caller can answer the box
  // at once; any other poll failure ends input.
  if (polled < 0) return errno == EINTR ? Read::Interrupted : Read::End;
  if (polled == 0) return Read::Nothing;
  // A terminal in line mode hands over whole lines; bytes are taken one at a time so nothing
  // after the line end is consumed.
  while (true) {
    char c = 0;
    const ssize_t got = ::read(fd_, &c, 1);
    if (got < 0 && errno == EINTR) return Read::Interrupted;
    // End of input after some bytes still gives that partial line; with none it is End.
    if (got <= 0) return line.empty() ? Read::End : Read::Line;
    if (c == '\n') return Read::Line;
    // Bytes past 4096 are read and dropped until the line end, so a long line cannot grow without
    // limit.
    if (line.size() < 4096) line += c;
  }
}

void TerminalInput::DiscardTyped() {
  // TCIFLUSH drops bytes the terminal has received but nobody has read yet.
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

std::string TerminalPrompt(std::string_view caption, std::string_view text,
                           const MessageBoxStyle& style) {
  std::string prompt;
  if (!caption.empty()) {
    prompt.append(caption);
    prompt += ": ";
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      prompt += '\n';
    } else {
      prompt += text[i];
    }
  }
  const auto buttons = ButtonsOf(style.buttons);
  if (buttons.size() < 2) return prompt + "\n";
  const MessageAnswer preferred = DefaultAnswer(style);
  prompt += " [";
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) prompt += '/';
    std::string name(ButtonName(buttons[i]));
    // Upper-cases the first letter of the default: caption "Save", text "Go on?" and a Yes/No box
    // whose default is No give "Save: Go on? [yes/No] ".
    if (buttons[i] == preferred) name[0] = static_cast<char>(name[0] - 'a' + 'A');
    prompt += name;
  }
  return prompt + "] ";
}

std::optional<MessageAnswer> TerminalAnswer(std::string_view typed, const MessageBoxStyle& style) {
  typed = TrimmedBlanks(typed);
  if (typed.empty()) return DefaultAnswer(style);
  for (MessageAnswer answer : ButtonsOf(style.buttons)) {
    const std::string_view name = ButtonName(answer);
    // Buttons are tried in ButtonsOf order and the first whose name starts with the typed text,
    // ignoring case, wins: "Y" gives Yes, "n" No, "maybe" nothing.
    if (typed.size() > name.size()) continue;
    bool prefix = true;
    for (size_t i = 0; i < typed.size() && prefix; ++i) prefix = Lower(typed[i]) == name[i];
    if (prefix) return answer;
  }
  return std::nullopt;
}

MessageAnswer TerminalMessageBox::Show(std::string_view caption, std::string_view text,
                                       const MessageBoxStyle& style) {
  const auto buttons = ButtonsOf(style.buttons);
  const std::string prompt = TerminalPrompt(caption, text, style);
  Write(prompt);
  // No read: a single-button box is answered by its only button once written.
  if (buttons.size() < 2) return buttons[0];
  while (true) {
    std::string line;
    switch (input_.ReadLine(line, -1)) {
      case TerminalInput::Read::Line:
        if (const auto answer = TerminalAnswer(line, style)) return *answer;
        Write(prompt);
        // An answer naming no button writes the prompt again and waits for another line.
        continue;
      case TerminalInput::Read::Interrupted: {
        Write("\n");
        for (MessageAnswer b : buttons) {
          if (b == MessageAnswer::Cancel) return b;
        }
        return DefaultAnswer(style);
      }
      case TerminalInput::Read::Nothing:
        continue;
      case TerminalInput::Read::End:
        Write("\n");
        return DefaultAnswer(style);
    }
  }
}

}  // namespace platform
