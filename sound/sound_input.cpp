// Sound input: wave and raw PCM files, Quarn audio tracks, list files and numbered sequences,
// handed out as PCM at the rate, sample size and channel count the caller asks for.
#include "sound/sound_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/path.h"
#include "quarn/audio_track_reader.h"
#include "quarn/format.h"
#include "quarn/quarn.h"

namespace sound {

namespace {

enum Kind : int32_t { kWave = 1, kQuarn = 2, kAvi = 3, kList = 4, kQuickTime = 5, kTolvek = 6, kDirectShow = 7 };

// Lists may name lists; a list that names itself must not recurse without end.
constexpr int kMaxListDepth = 8;
constexpr size_t kWorkSize = 16384;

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

bool HasExtensionText(const std::string& name) {
  std::string buffer = name.substr(0, MOX_PATH_SIZE - 1);
  return HasExtension(buffer.c_str()) != nullptr;
}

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
  bool sawPattern = false;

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
        sawPattern = true;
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

}  // namespace

std::string ExpandNumbered(const std::string& pattern, int32_t number) {
  std::string digits = std::to_string(number < 0 ? 0 : number);
  const size_t slots = static_cast<size_t>(std::count(pattern.begin(), pattern.end(), '?'));
  if (digits.size() < slots) digits.insert(0, slots - digits.size(), '0');
  const size_t extra = digits.size() - slots;
  std::string out;
  size_t next = extra;
  bool first = true;
  for (char c : pattern) {
    if (c != '?') {
      out += c;
      continue;
    }
    if (first) {
      out += digits.substr(0, extra);
      first = false;
    }
    out += digits[next++];
  }
  return out;
}

WaveResult ParseWaveBytes(std::span<const uint8_t> file, WaveInfo* info) {
  return ParseWave(
      file.size(),
      [&](uint64_t offset, std::span<uint8_t> out) -> size_t {
        if (offset >= file.size()) return 0;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(out.size(), file.size() - offset));
        std::memcpy(out.data(), file.data() + offset, n);
        return n;
      },
      info);
}

bool ReadWave(const std::string& name, Wave& wave, std::string& error) {
  MoxFile* file = MoxFileOpen(static_cast<int32_t>(kWorkSize), name.c_str(), MOXFILE_READ);
  if (!file) {
    error = "cannot read the file";
    return false;
  }
  WaveInfo info;
  auto readAt = [&](uint64_t offset, std::span<uint8_t> out) -> size_t {
    MoxFileSetPos(file, offset);
    return MoxFileGet(file, out.data(), static_cast<uint32_t>(out.size()));
  };
  const WaveResult result = ParseWave(MoxFileSize(file), readAt, &info);
  bool ok = result == WaveResult::Ok && info.dataBytes <= UINT32_MAX;
  if (ok) {
    wave.sampleRate = info.rate;
    wave.channels = info.channels;
    wave.bitsPerSample = info.bits;
    const uint64_t frame = uint64_t{info.channels} * info.bits / 8;
    wave.data.resize(static_cast<size_t>(info.dataBytes / frame * frame));
    MoxFileSetPos(file, info.dataStart);
    ok = MoxFileGet(file, wave.data.data(), static_cast<uint32_t>(wave.data.size())) == wave.data.size();
  }
  MoxFileClose(file);
  if (!ok) error = result == WaveResult::NotWave ? "not a PCM wave file" : "damaged wave file, or not 8- or 16-bit PCM in one or two channels";
  return ok;
}

}  // namespace sound

struct SoundSourceState {
  int32_t kind = 0;
  MoxMessageCallback callback = nullptr;
  int depth = 0;

  std::vector<uint8_t> work;
  size_t workSize = sound::kWorkSize;
  size_t dataEnd = 0;
  size_t readPos = 0;
  bool workAllocated = false;

  uint64_t remaining = 0;
  uint64_t total = 0;
  uint64_t skip = 0;
  uint64_t startSkip = 0;

  MoxFile* file = nullptr;
  uint64_t dataStart = 0;

