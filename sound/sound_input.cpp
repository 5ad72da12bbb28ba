// Sound input: the readers of sound_readers.cpp (wave and raw PCM files, Quarn audio tracks,
// list files and numbered sequences) handed out as PCM at the rate, sample size and channel
// count the caller asks for.
#include "sound/sound_input.h"

#include <moxutil_owners.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/moxfile_open.h"
#include "sound/sound_readers.h"

namespace sound {

namespace {

// Lists may name lists; a list that names itself must not recurse without end.
constexpr int kMaxListDepth = 8;

}  // namespace

// Gives ParseWave a reader over memory: reads past the end return 0, and reads near it are cut
// short.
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

bool ReadWave(const std::string& name, Wave& wave, std::string& error, platform::NameLookup lookup) {
  const mox::FilePtr owner(base::OpenMoxFile(static_cast<int32_t>(kWorkSize), name.c_str(), MOXFILE_READ, lookup));
  MoxFile* file = owner.get();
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
  // The data size must fit the 32-bit count that MoxFileGet takes.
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
  // A short read after a good parse also gets the damaged-file text.
  if (!ok) error = result == WaveResult::NotWave ? "not a PCM wave file" : "damaged wave file, or not 8- or 16-bit PCM in one or two channels";
  return ok;
}

void Report(const SoundSourceState& s, const char* text, int kind) {
  if (s.callback) s.callback(text, kind);
}

// Text longer than 127 characters is cut, and the field stays terminated.
void SetText(char (&field)[128], const std::string& text) { std::snprintf(field, sizeof field, "%s", text.c_str()); }

// Scales by output over source bytes per second, then rounds down to frames: 88200 bytes at 22050
// Hz with 4-byte frames become 176400 at 44100 Hz.
uint64_t Converted(uint64_t bytes, const SoundSource& r) {
  const uint64_t denominator = uint64_t{r.sourceFrameBytes} * r.sourceRate;
  if (denominator == 0) return 0;
  const uint64_t out = bytes * r.outputRate * r.outputFrameBytes / denominator;
  return r.outputFrameBytes ? out - out % r.outputFrameBytes : 0;
}

bool HasExtensionText(const std::string& name) {
  // Cuts the name to fit a path buffer before HasExtension looks at it.
  std::string buffer = name.substr(0, MOX_PATH_SIZE - 1);
  return HasExtension(buffer.c_str()) != nullptr;
}

}  // namespace sound

SoundSourceState::~SoundSourceState() = default;

