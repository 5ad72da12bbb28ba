// Lists as a frame input: list files (".lst") and numbered sequences of inputs. Every member is
// opened once when the list opens, to learn its frames and to refuse the list when one of them
// cannot be read; the frames then come member after member, each member's range and repeats
// applied. Member names are content names: they are found as scripts find theirs.
#include <algorithm>

#include "media/frame_readers.h"
#include "media/list_lines.h"
#include "media/open_progress.h"

namespace media {

namespace {

// Lists may name lists; a list that names itself stops here instead of recursing forever.
constexpr int kMaxNesting = 8;
thread_local int g_nesting = 0;

constexpr uint32_t kLastFrame = 16777215;

struct Nesting {
  Nesting() { ++g_nesting; }
  ~Nesting() { --g_nesting; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
};

bool MemberExists(const std::string& name) { return InputExists(name, NameMode::Legacy); }


class ListFrames final : public FrameReader {
 public:
  bool Open(std::vector<ListLine> lines, std::string& error) {
    if (g_nesting >= kMaxNesting) {
      error = "lists nested too deep (a list that names itself?)";
      return false;
    }
    const Nesting nesting;
    ListMembers members(std::move(lines), MemberExists);
    ListMember member;
    uint64_t total = 0;
    bool first = true;
    while (members.Next(member, error)) {
      // Said once for each use of the line, as its repeats come from the list one by one.
      for (uint32_t k = 0; k < std::max<uint32_t>(member.times, 1); ++k) TellStatus("Opening " + member.name + "...");
      std::string memberError;
      const FactsOnly factsOnly;  // the member is closed again below
      auto reader = OpenFrameInput(member.name, NameMode::Legacy, memberError);
      if (!reader) {
        error = MemberExists(member.name) ? member.name + ": " + memberError : "missing picture '" + member.name + "'";
        return false;
      }
      const FrameFacts f = reader->Facts();
      Entry entry;
      entry.name = member.name;
      entry.times = member.times;
      uint32_t from = member.first == 0 ? 1 : member.first;
      uint32_t to = member.last == 0 ? kLastFrame : member.last;
      from = std::min(from, f.frames);
      to = std::min(to, f.frames);
      entry.skip = from == 0 ? 0 : from - 1;
      entry.frames = f.frames == 0 ? 0 : std::max(to, from) - from + 1;
      total += uint64_t{entry.frames} * entry.times;
      facts_.width = std::max(facts_.width, f.width);
      facts_.height = std::max(facts_.height, f.height);
      facts_.bits = std::max(facts_.bits, f.bits);
      facts_.hasSound = facts_.hasSound || f.hasSound;
      facts_.hasAlpha = facts_.hasAlpha || f.hasAlpha;
      facts_.fileSize += f.fileSize;
      if (first) {
        facts_.rateNumerator = f.rateNumerator;
        facts_.rateDenominator = f.rateDenominator;
        frameRate_ = reader->FrameRate();
        first = false;
      }
      if (entry.frames > 0) entries_.push_back(std::move(entry));
    }
    if (!error.empty()) return false;
    if (total == 0) {
      error = "No files in the list file.";
      return false;
    }
    facts_.frames = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    return true;
  }

  bool Get(Picture& picture, std::string& error) override {
    for (;;) {
      if (!member_) {
        if (entry_ >= entries_.size()) return false;
        const Entry& e = entries_[entry_];
        TellStatus("Opening " + e.name + "...");
        member_ = OpenFrameInput(e.name, NameMode::Legacy, error);
        if (!member_) {
          error = e.name + ": " + error;
          return false;
        }
        for (uint32_t k = 0; k < e.skip; ++k) {
          if (!member_->Get(picture, error)) break;
        }
        left_ = e.frames;
      }
      if (left_ > 0 && member_->Get(picture, error)) {
        --left_;
        return true;
      }
      if (!error.empty()) {
        error = entries_[entry_].name + ": " + error;
        return false;
      }
      // This use of the member is over: again for its repeats, else the next member.
      member_.reset();
      if (++timesDone_ >= entries_[entry_].times) {
        timesDone_ = 0;
        ++entry_;
      }
    }
  }

  bool Reset(std::string&) override {
    member_.reset();
    entry_ = 0;
    timesDone_ = 0;
    left_ = 0;
    return true;
  }

  std::unique_ptr<FrameReader> Again() const override {
    auto again = std::make_unique<ListFrames>();
    again->entries_ = entries_;
    again->facts_ = facts_;
    again->frameRate_ = frameRate_;
    return again;
  }

  int32_t FrameRate() const override { return frameRate_; }
  FrameFacts Facts() const override { return facts_; }

 private:
  struct Entry {
    std::string name;
    uint32_t skip = 0;
    uint32_t frames = 0;
    uint32_t times = 1;
  };

  std::vector<Entry> entries_;
  FrameFacts facts_;
  int32_t frameRate_ = 0;
  std::unique_ptr<FrameReader> member_;
  size_t entry_ = 0;
  uint32_t timesDone_ = 0;
  uint32_t left_ = 0;
};

}  // namespace

bool IsListName(const std::string& name) {
  return name.find('?') != std::string::npos || EndsWithNoCase(name, ".lst");
}

std::unique_ptr<FrameReader> OpenList(const std::string& name, mox::FilePtr, NameMode mode, std::string& error) {
  std::vector<ListLine> lines;
  if (name.find('?') != std::string::npos) {
    lines.push_back({name, 0, 0, 1});
  } else {
    mox::FilePtr file = OpenInput(name, mode);
    std::vector<uint8_t> text;
    // An unopenable list file is left to the other readers, which say what is wrong with it.
    if (!file) return nullptr;
    if (!ReadWhole(*file, text, error)) return nullptr;
    lines = ParseListText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  }
  auto reader = std::make_unique<ListFrames>();
  if (!reader->Open(std::move(lines), error)) return nullptr;
  return reader;
}

}  // namespace media