  QuarnAnim* anim = nullptr;
  quarn::TrackReader reader;
  uint32_t trackFlags = 0;
  bool quarnEnded = false;  // the animation's last frame was read

  // Lists.
  sound::ListLines lines;
  SoundSource* entry = nullptr;
  int32_t track = 0;
  // Full names of the list files this source lies in, its own last.
  std::vector<std::string> lists;

  // Conversion.
  uint64_t outFrames = 0;
  int32_t held[2] = {0, 0};
  int32_t accumulator[2] = {0, 0};
  int32_t step[2] = {0, 0};
  bool heldLast = false;  // up-sampling: the held frame is the source's last

  ~SoundSourceState() {
    if (file) MoxFileClose(file);
    if (lines.file) MoxFileClose(lines.file);
    if (anim) QuarnClose(anim);
    if (entry) SFileClose(entry);
  }
};

namespace sound {
namespace {

void Report(const SoundSourceState& s, const char* text, int kind) {
  if (s.callback) s.callback(text, kind);
}

void SetText(char (&field)[128], const std::string& text) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

uint64_t Converted(uint64_t bytes, const SoundSource& r) {
  const uint64_t denominator = uint64_t{r.sourceFrameBytes} * r.sourceRate;
  if (denominator == 0) return 0;
  const uint64_t out = bytes * r.outputRate * r.outputFrameBytes / denominator;
  return r.outputFrameBytes ? out - out % r.outputFrameBytes : 0;
}

SoundSource* OpenSource(const char* fileName, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                        int32_t end, int32_t track, uint32_t rawFormat, uint64_t rawOffset,
                        MoxMessageCallback callback, int depth, const std::vector<std::string>& enclosing);

// ---- Kinds -------------------------------------------------------------------------------

bool OpenWaveOrRaw(SoundSource& r, SoundSourceState& s, const std::string& name, uint32_t rawFormat,
                   uint64_t rawOffset) {
  MoxFile* file = MoxFileOpen(static_cast<int32_t>(kWorkSize), name.c_str(), MOXFILE_READ);
  if (!file) return false;
  const uint64_t size = MoxFileSize(file);
  if (rawFormat != 0) {
    if (size == 0) {
      MoxFileClose(file);
      return false;
    }
    const uint64_t startAt = std::min(rawOffset, size - 1);
    r.sourceRate = rawFormat >> 3;
    r.sourceChannels = (rawFormat & 1) ? 2 : 1;
    r.sourceBits = (rawFormat & 2) ? 16 : 8;
    s.dataStart = startAt;
    s.total = size - startAt;
    if (r.sourceRate == 0) {
      MoxFileClose(file);
      return false;
    }
  } else {
    WaveInfo info;
    auto readAt = [&](uint64_t offset, std::span<uint8_t> out) -> size_t {
      MoxFileSetPos(file, offset);
      return MoxFileGet(file, out.data(), static_cast<uint32_t>(out.size()));
    };
    if (ParseWave(size, readAt, &info) != WaveResult::Ok) {
      MoxFileClose(file);
      return false;
    }
    r.sourceRate = info.rate;
    r.sourceChannels = info.channels;
    r.sourceBits = info.bits;
    s.dataStart = info.dataStart;
    s.total = info.dataBytes;
  }
  MoxFileSetPos(file, s.dataStart);
  s.file = file;
  s.kind = kWave;
  SetText(r.kindName, "Wave");
  SetText(r.fileName, name);
  return true;
}

// 0: no such file; 1: opened; -1: a Quarn file without the sound asked for (already reported).
int OpenQuarn(SoundSource& r, SoundSourceState& s, std::string name, int32_t track) {
  if (!HasExtensionText(name)) name += ".qrn";
  QuarnAnim* anim = QuarnOpen(name.c_str(), 0, kQuarnAutomaticRing);
  if (!anim) return 0;
  int chosen = -1;
  if (track <= 0) {
    for (int k = 0; k < quarn::kTrackCount && chosen < 0; ++k) {
      if (quarn::TrackPlayable(anim->trackFormat[k])) chosen = k;
    }
  } else {
    chosen = std::min(track, 7) - 1;
    if (!quarn::TrackPlayable(anim->trackFormat[chosen])) chosen = -1;
  }
  if (chosen < 0 || !s.reader.Open(anim, chosen)) {
    Report(s, track <= 0 ? "No sound found in the Quarn file." : "No sound found in the specified Quarn track.", 2);
    QuarnClose(anim);
    return -1;
  }
  s.anim = anim;
  s.kind = kQuarn;
  s.trackFlags = kQuarnOpenTrack0 << chosen;
  if (track <= 0) SetText(r.kindName, "Quarn");
  SetText(r.fileName, name);
  r.sourceRate = s.reader.Rate();
  r.sourceBits = s.reader.Bits();
  r.sourceChannels = s.reader.Channels();
  const uint64_t perSecond = uint64_t{r.sourceRate} * r.sourceBits / 8 * r.sourceChannels;
  s.workSize = static_cast<size_t>(std::max<uint64_t>(perSecond * 2, 4096));
  // Both kinds of track hold as much sound as their frames last (the frame count alone, times
  // the rate, would claim far more than a plain track carries).
  const uint64_t total = perSecond * anim->frameCount * quarn::FrameDuration(anim->frameRate) / 100000;
  s.total = total - total % 4;
  return 1;
}

bool OpenList(SoundSource& r, SoundSourceState& s, uint32_t rate, uint32_t bits, uint32_t channels, int32_t track) {
  s.kind = kList;
  s.track = track;
  SetText(r.kindName, "List");
  uint64_t total = 0;
  bool first = true;
  for (;;) {
    int32_t start = 0;
    int32_t end = 0;
    const std::string name = s.lines.Next(&start, &end);
    if (name.empty()) break;
    SoundSource* entry =
        OpenSource(name.c_str(), rate, bits, channels, Negated(start), Negated(end), track, 0, 0, nullptr, s.depth + 1,
                   s.lists);
    // A line that does not open fails the same way each time it is repeated.
    if (!entry) {
      s.lines.repeatsLeft = 0;
      continue;
    }
    if (first) {
      // The first entry that opens fills in what the caller left open.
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
    total += Converted(entry->state->total, *entry) * (uint64_t{1} + static_cast<uint32_t>(s.lines.repeatsLeft));
    s.lines.repeatsLeft = 0;
    SFileClose(entry);
  }
  s.lines.Rewind();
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

// ---- Reading source frames ------------------------------------------------------------------

// Refills the work buffer; false when nothing more came.
bool Refill(SoundSourceState& s) {
  if (!s.workAllocated) {
    s.work.resize(s.workSize);
    s.workAllocated = true;
  }
  const size_t kept = s.dataEnd - s.readPos;
  std::memmove(s.work.data(), s.work.data() + s.readPos, kept);
  s.readPos = 0;
  s.dataEnd = kept;
  for (;;) {
    if (s.remaining == 0) return false;
    size_t got = 0;
    if (s.kind == kWave) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(s.workSize - kept, s.remaining));
      got = MoxFileGet(s.file, s.work.data() + kept, static_cast<uint32_t>(want));
      if (got == 0) s.remaining = 0;  // the file is shorter than its header said
    } else if (s.kind == kQuarn) {
      // One frame's sound per refill; a pending start skip drops whole frames until it ends
      // inside one.
      std::vector<uint8_t> pcm;
      QuarnAnim* anim = s.anim;
      bool last = false;
      while (pcm.empty() && !last) {
        s.reader.DecodeCurrent(anim, pcm);
        last = s.quarnEnded = anim->frameNumber + 1 >= anim->frameCount || anim->readError != 0;
        if (!last) QuarnAdvance(anim);
      }
      const size_t drop = static_cast<size_t>(std::min<uint64_t>(s.skip, pcm.size()));
      s.skip -= drop;
      got = static_cast<size_t>(std::min<uint64_t>(pcm.size() - drop, s.remaining));
      s.work.resize(std::max(s.work.size(), kept + got));
      if (got > 0) std::memcpy(s.work.data() + kept, pcm.data() + drop, got);
      if (last) s.remaining = got;  // the last frame's sound is all there is
      if (got == 0 && !last) continue;
    }
    s.remaining -= std::min<uint64_t>(got, s.remaining);
    s.dataEnd = kept + got;
    return got > 0;
  }
}

int32_t SampleAt(const uint8_t* p, uint32_t bits, unsigned channel) {
  if (bits == 8) return (int32_t{p[channel]} - 128) * 256;
  return base::LoadLeS16(p + 2 * channel);
}

// Takes one source frame as signed 16-bit values; false (and done) when none is left.
bool TakeFrame(SoundSource& r, SoundSourceState& s, int32_t* left, int32_t* right) {
  const size_t frame = r.sourceFrameBytes;
  if (s.dataEnd - s.readPos < frame && (!Refill(s) || s.dataEnd - s.readPos < frame)) {
    r.done = 1;
    return false;
  }
  const uint8_t* p = s.work.data() + s.readPos;
  *left = SampleAt(p, r.sourceBits, 0);
  *right = r.sourceChannels == 2 ? SampleAt(p, r.sourceBits, 1) : *left;
  s.readPos += frame;
  ++r.sourceFramesRead;
  if (s.dataEnd - s.readPos < frame && s.remaining == 0) r.done = 1;
  return true;
}

uint32_t GetList(SoundSource& r, SoundSourceState& s, uint8_t* out, uint32_t count) {
  count = static_cast<uint32_t>(std::min<uint64_t>(count, s.remaining));
  uint32_t written = 0;
  while (written < count && !r.done) {
    if (!s.entry) {
      int32_t start = 0;
      int32_t end = 0;
      const std::string name = s.lines.Next(&start, &end);
      if (name.empty()) {
        r.done = 1;
        break;
      }
      SoundSource* entry = OpenSource(name.c_str(), r.outputRate, r.outputBits, r.outputChannels, Negated(start),
                                      Negated(end), s.track, 0, 0, nullptr, s.depth + 1, s.lists);
      if (!entry) {
        s.lines.repeatsLeft = 0;
        continue;
      }
      const uint64_t length = Converted(entry->state->total, *entry);
      if (length == 0) {
        s.lines.repeatsLeft = 0;  // nothing to deliver, however often
        SFileClose(entry);
        continue;
      }
      if (s.skip > 0) {
        if (length <= s.skip) {
          s.skip -= length;
          // Repeats of this line that lie wholly inside the skip are passed over unopened.
          const uint64_t whole = std::min<uint64_t>(static_cast<uint32_t>(s.lines.repeatsLeft), s.skip / length);
          s.lines.repeatsLeft -= static_cast<int32_t>(whole);
          s.skip -= whole * length;
          SFileClose(entry);
          continue;
        }
        const uint64_t perSecond = uint64_t{r.outputRate} * r.outputFrameBytes;
        const uint64_t ms = perSecond ? s.skip * 1000 / perSecond : 0;
        SFileClose(entry);
        s.skip = 0;
        entry = OpenSource(name.c_str(), r.outputRate, r.outputBits, r.outputChannels,
                           Negated(static_cast<int32_t>(std::min<uint64_t>(Magnitude(start) + ms, 0x7FFFFFFF))),
                           Negated(end), s.track, 0, 0, nullptr, s.depth + 1, s.lists);
        if (!entry) continue;
      }
      s.entry = entry;
    }
    const uint32_t got = SFileGet(s.entry, out + written, count - written);
    written += got;
    s.remaining -= std::min<uint64_t>(got, s.remaining);
    if (s.entry->done || got == 0) {
      SFileClose(s.entry);
      s.entry = nullptr;
    }
    if (s.remaining == 0) r.done = 1;
  }
  return written;
}

void StoreFrame(const SoundSource& r, uint8_t* out, int32_t left, int32_t right) {
  if (r.outputChannels == 1 && left != right) left = (left + right) / 2;
  const int32_t values[2] = {left, right};
  for (uint32_t c = 0; c < r.outputChannels; ++c) {
    if (r.outputBits == 16) {
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(values[c], -32768, 32767)));
      *out++ = static_cast<uint8_t>(v);
      *out++ = static_cast<uint8_t>(v >> 8);
    } else {
      *out++ = static_cast<uint8_t>(values[c] / 256 + 128);
    }
  }
}

