#pragma once
// Turns script text into a compiled image: comments dropped, labels recorded, every command
// word looked up once, TEXTBEGIN blocks kept as text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/image.h"
#include "player/variables.h"

namespace player {

constexpr size_t kMaxLineLength = 767;  // including the line feed
constexpr size_t kMaxLabels = 512;      // for all running scripts together

struct LoadError {
  std::string_view message;
  std::string detail;
  std::string_view tail;
  uint32_t line;  // the true source line number
};

// Splits a command line into its command word and parameter text: the word runs to the first
// blank; blanks and then one "," are skipped; the word is the text up to there, trimmed, so a
// "," after the word stays part of it.
void SplitCommandLine(std::string_view line, std::string_view& word, std::string_view& params);

// Loads `contents`, appending this script's labels to `labels` (which may already hold the
// labels of the scripts that called it). Every parameter text is lexed once; the variables its
// words name are pinned in `variables`. `beforeLine` runs before each line is read.
std::optional<LoadError> LoadScript(std::string_view contents, CompiledImage& image,
                                    std::vector<Label>& labels, VariableStore& variables,
                                    const std::function<void()>& beforeLine);

}  // namespace player
