// Numbered sequences of pictures: a name with '?' digit positions, optionally followed by
// "*first" and "-last" (pic??.png*8-11 names pic08.png to pic11.png). Without a first number
// the sequence starts at 0, or at 1 when there is no picture 0, and ends before the first
// missing number. The names are content names: they are found as scripts find theirs.
#include <cstdlib>

#include "base/numbered_name.h"
#include "media/frame_readers.h"
#include "media/pictures.h"

namespace media {

namespace {

class NumberedPictures final : public FrameReader {
 public:
  bool Open(const std::string& input, std::string& error) {
    std::string pattern = input;
    const size_t star = pattern.find('*', pattern.find('?'));
    bool explicitFirst = false;
    if (star != std::string::npos) {
      const std::string range = pattern.substr(star + 1);
      pattern.resize(star);
      char* end = nullptr;
      first_ = std::strtoll(range.c_str(), &end, 10);
      explicitFirst = true;
      if (*end == '-') {
        last_ = std::strtoll(end + 1, &end, 10);
        hasLast_ = true;
      }
      if (*end != '\0' || first_ < 0 || (hasLast_ && last_ < 0)) {
        error = "bad number range in '" + input + "'";
        return false;
      }
    }
    pattern_ = pattern;
    if (!explicitFirst && !InputExists(NameOf(0), NameMode::Legacy)) first_ = 1;
    next_ = first_;
    step_ = hasLast_ && last_ < first_ ? -1 : 1;
    return true;
  }

  bool Get(Picture& picture, std::string& error) override {
    if (hasLast_ && (step_ > 0 ? next_ > last_ : next_ < last_)) return false;
    if (next_ < 0) return false;
    const std::string name = NameOf(next_);
    if (!InputExists(name, NameMode::Legacy)) {
      if (hasLast_) error = "missing picture '" + name + "'";
      return false;
    }
    mox::FilePtr file = OpenInput(name, NameMode::Legacy);
    if (!file) {
      error = name + ": cannot read the file";
      return false;
    }
    if (!LoadPicture(*file, picture, error)) {
      error = name + ": " + error;
      return false;
    }
    // The sequence ends at the largest number rather than stepping past it.
    next_ = step_ > 0 && next_ == INT64_MAX ? -1 : next_ + step_;
    return true;
  }

  bool Reset(std::string&) override {
    next_ = first_;
    return true;
  }

 private:
  std::string NameOf(int64_t number) const { return base::ExpandNumbered(pattern_, number); }

  std::string pattern_;
  int64_t first_ = 0;
  int64_t last_ = 0;
  bool hasLast_ = false;
  int64_t next_ = 0;
  int step_ = 1;
};

}  // namespace

bool IsNumberedSequence(const std::string& name) { return name.find('?') != std::string::npos; }

std::unique_ptr<FrameReader> OpenNumberedSequence(const std::string& name, mox::FilePtr, std::string& error) {
  auto reader = std::make_unique<NumberedPictures>();
  if (!reader->Open(name, error)) return nullptr;
  return reader;
}

}  // namespace media
