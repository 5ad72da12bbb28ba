#pragma once
// Private side of the sound input: the state of an open SoundSource and the readers behind it.
//
// Every kind of sound source is a reader with the same small interface: its open tests whether
// the input is its own and opens it, get hands out source bytes, reset goes back to the start,
// and the destructor closes it. OpenSource tries the kinds in the order of the table
// (sound_readers.cpp); the conversion to the output format is shared by all of them.

#include <moxutil.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sound {

inline constexpr size_t kWorkSize = 16384;

class SoundReader;

}  // namespace sound

struct SoundSourceState {
  MoxMessageCallback callback = nullptr;
  int depth = 0;  // of lists within lists

  std::unique_ptr<sound::SoundReader> reader;

  std::vector<uint8_t> work;
  size_t workSize = sound::kWorkSize;
  size_t dataEnd = 0;
  size_t readPos = 0;
  bool workAllocated = false;

  uint64_t remaining = 0;
  uint64_t total = 0;
  uint64_t skip = 0;
  uint64_t startSkip = 0;

  // Conversion.
  uint64_t outFrames = 0;
  int32_t held[2] = {0, 0};
  int32_t accumulator[2] = {0, 0};
  int32_t step[2] = {0, 0};
  bool heldLast = false;  // up-sampling: the held frame is the source's last

  ~SoundSourceState();
};

namespace sound {

class SoundReader {
 public:
  virtual ~SoundReader() = default;

  // Appends source bytes to `s.work` after its first `kept` bytes, at most `s.remaining`; the
  // count added, 0 when nothing more came. A reader that cannot seek drops `s.skip` bytes first.
  virtual size_t Get(SoundSourceState& s, size_t kept) = 0;
  // Back to the start of the sound (the start switch applied again by the caller).
  virtual void Reset(SoundSourceState& s) = 0;

  // Sources made of video frames: one frame's duration in 10 us units, for starts and ends
  // given as frame numbers. Others count those in milliseconds.
  virtual std::optional<uint32_t> FrameDuration() const { return std::nullopt; }
  // Starts the sound `offset` bytes in, when the source can seek there (true); otherwise the
  // bytes are skipped as they are read.
  virtual bool Seek(uint64_t /*offset*/) { return false; }
  // Lists deliver in the output format themselves, entry by entry.
  virtual bool DeliversOutput() const { return false; }
  virtual uint32_t GetOutput(SoundSource& /*r*/, SoundSourceState& /*s*/, uint8_t* /*out*/, uint32_t /*count*/) { return 0; }
};

// What SFileOpen was asked for.
struct SoundRequest {
  std::string given;  // the name as given
  std::string name;   // with ".wav" added when it has no extension
  uint32_t rate = 0;
  uint32_t bits = 0;
  uint32_t channels = 0;
  int32_t track = 0;
  uint32_t rawFormat = 0;
  uint64_t rawOffset = 0;
  std::vector<std::string> enclosing;  // full names of the lists this source lies in
};

enum class OpenResult {
  Opened,
  NotMine,  // the next kind may try
  Refused,  // the input is this kind's but unusable (already reported): the open fails
};

struct SoundReaderKind {
  std::string_view name;
  OpenResult (*open)(const SoundRequest& request, SoundSource& r, SoundSourceState& s);
};

// The kinds in the order they are tried.
std::span<const SoundReaderKind> SoundReaderKinds();

OpenResult OpenNumberedSequence(const SoundRequest& request, SoundSource& r, SoundSourceState& s);
OpenResult OpenListFile(const SoundRequest& request, SoundSource& r, SoundSourceState& s);
OpenResult OpenWaveOrRaw(const SoundRequest& request, SoundSource& r, SoundSourceState& s);
OpenResult OpenQuarnTrack(const SoundRequest& request, SoundSource& r, SoundSourceState& s);
OpenResult OpenTolvekTrack(const SoundRequest& request, SoundSource& r, SoundSourceState& s);
// The PCM sound stream `track` (0 the first) of an AVI file.
OpenResult OpenAviSound(const SoundRequest& request, SoundSource& r, SoundSourceState& s);
// Movies and sound files through the system's media framework: QuickTime names as "QuickTime",
// anything else (a name without extension as ".avi") as "DirectShow"; then a name without
// extension as ".mov".
OpenResult OpenMovieSound(const SoundRequest& request, SoundSource& r, SoundSourceState& s);
OpenResult OpenQuickTimeSound(const SoundRequest& request, SoundSource& r, SoundSourceState& s);

// Shared by the readers.
SoundSource* OpenSource(const char* fileName, uint32_t rate, uint32_t bits, uint32_t channels, int32_t start,
                        int32_t end, int32_t track, uint32_t rawFormat, uint64_t rawOffset,
                        MoxMessageCallback callback, int depth, const std::vector<std::string>& enclosing);
void Report(const SoundSourceState& s, const char* text, int kind);
void SetText(char (&field)[128], const std::string& text);
// Output bytes that `bytes` source bytes of `r` become.
uint64_t Converted(uint64_t bytes, const SoundSource& r);
bool HasExtensionText(const std::string& name);

}  // namespace sound