// ---- Opening --------------------------------------------------------------------------------

void ApplyStartAndEnd(SoundSource& r, SoundSourceState& s, int32_t start, int32_t end) {
  uint32_t duration = 0;  // of one video frame, 10 us units
  if (s.kind == kQuarn) duration = quarn::FrameDuration(s.anim->frameRate);
  auto toMs = [&](int32_t v, bool isEnd) -> uint64_t {
    if (v >= 0) return static_cast<uint64_t>(v);
    const uint64_t n = 0 - static_cast<uint64_t>(static_cast<int64_t>(v));
    if (s.kind == kQuarn) return (isEnd ? n : n - 1) * duration / 100;
    return n;
  };
  const uint64_t startMs = toMs(start, false);
  const uint64_t endMs = toMs(end, true);
  const bool list = s.kind == kList;
  const uint64_t frame = list ? r.outputFrameBytes : r.sourceFrameBytes;
  const uint64_t rate = list ? r.outputRate : r.sourceRate;
  if (frame == 0) return;
  uint64_t offset = startMs * frame * rate / 1000;
  offset -= offset % frame;
  if (offset < s.total) {
    s.total -= offset;
    if (s.kind == kWave) {
      s.dataStart += offset;
      MoxFileSetPos(s.file, s.dataStart);
    } else {
      s.skip = s.startSkip = offset;
    }
  } else if (offset > 0) {
    s.total = 0;  // a start beyond the end leaves nothing to deliver
  }
  if (endMs != 0 && endMs >= startMs) {
    uint64_t length = (endMs - startMs) * frame * rate / 1000;
    length -= length % frame;
    s.total = std::min(s.total, length);
  }
}

