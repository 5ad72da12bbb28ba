#pragma once
// Questions on the terminal. A box is written to standard error as "caption: text [yes/No] " with
// its buttons, the default one capitalised, and answered by typing a button's name or its first
// letters (any letter case); an empty line takes the default, end of input too. A box of an OK
// button alone is only written: there is nothing to choose. Ctrl-C while a box waits answers it
// with Cancel where the box has one, else with its default.

#include <optional>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace platform {

// The terminal the user types on: standard input when it is a terminal, else /dev/tty.
class TerminalInput {
 public:
  TerminalInput();
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  bool Usable() const { return fd_ >= 0; }

  enum class Read { Line, Nothing, Interrupted, End };
  // A line typed (without its line end), waiting at most `waitMs` milliseconds (-1: no limit).
  Read ReadLine(std::string& line, int waitMs);
  // Forgets what was typed ahead.
  void DiscardTyped();

 private:
  int fd_ = -1;
  bool owned_ = false;
};

class TerminalMessageBox final : public MessageBoxPresenter {
 public:
  explicit TerminalMessageBox(TerminalInput& input) : input_(input) {}
  MessageAnswer Show(std::string_view caption, std::string_view text,
                     const MessageBoxStyle& style) override;

 private:
  TerminalInput& input_;
};

// The prompt of a box as the terminal shows it.
std::string TerminalPrompt(std::string_view caption, std::string_view text,
                           const MessageBoxStyle& style);
// The button a typed answer names; the default for an empty answer; nullopt when it names none.
std::optional<MessageAnswer> TerminalAnswer(std::string_view typed, const MessageBoxStyle& style);

}  // namespace platform
