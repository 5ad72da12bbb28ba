// Lists of sound sources: list files (one source per line, with start, end and repeat
// switches) and numbered sequences of files. Entries are opened one after the other in the
// list's output format and delivered as they come.
#include <moxutil_owners.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/path.h"
#include "sound/sound_input.h"
#include "sound/sound_readers.h"

namespace sound {

namespace {

bool EndsWithNoCase(const std::string& name, const char* extension) {
  const size_t n = std::strlen(extension);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char a = name[name.size() - n + i];
    const char b = extension[i];
    if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) return false;
  }
  return true;
}

// -v, with the most negative value negated to itself (it stays a frame or time far beyond any
// end).
int32_t Negated(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }
uint64_t Magnitude(int32_t v) { return v < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v); }

// The list-line reader: repeated lines, numbered sequences, then the next line of the list
// file (or the name given to SFileOpen when there is no list file).
struct ListLines {
  MoxFile* file = nullptr;
  std::string directName;
  bool directUsed = false;
  int32_t repeatsLeft = 0;
  std::string repeatedLine;
  int32_t repeatedStart = 0;
  int32_t repeatedEnd = 0;
  std::string pattern;
  // 64 bits: a sequence that ends at the largest 32-bit number must not count on past it.
  int64_t nextNumber = 0;
  int64_t lastNumber = -1;

  void Rewind() {
    if (file) MoxFileSetPos(file, 0);
    directUsed = false;
    repeatsLeft = 0;
    nextNumber = 0;
    lastNumber = -1;
  }

  // An empty name ends the list.
  std::string Next(int32_t* start, int32_t* end) {
    for (;;) {
      if (repeatsLeft > 0) {
        --repeatsLeft;
        *start = repeatedStart;
        *end = repeatedEnd;
        return repeatedLine;
      }
      if (nextNumber <= lastNumber) {
        *start = 0;
        *end = 0;
        return ExpandNumbered(pattern, static_cast<int32_t>(nextNumber++));
      }
      char line[MOX_PATH_SIZE] = {};
      if (file) {
        if (MoxFileAtEnd(file)) {
          MoxFileSetPos(file, 0);
          return {};
        }
        MoxFileGetLine(file, line, 128);
      } else {
        if (directUsed) return {};
        directUsed = true;
        std::snprintf(line, sizeof line, "%s", directName.c_str());
      }
      const int32_t s = GetSwitchNum(line, 'S', 0);
      const int32_t e = GetSwitchNum(line, 'E', 0);
      const int32_t repeats = GetSwitchNum(line, 'L', 1);
      Trim(line);
      if (line[0] == '#' || line[0] == '\0') continue;
      std::string text(line);
      const size_t question = text.find('?');
      if (question != std::string::npos) {
        int32_t first = s;
        int32_t last = e;
        const size_t star = text.find('*', question);
        if (star != std::string::npos) {
          const std::string numbers = text.substr(star + 1);
          text.resize(star);
          Trim(text.data());
          text.resize(std::strlen(text.c_str()));
          first = static_cast<int32_t>(std::strtol(numbers.c_str(), nullptr, 10));
          const size_t dash = numbers.find('-');
          last = dash != std::string::npos ? static_cast<int32_t>(std::strtol(numbers.c_str() + dash + 1, nullptr, 10))
                                           : first;
        }
        if (last <= 0 || last < first) last = first;
        pattern = text;
        nextNumber = first;
        lastNumber = last;
        continue;
      }
      repeatsLeft = std::max(repeats, 1) - 1;
      repeatedLine = text;
      repeatedStart = s;
      repeatedEnd = e;
      *start = s;
      *end = e;
      return text;
    }
  }
};

class ListReader final : public SoundReader {
 public:
  ListReader(mox::FilePtr file, std::string directName, int32_t track, std::vector<std::string> lists)
      : file_(std::move(file)), track_(track), lists_(std::move(lists)) {
    lines_.file = file_.get();
    lines_.directName = std::move(directName);
  }

  // Measures the list: every entry that opens is counted (the first fills in the output format
  // the caller left open). False when nothing in it opens.
  bool Measure(SoundSource& r, SoundSourceState& s, uint32_t rate, uint32_t bits, uint32_t channels) {
    SetText(r.kindName, "List");
    uint64_t total = 0;
    bool first = true;
    for (;;) {
      int32_t start = 0;
      int32_t end = 0;
      const std::string name = lines_.Next(&start, &end);
      if (name.empty()) break;
      const mox::SoundSourcePtr entry(OpenEntry(name, rate, bits, channels, Negated(start), Negated(end), s));
      // A line that does not open fails the same way each time it is repeated.
      if (!entry) {
        lines_.repeatsLeft = 0;
        continue;
      }
      if (first) {
        if (rate == 0) rate = entry->outputRate;
        if (bits != 8 && bits != 16) bits = entry->outputBits;
        if (channels != 1 && channels != 2) channels = entry->outputChannels;
        r.outputRate = rate;
        r.outputBits = bits;
        r.outputChannels = channels;
        r.outputFrameBytes = channels * bits / 8;
        first = false;
      }
      // The repeats of a line are the same entry again: counted, not opened, however many.
      total += Converted(entry->state->total, *entry) * (uint64_t{1} + static_cast<uint32_t>(lines_.repeatsLeft));
      lines_.repeatsLeft = 0;
    }
    lines_.Rewind();
    if (total == 0) {
      Report(s, "No files in the list file.", 2);
      return false;
    }
    r.sourceRate = r.outputRate;
    r.sourceBits = r.outputBits;
    r.sourceChannels = r.outputChannels;
    s.total = total;
    return true;
  }