SoundSource* OpenSource(const char* fileName, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                        int32_t end, int32_t track, uint32_t rawFormat, uint64_t rawOffset,
                        MoxMessageCallback callback, int depth, const std::vector<std::string>& enclosing) {
  if (fileName == nullptr || depth > kMaxListDepth) return nullptr;
  void* memory = utilmalloc(sizeof(SoundSource));
  if (!memory) return nullptr;
  auto* r = static_cast<SoundSource*>(memory);
  std::memset(r, 0, sizeof *r);
  SoundSourceState* state = new (std::nothrow) SoundSourceState;
  if (!state) {
    utilfree(memory);
    return nullptr;
  }
  r->state = state;
  SoundSourceState& s = *state;
  s.callback = callback;
  s.depth = depth;
  auto fail = [&](const char* text) -> SoundSource* {
    if (text) Report(s, text, 2);
    delete r->state;
    utilfree(memory);
    return nullptr;
  };

  const std::string given(fileName);
  std::string name = given;
  if (!HasExtensionText(name)) name += ".wav";

  // Output format asked for; a list fills open fields from its first entry.
  r->outputRate = rate;
  r->outputBits = bits;
  r->outputChannels = channels;

  bool opened = false;
  s.lines.directName = name;
  s.lists = enclosing;
  // A list met again inside itself would expand once more at every level for each line that
  // names it: there it opens nothing.
  const bool listFile = EndsWithNoCase(name, ".lst");
  const std::string identity = listFile ? platform::FullPath(name).value_or(name) : name;
  const bool enclosed = std::find(enclosing.begin(), enclosing.end(), identity) != enclosing.end();
  if (name.find('?') != std::string::npos) {
    if (!OpenList(*r, s, rate, bits, channels, track)) return fail(nullptr);
    SetText(r->fileName, name);
    opened = true;
  } else if (listFile && !enclosed) {
    s.lines.file = MoxFileOpen(4096, name.c_str(), MOXFILE_READ);
    if (s.lines.file) {
      s.lists.push_back(identity);
      if (!OpenList(*r, s, rate, bits, channels, track)) return fail(nullptr);
      SetText(r->fileName, name);
      opened = true;
    }
  }
  if (!opened) opened = OpenWaveOrRaw(*r, s, name, rawFormat, rawOffset);
  if (!opened) {
    const int quarn = OpenQuarn(*r, s, given, track);
    if (quarn < 0) return fail(nullptr);
    opened = quarn > 0;
  }
  // Tolvek files, programs with an embedded animation, and movies read through the system's
  // media framework or AVI reader are offered by the media-library readers when they exist.
  if (!opened) return fail("Error opening the audio input file.");

  r->sourceFrameBytes = r->sourceChannels * r->sourceBits / 8;
  if (s.kind != kList) {
    r->outputRate = rate == 0 ? r->sourceRate : rate;
    r->outputBits = (bits == 8 || bits == 16) ? bits : r->sourceBits;
    r->outputChannels = (channels == 1 || channels == 2) ? channels : r->sourceChannels;
    r->outputFrameBytes = r->outputChannels * r->outputBits / 8;
  }
  ApplyStartAndEnd(*r, s, start, end);
  s.remaining = s.total;
  r->done = s.total == 0 ? 1 : 0;
  return r;
}

}  // namespace
}  // namespace sound

