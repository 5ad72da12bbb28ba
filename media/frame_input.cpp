// The frame input's dispatcher: the first reader of the table that claims the input opens it.
// A name without an extension is tried with each reader's own default extension.
#include <vector>

#include "media/frame_reader.h"

namespace media {

namespace {

// The dot must come after the last slash or backslash. So "clips.v2/intro" has no extension, while
// "intro.flc" has one.
bool HasExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t separator = name.find_last_of("/\\");
  return dot != std::string::npos && (separator == std::string::npos || dot > separator);
}

// One name the content readers look at, opened once: its first bytes, and the file until a
// reader takes it.
struct Candidate {
  std::string name;
  mox::FilePtr file;
  std::vector<uint8_t> head;
  bool exists = false;
};

// One entry per name, so readers sharing a default extension open and read the file once. When an
// earlier reader took the file and returned nothing, the file is reopened for the next reader.
Candidate& CandidateFor(std::vector<Candidate>& seen, const std::string& name, NameMode mode) {
  for (Candidate& c : seen) {
    if (c.name == name) {
      if (c.exists && !c.file) c.file = OpenInput(name, mode);  // a reader declined it
      return c;
    }
  }
  Candidate& c = seen.emplace_back();
  c.name = name;
  c.file = OpenInput(name, mode);
  c.exists = c.file != nullptr;
  if (c.file) {
    c.head.resize(kHeadBytes);
    // Shrunk to what was actually read, so a short file gives a short head.
    c.head.resize(MoxFileGet(c.file.get(), c.head.data(), kHeadBytes));
  }
  return c;
}

}  // namespace

// A positive duration is milliseconds, giving 1000/d, and a negative one is hundredths of a
// millisecond, giving 100000/-d. Both are reduced, so -4000 gives 25/1. Zero leaves 0/0.
void RateFromDuration(int32_t duration, uint32_t& numerator, uint32_t& denominator) {
  numerator = 0;
  denominator = 0;
  if (duration > 0) {
    numerator = 1000;
    denominator = static_cast<uint32_t>(duration);
  } else if (duration < 0) {
    numerator = 100000;
    denominator = 0u - static_cast<uint32_t>(duration);
  }
  if (numerator != 0) GCDNums(&numerator, &denominator);
}

std::string NoReaderMessage() {
  std::vector<std::string_view> nouns;
  for (const FrameReaderKind& kind : FrameReaderKinds()) {
    if (!kind.noun.empty()) nouns.push_back(kind.noun);
  }
  std::string text = "not ";
  for (size_t i = 0; i < nouns.size(); ++i) {
    // Builds text such as "not A, B, nor C".
    if (i > 0) text += i + 1 == nouns.size() ? ", nor " : ", ";
    text += nouns[i];
  }
  return text;
}

std::unique_ptr<FrameReader> OpenFrameInput(const std::string& name, NameMode mode, std::string& error,
                                            const FrameReaderKind** chosen) {
  const auto kinds = FrameReaderKinds();
  error.clear();
  for (const FrameReaderKind& kind : kinds) {
    // The first pass gives name-claiming readers no file. It stops at a reader or at an error, and
    // otherwise falls through to the content readers.
    if (kind.claimsName == nullptr || !kind.claimsName(name)) continue;
    if (chosen) *chosen = &kind;
    auto reader = kind.open(name, nullptr, mode, error);
    if (reader || !error.empty()) return reader;
  }
  const bool hasExtension = HasExtension(name);
  std::vector<Candidate> seen;
  bool anyFile = false;
  for (const FrameReaderKind& kind : kinds) {
    if (kind.claimsContent == nullptr) continue;
    const std::string candidate =
        hasExtension || kind.defaultExtension.empty() ? name : name + std::string(kind.defaultExtension);
    Candidate& c = CandidateFor(seen, candidate, mode);
    anyFile = anyFile || c.exists;
    if (!c.file || !kind.claimsContent(c.head)) continue;
    // Rewound because reading the head moved the position.
    MoxFileSetPos(c.file.get(), 0);
    if (chosen) *chosen = &kind;
    auto reader = kind.open(candidate, std::move(c.file), mode, error);
    if (reader || !error.empty()) return reader;
  }
  if (chosen) *chosen = nullptr;
  // With no file found under any tried name, the message says so; otherwise it lists what the
  // input is not.
  error = anyFile ? NoReaderMessage() : "cannot open the file";
  return nullptr;
}

}  // namespace media
