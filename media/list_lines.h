#pragma once
// The members of a list: list files (one input per line, with '/S' first frame, '/E' last
// frame and '/L' repeat switches, '#' comments) and numbered sequences (a name with '?' digit
// positions, optionally followed by "*first" and "-last": pic??.bmp*8-11 names pic08.bmp to
// pic11.bmp). The parsing is pure text work; whether a member exists is asked of a callback.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media {

// One line of a list, switches taken out.
struct ListLine {
  std::string name;
  int32_t first = 0;    // '/S' (0: from the first frame)
  int32_t last = 0;     // '/E' (0: to the last frame)
  int32_t repeats = 1;  // '/L'
};

// The lines of a list file's text that name inputs (comments and empty lines left out). Each
// line is read as the line reader hands it out: at most 127 bytes.
std::vector<ListLine> ParseListText(std::string_view text);

// A numbered pattern of a name: the name up to a '*' after the first '?', the first number
// after it and the last after a '-'.
struct NumberedPattern {
  std::string pattern;
  int64_t first = 0;
  std::optional<int64_t> firstGiven;
  std::optional<int64_t> last;
};
// False when the name has no '?'. `error` is set (and false returned) when the numbers after
// the '*' are not a number range.
bool ParseNumberedPattern(const std::string& name, NumberedPattern& pattern, std::string& error);

// One input of the list with its frame range (0: the whole input).
struct ListMember {
  std::string name;
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t times = 1;  // the line's '/L': the member is used that many times in a row
};

// Walks the lines in order, and the numbers of a pattern line. A pattern with a
// last number names every number up to it (a missing member is the caller's error); without
// one it ends before the first number whose member does not exist. Without a first number the
// sequence starts at 0, or at 1 when there is no member 0.
class ListMembers {
 public:
  using Exists = std::function<bool(const std::string& name)>;
  ListMembers(std::vector<ListLine> lines, Exists exists) : lines_(std::move(lines)), exists_(std::move(exists)) {}

  // The next member; false at the end of the list, with `error` set for a bad pattern.
  bool Next(ListMember& member, std::string& error);

 private:
  std::vector<ListLine> lines_;
  Exists exists_;
  size_t line_ = 0;
  bool inPattern_ = false;
  NumberedPattern pattern_;
  int64_t next_ = 0;
  int step_ = 1;
};

}  // namespace media