  size_t Get(SoundSourceState&, size_t) override { return 0; }  // lists deliver output bytes

  void Reset(SoundSourceState&) override {
    lines_.Rewind();
    entry_.reset();
  }

  bool DeliversOutput() const override { return true; }

  uint32_t GetOutput(SoundSource& r, SoundSourceState& s, uint8_t* out, uint32_t count) override {
    count = static_cast<uint32_t>(std::min<uint64_t>(count, s.remaining));
    uint32_t written = 0;
    while (written < count && !r.done) {
      if (!entry_ && !NextEntry(r, s)) break;
      if (!entry_) continue;
      const uint32_t got = SFileGet(entry_.get(), out + written, count - written);
      written += got;
      s.remaining -= std::min<uint64_t>(got, s.remaining);
      if (entry_->done || got == 0) entry_.reset();
      if (s.remaining == 0) r.done = 1;
    }
    return written;
  }

 private:
  SoundSource* OpenEntry(const std::string& name, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                         int32_t end, const SoundSourceState& s) {
    return OpenSource(name.c_str(), rate, bits, channels, start, end, track_, 0, 0, nullptr, s.depth + 1, lists_);
  }

  // Opens the next entry that has something to deliver past the pending skip. False at the end
  // of the list (which is then done); true with no entry when a line is to be tried again.
  bool NextEntry(SoundSource& r, SoundSourceState& s) {
    int32_t start = 0;
    int32_t end = 0;
    const std::string name = lines_.Next(&start, &end);
    if (name.empty()) {
      r.done = 1;
      return false;
    }
    mox::SoundSourcePtr entry(OpenEntry(name, r.outputRate, r.outputBits, r.outputChannels, Negated(start), Negated(end), s));
    if (!entry) {
      lines_.repeatsLeft = 0;
      return true;
    }
    const uint64_t length = Converted(entry->state->total, *entry);
    if (length == 0) {
      lines_.repeatsLeft = 0;  // nothing to deliver, however often
      return true;
    }
    if (s.skip > 0) {
      if (length <= s.skip) {
        s.skip -= length;
        // Repeats of this line that lie wholly inside the skip are passed over unopened.
        const uint64_t whole = std::min<uint64_t>(static_cast<uint32_t>(lines_.repeatsLeft), s.skip / length);
        lines_.repeatsLeft -= static_cast<int32_t>(whole);
        s.skip -= whole * length;
        return true;
      }
      const uint64_t perSecond = uint64_t{r.outputRate} * r.outputFrameBytes;
      const uint64_t ms = perSecond ? s.skip * 1000 / perSecond : 0;
      entry.reset();
      s.skip = 0;
      entry.reset(OpenEntry(name, r.outputRate, r.outputBits, r.outputChannels,
                            Negated(static_cast<int32_t>(std::min<uint64_t>(Magnitude(start) + ms, 0x7FFFFFFF))),
                            Negated(end), s));
      if (!entry) return true;
    }
    entry_ = std::move(entry);
    return true;
  }

  mox::FilePtr file_;  // the list file, none for a sequence given directly
  ListLines lines_;
  mox::SoundSourcePtr entry_;
  int32_t track_ = 0;
  std::vector<std::string> lists_;  // full names of the list files this list lies in, its own last
};

OpenResult OpenList(mox::FilePtr file, const SoundRequest& request, SoundSource& r, SoundSourceState& s,
                    std::vector<std::string> lists) {
  auto reader = std::make_unique<ListReader>(std::move(file), request.name, request.track, std::move(lists));
  ListReader& list = *reader;
  // The state owns the reader from here, so a list that opens nothing is closed with it.
  s.reader = std::move(reader);
  if (!list.Measure(r, s, request.rate, request.bits, request.channels)) return OpenResult::Refused;
  SetText(r.fileName, request.name);
  return OpenResult::Opened;
}

}  // namespace

OpenResult OpenNumberedSequence(const SoundRequest& request, SoundSource& r, SoundSourceState& s) {
  if (request.name.find('?') == std::string::npos) return OpenResult::NotMine;
  return OpenList(nullptr, request, r, s, request.enclosing);
}

OpenResult OpenListFile(const SoundRequest& request, SoundSource& r, SoundSourceState& s) {
  if (!EndsWithNoCase(request.name, ".lst")) return OpenResult::NotMine;
  // A list met again inside itself would expand once more at every level for each line that
  // names it: there it opens nothing.
  const std::string identity = platform::FullPath(request.name).value_or(request.name);
  const auto& enclosing = request.enclosing;
  if (std::find(enclosing.begin(), enclosing.end(), identity) != enclosing.end()) return OpenResult::NotMine;
  mox::FilePtr file(MoxFileOpen(4096, request.name.c_str(), MOXFILE_READ));
  if (!file) return OpenResult::NotMine;
  std::vector<std::string> lists = enclosing;
  lists.push_back(identity);
  return OpenList(std::move(file), request, r, s, std::move(lists));
}

}  // namespace sound