namespace sound {
namespace {

// ---- Reading source frames ------------------------------------------------------------------

// Refills the work buffer; false when nothing more came.
bool Refill(SoundSourceState& s) {
  // The buffer is sized on the first refill; SFileGet also reads workAllocated to tell the first
  // call and to start upsampling.
  if (!s.workAllocated) {
    s.work.resize(s.workSize);
    s.workAllocated = true;
  }
  const size_t kept = s.dataEnd - s.readPos;
  // Unread bytes, at most a partial frame when TakeFrame calls, move to the front, and the reader
  // appends after them.
  std::memmove(s.work.data(), s.work.data() + s.readPos, kept);
  s.readPos = 0;
  s.dataEnd = kept;
  if (s.remaining == 0) return false;
  const size_t got = s.reader->Get(s, kept);
  // The cap keeps a reader that delivers more than remaining from wrapping it.
  s.remaining -= std::min<uint64_t>(got, s.remaining);
  s.dataEnd = kept + got;
  return got > 0;
}

int32_t SampleAt(const uint8_t* p, uint32_t bits, unsigned channel) {
  // Converts 8-bit unsigned to signed 16: 0 becomes −32768, 128 becomes 0, and 255 becomes 32512.
  if (bits == 8) return (int32_t{p[channel]} - 128) * 256;
  return base::LoadLeS16(p + 2 * channel);
}

// Takes one source frame as signed 16-bit values; false (and done) when none is left.
bool TakeFrame(SoundSource& r, SoundSourceState& s, int32_t* left, int32_t* right) {
  const size_t frame = r.sourceFrameBytes;
  // Refills only when less than one frame is buffered; a refill that still leaves a partial frame
  // ends the source.
  if (s.dataEnd - s.readPos < frame && (!Refill(s) || s.dataEnd - s.readPos < frame)) {
    r.done = 1;
    return false;
  }
  const uint8_t* p = s.work.data() + s.readPos;
  *left = SampleAt(p, r.sourceBits, 0);
  *right = r.sourceChannels == 2 ? SampleAt(p, r.sourceBits, 1) : *left;
  s.readPos += frame;
  ++r.sourceFramesRead;
  // Marks done on the last frame itself, so callers stop without another empty refill.
  if (s.dataEnd - s.readPos < frame && s.remaining == 0) r.done = 1;
  return true;
}

void StoreFrame(const SoundSource& r, uint8_t* out, int32_t left, int32_t right) {
  // Mono output averages the two channels; a mono source gives equal values, which are left as
  // they are.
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
  // One video frame's duration in 10 us units, asked only for frame numbers (a movie opens its
  // pictures to learn it).
  const std::optional<uint32_t> duration = start < 0 || end < 0 ? s.reader->FrameDuration() : std::nullopt;
  // Negative values are frame numbers, positive ones milliseconds. Start −n is frame n, which
  // begins after n − 1 frames, and end −n ends after n frames. Durations are in 10 µs units, so at
  // 15 fps (6666) start −31 is 30 × 6666 / 100 = 1999 ms. Without a frame duration, n is taken as
  // milliseconds.
  auto toMs = [&](int32_t v, bool isEnd) -> uint64_t {
    if (v >= 0) return static_cast<uint64_t>(v);
    const uint64_t n = 0 - static_cast<uint64_t>(static_cast<int64_t>(v));
    if (duration) return (isEnd ? n : n - 1) * *duration / 100;
    return n;
  };
  const uint64_t startMs = toMs(start, false);
  const uint64_t endMs = toMs(end, true);
  // A reader that delivers output, such as a list, is measured in output bytes; all others in
  // source bytes.
  const bool list = s.reader->DeliversOutput();
  const uint64_t frame = list ? r.outputFrameBytes : r.sourceFrameBytes;
  const uint64_t rate = list ? r.outputRate : r.sourceRate;
  if (frame == 0) return;
  // At 1999 ms, 44100 Hz and 4-byte frames, 1999 × 4 × 44100 / 1000 = 352623, rounded down to
  // 352620.
  uint64_t offset = startMs * frame * rate / 1000;
  offset -= offset % frame;
  if (offset < s.total) {
    s.total -= offset;
    // A reader that cannot seek reads and drops the bytes; startSkip keeps the amount for
    // SFileReset.
    if (!s.reader->Seek(offset)) s.skip = s.startSkip = offset;
  } else if (offset > 0) {
    s.total = 0;  // a start beyond the end leaves nothing to deliver
  }
  // An end of 0 means no end, and an end before the start is ignored.
  if (endMs != 0 && endMs >= startMs) {
    uint64_t length = (endMs - startMs) * frame * rate / 1000;
    length -= length % frame;
    s.total = std::min(s.total, length);
  }
}

}  // namespace

SoundSource* OpenSource(const char* fileName, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                        int32_t end, int32_t track, uint32_t rawFormat, uint64_t rawOffset,
                        MoxMessageCallback callback, int depth, const std::vector<std::string>& enclosing) {
  // depth counts nested list opens; past kMaxListDepth the open fails.
  if (fileName == nullptr || depth > kMaxListDepth) return nullptr;
  // SoundSource is zeroed C memory from utilmalloc; its C++ state lives in a separately allocated
  // SoundSourceState.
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

  SoundRequest request;
  request.given = fileName;
  request.name = request.given;
  // name gets .wav when the given text has no extension; given keeps the text as typed for readers
  // that add their own.
  if (!HasExtensionText(request.name)) request.name += ".wav";
  request.rate = rate;
  request.bits = bits;
  request.channels = channels;
  request.track = track;
  request.rawFormat = rawFormat;
  request.rawOffset = rawOffset;
  request.enclosing = enclosing;

  // Output format asked for; a list fills open fields from its first entry.
  r->outputRate = rate;
  r->outputBits = bits;
  r->outputChannels = channels;

  OpenResult result = OpenResult::NotMine;
  // Kinds are asked in order, and the first that does not answer NotMine decides.
  for (const SoundReaderKind& kind : SoundReaderKinds()) {
    result = kind.open(request, *r, s);
    if (result != OpenResult::NotMine) break;
  }
  if (result == OpenResult::Refused) return fail(nullptr);
  if (result != OpenResult::Opened) return fail("Error opening the audio input file.");

  // Output fields left 0 or out of range take the source's values; readers that deliver output set
  // their own.
  r->sourceFrameBytes = r->sourceChannels * r->sourceBits / 8;
  if (!s.reader->DeliversOutput()) {
    r->outputRate = rate == 0 ? r->sourceRate : rate;
    r->outputBits = (bits == 8 || bits == 16) ? bits : r->sourceBits;
    r->outputChannels = (channels == 1 || channels == 2) ? channels : r->sourceChannels;
    r->outputFrameBytes = r->outputChannels * r->outputBits / 8;
  }
  ApplyStartAndEnd(*r, s, start, end);
  s.remaining = s.total;
  // A start beyond the end, or an empty source, is done before any read.
  r->done = s.total == 0 ? 1 : 0;
  return r;
}

}  // namespace sound

