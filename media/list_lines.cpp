/*
 * Turns list text into lines with their switches and pattern names into number ranges;
 * ListMembers::Next walks the lines in order, expanding each pattern line number by number before
 * moving on, and asks its exists callback only where a pattern has no last number or no first one.
 */
#include "media/list_lines.h"

#include <moxutil.h>

#include <algorithm>
#include <cstdlib>

#include "base/numbered_name.h"

namespace media {

namespace {

// The longest line the list reader takes, as the line reader of list files hands it out.
constexpr size_t kLineBytes = 128;

}  // namespace

std::vector<ListLine> ParseListText(std::string_view text) {
  std::vector<ListLine> lines;
  size_t at = 0;
  while (at < text.size()) {
    // A line longer than the reader takes continues as the next line, as it always has.
    size_t end = at;
    while (end < text.size() && end - at < kLineBytes - 1 && text[end] != '\n') ++end;
    // The newline is skipped only when the line stopped at one, so a line cut at 127 bytes resumes
    // with its next byte: a 300-byte line gives lines of 127, 127 and 46 bytes.
    const size_t next = end < text.size() && text[end] == '\n' ? end + 1 : end;
    // Zero-filled and one byte longer than any copy, so the copied line always ends in a
    // terminator.
    char line[kLineBytes] = {};
    text.substr(at, end - at).copy(line, end - at);
    at = next;
    ListLine parsed;
    parsed.first = GetSwitchNum(line, 'S', 0);
    parsed.last = GetSwitchNum(line, 'E', 0);
    parsed.repeats = GetSwitchNum(line, 'L', 1);
    Trim(line);
    if (line[0] == '#' || line[0] == '\0') continue;
    parsed.name = line;
    lines.push_back(std::move(parsed));
  }
  return lines;
}

bool ParseNumberedPattern(const std::string& name, NumberedPattern& pattern, std::string& error) {
  const size_t question = name.find('?');
  if (question == std::string::npos) return false;
  pattern = NumberedPattern();
  pattern.pattern = name;
  const size_t star = name.find('*', question);
  if (star == std::string::npos) return true;
  const std::string range = name.substr(star + 1);
  pattern.pattern.resize(star);
  char* end = nullptr;
  const long long first = std::strtoll(range.c_str(), &end, 10);
  if (end == range.c_str() || first < 0) {
    error = "bad number range in '" + name + "'";
    return false;
  }
  pattern.first = first;
  pattern.firstGiven = first;
  if (*end == '-') {
    const char* lastText = end + 1;
    const long long last = std::strtoll(lastText, &end, 10);
    if (end == lastText || last < 0) {
      error = "bad number range in '" + name + "'";
      return false;
    }
    pattern.last = last;
  }
  if (*end != '\0') {
    error = "bad number range in '" + name + "'";
    return false;
  }
  return true;
}

bool ListMembers::Next(ListMember& member, std::string& error) {
  for (;;) {
    if (inPattern_) {
      // Without a last number only the wrap marker -1 ends the count here; the exists check below
      // ends it at the first missing member.
      const bool past = pattern_.last ? (step_ > 0 ? next_ > *pattern_.last : next_ < *pattern_.last) : next_ < 0;
      const std::string name = base::ExpandNumbered(pattern_.pattern, next_);
      if (!past && (pattern_.last || exists_(name))) {
        // The sequence ends at the largest number rather than stepping past it.
        next_ = step_ > 0 && next_ == INT64_MAX ? -1 : next_ + step_;
        member = {name, 0, 0, 1};
        return true;
      }
      inPattern_ = false;
    }
    if (line_ >= lines_.size()) return false;
    const ListLine& line = lines_[line_++];
    if (!ParseNumberedPattern(line.name, pattern_, error)) {
      if (!error.empty()) return false;
      member = {line.name, static_cast<uint32_t>(std::max(line.first, 0)), static_cast<uint32_t>(std::max(line.last, 0)),
                static_cast<uint32_t>(std::max(line.repeats, 1))};
      return true;
    }
    if (!pattern_.firstGiven && !exists_(base::ExpandNumbered(pattern_.pattern, 0))) pattern_.first = 1;
    // A '/E' count caps an ascending range: *8-20 with /E3 gives last 10.
    if (pattern_.last && line.last > 0 && *pattern_.last > pattern_.first) {
      pattern_.last = std::min<int64_t>(*pattern_.last, pattern_.first + line.last - 1);
    }
    next_ = pattern_.first;
    // A last number below the first counts down: *11-8 gives 11, 10, 9, 8.
    step_ = pattern_.last && *pattern_.last < pattern_.first ? -1 : 1;
    inPattern_ = true;
  }
}

}  // namespace media