uint64_t sound::SourceTotal(const SoundSource& source) { return source.state ? source.state->total : 0; }

extern "C" SoundSource* SFileOpen(const char* fileName, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                                  int32_t end, int32_t track, uint32_t rawFormat, uint32_t rawOffsetLow,
                                  uint32_t rawOffsetHigh, MoxMessageCallback callback) {
  const uint64_t offset = uint64_t{rawOffsetHigh} << 32 | rawOffsetLow;
  return sound::OpenSource(fileName, rate, bits, channels, start, end, track, rawFormat, offset, callback, 0, {});
}

extern "C" uint32_t SFileGet(SoundSource* r, void* destination, uint32_t count) {
  if (r == nullptr || r->state == nullptr || destination == nullptr || r->outputFrameBytes == 0) return 0;
  SoundSourceState& s = *r->state;
  count -= count % r->outputFrameBytes;
  if (s.callback && s.total > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Processing sound data (%i%%)...",
                  static_cast<int>((s.total - s.remaining) * 100 / s.total));
    s.callback(text, s.workAllocated ? 0 : 1);
  }
  auto* out = static_cast<uint8_t*>(destination);
  if (s.kind == sound::kList) {
    s.workAllocated = true;
    return sound::GetList(*r, s, out, count);
  }
  if (r->sourceFrameBytes == 0) return 0;
  uint32_t written = 0;
  const uint64_t inRate = r->sourceRate;
  const uint64_t outRate = r->outputRate;
  while (written + r->outputFrameBytes <= count && !r->done) {
    int32_t left = 0;
    int32_t right = 0;
    const uint64_t o = s.outFrames;
    if (outRate == inRate) {
      if (!sound::TakeFrame(*r, s, &left, &right)) break;
    } else if (outRate < inRate) {
      int64_t sum[2] = {0, 0};
      int64_t n = 0;
      do {
        int32_t l = 0;
        int32_t rr = 0;
        if (!sound::TakeFrame(*r, s, &l, &rr)) break;
        sum[0] += l;
        sum[1] += rr;
        ++n;
      } while (!r->done && uint64_t{r->sourceFramesRead} * outRate / inRate < o + 1);
      if (n == 0) break;
      left = static_cast<int32_t>(sum[0] / n);
      right = static_cast<int32_t>(sum[1] / n);
    } else {
      if (!s.workAllocated) {
        if (!sound::TakeFrame(*r, s, &s.held[0], &s.held[1])) break;
        --r->sourceFramesRead;
        if (r->done) s.heldLast = true;
        r->done = 0;
      }
      if (uint64_t{r->sourceFramesRead} * outRate / inRate > o) {
        s.accumulator[0] += s.step[0];
        s.accumulator[1] += s.step[1];
        left = s.accumulator[0] / 1024;
        right = s.accumulator[1] / 1024;
      } else {
        left = s.held[0];
        right = s.held[1];
        s.accumulator[0] = left * 1024;
        s.accumulator[1] = right * 1024;
        if (s.heldLast) {
          r->done = 1;  // the last source frame is out
        } else if (sound::TakeFrame(*r, s, &s.held[0], &s.held[1])) {
          // The frame just taken is still to be played, with the steps towards it.
          if (r->done) s.heldLast = true;
          r->done = 0;
          const uint64_t t = uint64_t{r->sourceFramesRead} * outRate / inRate;
          if (t != o) {
            const auto span = static_cast<int64_t>(t - o);
            s.step[0] = static_cast<int32_t>((int64_t{s.held[0] - left} * 1024) / span);
            s.step[1] = static_cast<int32_t>((int64_t{s.held[1] - right} * 1024) / span);
          }
        }
      }
    }
    sound::StoreFrame(*r, out + written, left, right);
    written += r->outputFrameBytes;
    ++s.outFrames;
  }
  return written;
}