uint64_t sound::SourceTotal(const SoundSource& source) { return source.state ? source.state->total : 0; }

extern "C" SoundSource* SFileOpen(const char* fileName, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                                  int32_t end, int32_t track, uint32_t rawFormat, uint32_t rawOffsetLow,
                                  uint32_t rawOffsetHigh, MoxMessageCallback callback) {
  // Builds the 64-bit raw offset from its two halves.
  const uint64_t offset = uint64_t{rawOffsetHigh} << 32 | rawOffsetLow;
  return sound::OpenSource(fileName, rate, bits, channels, start, end, track, rawFormat, offset, callback, 0, {});
}

extern "C" uint32_t SFileGet(SoundSource* r, void* destination, uint32_t count) {
  if (r == nullptr || r->state == nullptr || destination == nullptr || r->outputFrameBytes == 0) return 0;
  SoundSourceState& s = *r->state;
  count -= count % r->outputFrameBytes;
  // Reports progress: 30000 of 120000 bytes gives 25%, with kind 1 before the first read and 0
  // after.
  if (s.callback && s.total > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Processing sound data (%i%%)...",
                  static_cast<int>((s.total - s.remaining) * 100 / s.total));
    s.callback(text, s.workAllocated ? 0 : 1);
  }
  auto* out = static_cast<uint8_t*>(destination);
  if (s.reader->DeliversOutput()) {
    s.workAllocated = true;
    return s.reader->GetOutput(*r, s, out, count);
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
      // Downsampling averages every source frame that falls in output frame o. From 44100 to 22050
      // Hz, the first source frame gives 1 × 22050 / 44100 = 0 < 1 and the second gives 1, so each
      // output frame averages two.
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
      // Upsampling: the first call takes frame 0 into held and uncounts it, so sourceFramesRead is
      // the index of the held frame, and sourceFramesRead × outRate / inRate is the output frame
      // where it plays.
      if (!s.workAllocated) {
        if (!sound::TakeFrame(*r, s, &s.held[0], &s.held[1])) break;
        --r->sourceFramesRead;
        // A done from that take moves to heldLast, so the held frame still goes out.
        if (r->done) s.heldLast = true;
        r->done = 0;
      }
      // The held frame plays at a later output frame, so this one lies between: the accumulator
      // moves by the stored step, in units of 1/1024.
      if (uint64_t{r->sourceFramesRead} * outRate / inRate > o) {
        s.accumulator[0] += s.step[0];
        s.accumulator[1] += s.step[1];
        left = s.accumulator[0] / 1024;
        right = s.accumulator[1] / 1024;
      } else {
        // In the held frame's own slot it goes out, and then the next source frame becomes held.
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
            // From 22050 to 44100 Hz, after frame 1 is taken t = 2 and o = 0, so the span is 2 and
            // output frame 1 is the midpoint of frames 0 and 1.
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
  // Drops buffered data and resampling state so the next SFileGet starts as the first did, then
  // restarts the reader and reapplies the start skip.
  s.readPos = s.dataEnd = 0;
  s.workAllocated = false;
  s.work.clear();
  s.outFrames = 0;
  r->sourceFramesRead = 0;
  s.accumulator[0] = s.accumulator[1] = s.step[0] = s.step[1] = 0;
  s.heldLast = false;
  s.reader->Reset(s);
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
    // Layouts 1 to 5 put layout − 1 in the low 3 bits with the rate times 8 (D, 11025 when
    // absent): Y2 with D22050 gives 1 + 176400 = 176401, and CSFileOpen shifts it back to 22050.
    // Other values pass as they are, with no offset.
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