extern "C" void SFileReset(SoundSource* r) {
  if (r == nullptr || r->state == nullptr) return;
  SoundSourceState& s = *r->state;
  s.readPos = s.dataEnd = 0;
  s.workAllocated = false;
  s.work.clear();
  s.outFrames = 0;
  r->sourceFramesRead = 0;
  s.accumulator[0] = s.accumulator[1] = s.step[0] = s.step[1] = 0;
  s.heldLast = false;
  if (s.kind == sound::kWave) MoxFileSetPos(s.file, s.dataStart);
  if (s.kind == sound::kQuarn) {
    QuarnSeek(s.anim, 1);
    s.reader.Restart();
    s.quarnEnded = false;
  }
  if (s.kind == sound::kList) s.lines.Rewind();
  if (s.entry) {
    SFileClose(s.entry);
    s.entry = nullptr;
  }
  s.remaining = s.total;
  s.skip = s.startSkip;
  r->done = s.total == 0 ? 1 : 0;
}

extern "C" void SFileClose(SoundSource* r) {
  if (r == nullptr) return;
  delete r->state;
  std::memset(r, 0, sizeof *r);
  utilfree(r);
}

extern "C" void SFileCommandLine(char* commandLine, uint32_t* rate, uint32_t* bits, uint32_t* channels, int32_t* start,
                                 int32_t* end, int32_t* track, uint32_t* rawFormat, uint32_t* rawOffset) {
  if (commandLine == nullptr) return;
  if (rate) *rate = static_cast<uint32_t>(GetSwitchNum(commandLine, 'R', 0));
  if (bits) *bits = static_cast<uint32_t>(GetSwitchNum(commandLine, 'B', 0));
  if (channels) *channels = static_cast<uint32_t>(GetSwitchNum(commandLine, 'C', 0));
  if (start) *start = GetSwitchNum(commandLine, 'S', 0);
  if (end) *end = GetSwitchNum(commandLine, 'E', 0);
  if (track) *track = GetSwitchNum(commandLine, 'T', 0);
  if (rawFormat) {
    const int32_t layout = GetSwitchNum(commandLine, 'Y', 0);
    if (layout >= 1 && layout <= 5) {
      const int32_t rawRate = GetSwitchNum(commandLine, 'D', 11025);
      *rawFormat = static_cast<uint32_t>(layout - 1) + static_cast<uint32_t>(rawRate) * 8u;
      if (rawOffset) *rawOffset = static_cast<uint32_t>(GetSwitchNum(commandLine, 'K', 0));
    } else {
      *rawFormat = static_cast<uint32_t>(layout);
      if (rawOffset) *rawOffset = 0;
    }
  }
}
