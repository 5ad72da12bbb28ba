// Opening, reading through the read-ahead ring, frame parsing, stepping and pacing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "base/invariant.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "quarn/anim_state.h"
#include "quarn/sound_output.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace {

using quarn::FrameLength;
using quarn::kHeaderSize;

// Ring refills and ahead-reads move whole 4096-byte blocks, which keeps file reads on block
// boundaries once AlignRing has run.
constexpr uint32_t kBlock = 4096;
// Largest single read that bypasses the ring and goes straight into the frame buffer.
constexpr uint32_t kDirectReadMax = 16384;

// Without a known file size (pipes) the tables are capped instead.
constexpr uint64_t kMaxUnknownTables = uint64_t{1} << 26;
// Cap on the frame data held in memory from a source whose size is unknown.
constexpr uint64_t kMaxUnknownHold = uint64_t{1} << 30;

// Set by the two setters at the end of the file and read only inside OpenFrom when the matching
// open flag is given, so a change affects later opens only.
int32_t g_frameRateOverride = 0;
uint32_t g_simulatedRate = 0;

// Read from the settings once and kept in a function-local static; later changes to the setting
// are not seen.
uint32_t DebugFlags() {
  static uint32_t flags = static_cast<uint32_t>(platform::GetSettingInt("Quarn", "Debug", 0)) | 0x1000;
  return flags;
}

// Lines are printed only when the low byte of the flags is exactly 1.
void Debug(const std::string& line) {
  if ((DebugFlags() & 0xFF) == 1) std::fputs(line.c_str(), stderr);
}

std::string Number(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Rounds up to a multiple of `to`, capped at 2^32 - 4096 so the result fits 32 bits: 5000 rounded
// to 4096 gives 8192.
uint32_t RoundUp(uint64_t v, uint32_t to) {
  return static_cast<uint32_t>(std::min<uint64_t>((v + to - 1) / to * to, 0xFFFFF000u));
}

QuarnState& State(QuarnAnim* anim) { return *anim->state; }

// ---- Reading -------------------------------------------------------------------------------

void SimulateRate(QuarnState& s, uint32_t startMs, size_t bytes) {
  // With a rate set, the read is stretched to last bytes * 1000 / rate ms. For 4096 bytes at 40960
  // bytes per second that is 100 ms; after a 30 ms read it sleeps about 70. The loop re-reads the
  // clock after each sleep, and the unsigned subtraction holds across the clock's wrap.
  if (s.simulatedRate == 0) return;
  const uint64_t wantMs = static_cast<uint64_t>(bytes) * 1000 / s.simulatedRate;
  for (;;) {
    const uint32_t elapsed = platform::NowMilliseconds() - startMs;
    if (elapsed >= wantMs) break;
    platform::SleepMilliseconds(static_cast<uint32_t>(wantMs - elapsed));
  }
}

size_t ReadAt(QuarnState& s, void* destination, size_t count, uint64_t offset) {
  const uint32_t start = platform::NowMilliseconds();
  const size_t got = platform::ReadFileAt(s.file, destination, count, offset);
  SimulateRate(s, start, got);
  return got;
}

// The ring holds `held` bytes: [readPos, writePos), or once writing wrapped to the start,
// [readPos, logicalEnd) and then [0, writePos). An empty ring is rewound to its start.
void CheckRing(const QuarnState& s) {
  QUARN_ASSERT(s.logicalEnd <= s.ring.size());
  QUARN_ASSERT(s.readPos <= s.logicalEnd);
  QUARN_ASSERT(s.writePos <= s.ring.size());
  QUARN_ASSERT(s.held <= s.ring.size());
  if (s.held == 0) {
    QUARN_ASSERT(s.readPos == s.writePos);
    return;
  }
  const bool wrapped = s.writePos <= s.readPos;
  QUARN_ASSERT(s.held == (wrapped ? s.logicalEnd - s.readPos + s.writePos : s.writePos - s.readPos));
}

void RingReset(QuarnState& s) {
  s.readPos = s.writePos = s.held = 0;
  s.logicalEnd = s.ringSize;
}

// Hands out up to `count` bytes the ring holds; returns how many.
size_t RingTake(QuarnState& s, uint8_t* destination, size_t count) {
  // Copies run up to logicalEnd and never beyond the bytes held. A null destination only skips
  // bytes, which Position relies on. fileOffset advances with every byte taken, so it is always
  // the file position of readPos.
  size_t taken = 0;
  while (taken < count && s.held > 0) {
    const size_t n = std::min({count - taken, s.held, s.logicalEnd - s.readPos});
    if (destination) std::memcpy(destination + taken, s.ring.data() + s.readPos, n);
    taken += n;
    s.readPos += n;
    s.held -= n;
    s.fileOffset += n;
    // Reading past the wrapped-around tail continues from the start of the ring.
    if (s.readPos == s.logicalEnd) {
      s.readPos = 0;
      s.logicalEnd = s.ringSize;
    }
    // An emptied ring is rewound, which GetBytes's refill requires.
    if (s.held == 0) {
      s.readPos = s.writePos = 0;
      s.logicalEnd = s.ringSize;
    }
  }
  CheckRing(s);
  return taken;
}

// Reads `count` bytes at the current file offset into `destination`. False on a short read.
bool GetBytes(QuarnState& s, uint8_t* destination, size_t count) {
  // RingTake empties the ring unless it covers the whole request. So the direct reads and the
  // refill below always start at fileOffset with an empty ring.
  size_t done = RingTake(s, destination, count);
  while (count - done > kBlock) {
    // Whole blocks go straight into the destination. For 20000 bytes with 3000 held: 3000 come
    // from the ring, 16384 are read directly, and the last 616 come through a ring refill.
    const size_t n = std::min<size_t>((count - done) / kBlock * kBlock, kDirectReadMax);
    const size_t got = ReadAt(s, destination + done, n, s.fileOffset);
    s.fileOffset += got;
    done += got;
    if (got < n) return false;
  }
  if (done < count) {
    // The ring is empty here: refill it from its start with whole 4096-byte blocks.
    QUARN_ASSERT(s.held == 0 && s.readPos == 0);
    const size_t want = count - done;
    QUARN_ASSERT(RoundUp(want, kBlock) <= s.ring.size());
    // The refill reads a whole block, and the bytes beyond `want` stay held for the next frame:
    // reading 4096 to use 616 leaves 3480.
    const size_t got = ReadAt(s, s.ring.data(), RoundUp(want, kBlock), s.fileOffset);
    s.held = got;
    s.writePos = got;
    done += RingTake(s, destination + done, want);
    if (done < count) return false;
  }
  return true;
}

// Appends one block at writePos, read from the file byte just after the last one held. It returns
// 0 when all is held, when there is no file or a read error, when the animation is past its last
// frame, or when less than a block is free.
uint32_t ReadAhead(QuarnAnim* anim) {
  QuarnState& s = State(anim);
  if (s.holdAll || s.file == platform::kNoFile || anim->readError) return 0;
  // min() keeps the free-space subtraction from wrapping when held exceeds ringSize.
  if (anim->frameNumber >= anim->frameCount || s.ringSize - std::min(s.held, s.ringSize) < kBlock) return 0;
  const size_t got = ReadAt(s, s.ring.data() + s.writePos, kBlock, s.fileOffset + s.held);
  s.writePos += got;
  s.held += got;
  // A write may run past ringSize into the extra block of the ring vector. logicalEnd then marks
  // where the data stops and writing resumes at 0: with ringSize 8192, a block written at 6000
  // ends at 10096, which becomes logicalEnd.
  if (s.writePos >= s.ringSize) {
    s.logicalEnd = s.writePos;
    s.writePos = 0;
  }
  CheckRing(s);
  return static_cast<uint32_t>(got);
}

// Reads up to the next 4096-byte boundary into the emptied ring, so later reads are aligned.
bool AlignRing(QuarnState& s) {
  // Only the bytes up to the next boundary are read, and fileOffset itself is left unchanged. At
  // offset 10000 that is 2288 bytes, so the next ReadAhead reads from 12288.
  RingReset(s);
  const uint32_t misalign = static_cast<uint32_t>(s.fileOffset % kBlock);
  if (misalign == 0) return true;
  const size_t want = kBlock - misalign;
  const size_t got = ReadAt(s, s.ring.data(), want, s.fileOffset);
  s.held = s.writePos = got;
  CheckRing(s);
  return true;  // a short read here only means the file ends; frames are checked when read
}

// ---- Frames ----------------------------------------------------------------------------------

uint32_t StoredFrames(const QuarnAnim* anim) {
  // One entry per frame in the tables: frameCount, plus one when the file has a ring frame.
  return static_cast<uint32_t>(anim->state->sizes.size());
}

// Loads frame `index` (< N) into the I/O buffer at the current file offset.
void LoadFrame(QuarnAnim* anim, uint32_t index) {
  // The caller must have placed fileOffset at the start of frame `index`, through Position or
  // because the previous frame was read up to there.
  QuarnState& s = State(anim);
  if (s.holdAll) {
    // When everything is held, the frame is a view clamped to memorySize, so a file cut short
    // gives a short or empty frame rather than a view past the data.
    const uint64_t begin = std::min(s.offsets[index], s.memorySize);
    const uint64_t end = std::min(s.offsets[index] + FrameLength(s.sizes[index]), s.memorySize);
    s.frame = std::span<const uint8_t>(s.memory + begin, static_cast<size_t>(end - begin));
    return;
  }
  const uint32_t length = FrameLength(s.sizes[index]);
  anim->frameSize = length;
  // The I/O buffer is sized for the largest frame, so any frame fits. A short read sets readError,
  // which makes the public calls return early from then on.
  if (!GetBytes(s, s.owned.data(), length)) {
    anim->readError = 1;
    s.frame = {};
    return;
  }
  s.frame = std::span<const uint8_t>(s.owned.data(), length);
}

void Position(QuarnAnim* anim, uint32_t index) {
  QuarnState& s = State(anim);
  // Restarting at frame 0 also resets the palette to black and restarts the tracks.
  if (index == 0) {
    std::memset(anim->palette, 0, sizeof anim->palette);
    s.coloursStale = true;  // the black palette must reach 16-bit targets too
    quarn::ResetTracksAtStart(anim);
  }
  if (!s.holdAll) {
    const uint64_t offset = s.frame0Offset + s.offsets[index];
    // A frame ahead within the held bytes is reached by skipping: with fileOffset 50000 and 6000
    // held, frame data at 53000 skips 3000 bytes. A frame behind or further ahead seeks and
    // realigns the ring.
    if (offset >= s.fileOffset && offset < s.fileOffset + s.held) {
      RingTake(s, nullptr, static_cast<size_t>(offset - s.fileOffset));
    } else {
      s.fileOffset = offset;
      AlignRing(s);
    }
  }
  LoadFrame(anim, index);
}

// Walks the chunks of the current frame and applies its palette chunk.
void Parse(QuarnAnim* anim) {
  QuarnState& s = State(anim);
  const bool ring = (anim->fileFlags & quarn::kFileRingFrame) != 0;
  // Past the last frame (other than the ring frame at index frameCount), playback wraps: ring
  // files go back to index 1 and others to 0. It falls back to 0 when index 1 is not stored.
  if (anim->frameNumber >= anim->frameCount && !(ring && anim->frameNumber == anim->frameCount)) {
    anim->frameNumber = ring ? 1 : 0;
    if (anim->frameNumber >= StoredFrames(anim)) anim->frameNumber = 0;
    if (anim->frameNumber < StoredFrames(anim)) Position(anim, anim->frameNumber);
  }
  s.frameDue = false;
  s.audio = {};
  s.video = {};
  anim->chunkBytes = 0;
  anim->paletteChanged = 0;
  if (anim->frameNumber >= StoredFrames(anim)) return;

  const uint8_t type = s.types[anim->frameNumber];
  const std::span<const uint8_t> f = s.frame;
  size_t at = 0;
  bool damaged = false;
  std::span<const uint8_t> paletteCommands;
  bool hasPalette = false;
  if (type & quarn::kFramePalette) {
    // The palette chunk's length is its first byte times 4, that byte included: 3 gives 12 bytes
    // and commands in bytes 1 to 11. A length of zero, or one longer than the frame, marks the
    // frame damaged.
    const size_t length = f.empty() ? 0 : size_t{f[0]} * 4;
    if (length == 0 || length > f.size()) {
      damaged = true;
    } else {
      paletteCommands = f.subspan(1, length - 1);
      hasPalette = true;
      at = length;
    }
  }
  for (int k = 0; k < quarn::kTrackCount && !damaged; ++k) {
    // Bit 2 << k flags track k's chunk. The chunk begins with a 32-bit little-endian length that
    // counts those 4 bytes, and a compressed track needs at least 8.
    if (!(type & (2u << k))) continue;
    if (f.size() - at < 4) {
      damaged = true;
      break;
    }
    const uint32_t length = base::LoadLe32(f.data() + at);
    const uint32_t minimum = (anim->trackFormat[k] & quarn::kTrackCompressed) ? 8 : 4;
    if (length < minimum || length > f.size() - at) {
      damaged = true;
      break;
    }
    s.audio[static_cast<size_t>(k)] = f.subspan(at, length);
    at += length;
  }
  // A damaged chunk leaves the frame without video: nothing after it can be trusted.
  if (!damaged) {
    // The video is whatever follows the palette and sound chunks; chunkBytes counts those leading
    // bytes.
    s.video = f.subspan(at);
    anim->chunkBytes = static_cast<uint32_t>(at);
  }
  if (hasPalette) {
    quarn::ApplyPaletteCommands(paletteCommands, anim->palette);
    // The table is rebuilt after every applied chunk, even one not reported again, so that
    // it can never lag behind the palette.
    s.coloursStale = true;
    // A change is reported only for a frame other than the one QuarnDecodeFrame last reported, so
    // parsing the same frame again does not report it twice.
    anim->paletteChanged = static_cast<int64_t>(anim->frameNumber) != s.lastReportedPalette ? 1 : 0;
  }
}

// ---- Open ------------------------------------------------------------------------------------

struct Source {
  const uint8_t* image = nullptr;
  // Set only by QuarnOpenImage.
  uint64_t imageSize = 0;  // 0 with an image: unknown
  bool imageSized = false;
};

void ComputeStatistics(QuarnAnim* anim, uint32_t framesPerSecond) {
  QuarnState& s = State(anim);
  // largestFrame and the average cover all frames. peakRate is the largest sum of framesPerSecond
  // consecutive sizes, with windows starting at index 1, and peakFrame is the 1-based number of
  // its first frame. For sizes [100, 10, 20, 30, 40] at 2 per second, the windows give 30 and 50,
  // so peakRate is 50 and peakFrame 3.
  const size_t n = s.sizes.size();
  uint64_t sum = 0;
  for (uint32_t e : s.sizes) {
    anim->largestFrame = std::max(anim->largestFrame, e);
    sum += e;
  }
  s.averageFrame = n ? static_cast<uint32_t>(sum / n) : 0;
  anim->peakFrame = 1;
  // With too few frames for one window, the whole sum stands in and peakFrame stays 1.
  if (n == 0 || n - 1 < framesPerSecond) {
    anim->peakRate = static_cast<uint32_t>(sum);
    return;
  }
  anim->peakRate = 0;
  const size_t f = framesPerSecond;
  // With exactly framesPerSecond + 1 frames there is no window, and peakRate stays 0.
  if (n - 1 - f < 1) return;
  uint64_t window = 0;
  for (size_t i = 1; i < 1 + f; ++i) window += s.sizes[i];
  uint64_t best = 0;
  bool any = false;
  for (size_t start = 1; start <= n - 1 - f; ++start) {
    // The window slides by adding the frame that enters and dropping the one that leaves. The
    // arithmetic is modulo 2^64, so a negative difference still gives the right sum.
    if (start > 1) window += uint64_t{s.sizes[start + f - 1]} - s.sizes[start - 1];
    if (!any || window > best) {
      best = window;
      anim->peakFrame = static_cast<uint32_t>(start + 1);
      any = true;
    }
  }
  anim->peakRate = static_cast<uint32_t>(best);
}

// The caller-record flag is read before the state is deleted. The record is zeroed, and it is
// deleted only when OpenFrom allocated it.
void FreeState(QuarnAnim* anim) {
  if (anim == nullptr) return;
  QuarnState* s = anim->state;
  if (s == nullptr) return;
  quarn::CloseTracks(anim);
  if (s->file != platform::kNoFile && !s->callerHandle) platform::CloseFile(s->file);
  const bool callerRecord = s->callerRecord;
  delete s;
  std::memset(static_cast<void*>(anim), 0, sizeof *anim);
  if (!callerRecord) delete anim;
}

QuarnAnim* Fail(QuarnAnim* anim, const char* line) {
  if (line) Debug(line);
  FreeState(anim);
  return nullptr;
}

QuarnAnim* OpenFrom(const void* source, const Source& image, uint32_t flags, uint32_t ringArg) {
  const uint32_t startMs = platform::NowMilliseconds();
  (void)startMs;
  QuarnAnim* callerRecord = nullptr;
  // With a caller record, `source` points at the record, whose first bytes hold the real source:
  // an int32 descriptor with the handle flag, otherwise a pointer. The record is then reused for
  // the animation.
  if (flags & kQuarnOpenCallerRecord) {
    callerRecord = static_cast<QuarnAnim*>(const_cast<void*>(source));
    if (callerRecord == nullptr) return nullptr;
    if (flags & kQuarnOpenHandle) {
      int32_t fd;
      std::memcpy(&fd, callerRecord, sizeof fd);
      source = reinterpret_cast<const void*>(static_cast<intptr_t>(fd));
    } else {
      std::memcpy(&source, callerRecord, sizeof source);
    }
  }
  // A memory source is always held whole.
  if (flags & kQuarnOpenMemory) flags |= kQuarnOpenHoldAll;

  // Resolve the source.
  platform::FileHandle file = platform::kNoFile;
  uint64_t start = 0;
  const uint8_t* memory = nullptr;
  // Bytes from the animation's start to the end of the source; the maximum while the size is
  // unknown.
  uint64_t available = std::numeric_limits<uint64_t>::max();  // bytes of the animation at most
  bool sizeKnown = false;
  if (flags & kQuarnOpenMemory) {
    memory = image.imageSized ? image.image : static_cast<const uint8_t*>(source);
    if (image.imageSized) {
      available = image.imageSize;
      sizeKnown = true;
    }
    if (memory == nullptr && !image.imageSized) return Fail(nullptr, "Couldn't open the Quarn file\r\n");
  } else if (flags & kQuarnOpenHandle) {
    file = static_cast<platform::FileHandle>(reinterpret_cast<intptr_t>(source));
    Debug("QuarnOpen - file handle: " + std::to_string(file) + "\r\n");
    if (file < 0) return Fail(nullptr, "Couldn't open the Quarn file\r\n");
    // A handle's current position becomes the animation's start, so it may begin partway into a
    // file; 0 when the position is unknown.
    start = platform::TellFile(file).value_or(0);
  } else {
    const char* name = static_cast<const char*>(source);
    if (name == nullptr) return Fail(nullptr, "Couldn't open the Quarn file\r\n");
    Debug(std::string("QuarnOpen - file: ") + name + "\r\n");
    file = platform::OpenExistingFile(name, platform::FileAccess::Read);
    if (file == platform::kNoFile) return Fail(nullptr, "Couldn't open the Quarn file\r\n");
  }
  if (file != platform::kNoFile) {
    const auto size = platform::FileSize(file);
    // A size of 0 counts as unknown. A start past the end leaves 0 bytes available.
    if (size && *size > 0) {
      available = *size > start ? *size - start : 0;
      sizeKnown = true;
    }
  }
  const bool callerHandle = (flags & kQuarnOpenHandle) != 0;
  // Only a file opened here is closed on failure.
  auto closeSource = [&] {
    if (file != platform::kNoFile && !callerHandle) platform::CloseFile(file);
  };

  QuarnAnim* anim = callerRecord;
  QuarnState* state = nullptr;
  try {
    if (anim == nullptr) anim = new QuarnAnim;
    // The record is zeroed, a caller's included, before anything is stored in it.
    std::memset(static_cast<void*>(anim), 0, sizeof *anim);
    state = new QuarnState;
  } catch (const std::bad_alloc&) {
    closeSource();
    if (anim != callerRecord) delete anim;
    Debug("Couldn't allocate Quarn structure\r\n");
    return nullptr;
  }
  anim->state = state;
  QuarnState& s = *state;
  s.callerRecord = callerRecord != nullptr;
  s.callerHandle = callerHandle;
  s.file = file;
  if (flags & kQuarnOpenSimulateRate) s.simulatedRate = g_simulatedRate;

  // Offsets are relative to the animation's start. A memory source is bounds-checked only when its
  // size is known, and a file read must be complete.
  auto readSource = [&](void* destination, uint64_t offset, size_t count) -> bool {
    if (count == 0) return true;
    if (memory) {
      if (sizeKnown && (offset > available || count > available - offset)) return false;
      std::memcpy(destination, memory + offset, count);
      return true;
    }
    return ReadAt(s, destination, count, start + offset) == count;
  };

  // Header.
  quarn::FileHeader header;
  if (!readSource(&header, 0, sizeof header) || !quarn::SignatureVersion(header.signature, &s.version)) {
    return Fail(anim, "Wasn't a Quarn file\r\n");
  }
  // The header's bytes are copied over the front of the record; fields such as frameCount, width
  // and fileFlags are then read from the record.
  std::memcpy(static_cast<void*>(anim), &header, sizeof header);
  // Sizes that cannot belong to a real file are refused before anything is allocated for them.
  const uint64_t n = uint64_t{header.frameCount} + ((header.fileFlags & quarn::kFileRingFrame) ? 1 : 0);
  // The header is followed by a 4-byte size and a 1-byte type per frame, then the trees: 100
  // frames with 2000 bytes of trees end at kHeaderSize + 500 + 2000.
  const uint64_t tablesEnd = kHeaderSize + 5 * n + header.treesSize;
  // An empty picture is allowed (it has no frame buffer); beyond the limits one would be absurd.
  const bool absurdPicture = !base::PictureSizeAllowed(std::max(header.width, 1u), std::max(header.height, 1u));
  // With a known size the tables must fit in it. A file or pipe of unknown size is capped at
  // kMaxUnknownTables, and unsized memory is not checked.
  const bool tablesTooLarge = sizeKnown ? tablesEnd > available : (memory == nullptr && tablesEnd > kMaxUnknownTables);
  // Keeping n at most 0xFFFFFFFE lets n + 1 fit in 32 bits, so every table index fits a uint32.
  if (absurdPicture || tablesTooLarge || n > 0xFFFFFFFEu) return Fail(anim, "Wasn't a Quarn file\r\n");

  // Timing.
  uint32_t duration = quarn::FrameDuration(header.frameRate);
  // The override replaces the reported rate and the pacing duration; the tracks below still get
  // the file's own rate.
  if (flags & kQuarnOpenRateOverride) {
    anim->frameRate = g_frameRateOverride;
    duration = quarn::FrameDuration(g_frameRateOverride);
  }
  s.duration = duration;
  // The clock is read in hundredths of a millisecond, so 100000 units make a second: a duration of
  // 4000 gives 25 frames per second. A duration of 0 uses 100000.
  const uint32_t framesPerSecond = duration == 0 ? 100000 : std::max<uint32_t>(1, 100000 / duration);

  // Frame tables.
  std::vector<uint8_t> tables;
  try {
    tables.resize(static_cast<size_t>(5 * n));
    s.types.resize(static_cast<size_t>(n));
    s.sizes.resize(static_cast<size_t>(n));
    s.offsets.resize(static_cast<size_t>(n + 1));
  } catch (const std::bad_alloc&) {
    return Fail(anim, "Couldn't allocate track table\r\n");
  }
  if (!readSource(tables.data(), kHeaderSize, tables.size())) return Fail(anim, "Wasn't a Quarn file\r\n");
  uint64_t dataBytes = 0;
  for (size_t i = 0; i < n; ++i) {
    // All sizes come first, then all types at offset 4n. offsets[i] accumulates frame lengths, and
    // offsets[n] is the total data size.
    s.sizes[i] = base::LoadLe32(tables.data() + 4 * i);
    s.types[i] = tables[static_cast<size_t>(4 * n + i)];
    s.offsets[i] = dataBytes;
    dataBytes += FrameLength(s.sizes[i]);
  }
  s.offsets[static_cast<size_t>(n)] = dataBytes;
  // Frame data begins right after the tables, as an absolute file position.
  s.frame0Offset = start + tablesEnd;
  // With a known size this is what the source really holds after the tables; otherwise only the
  // table's claim.
  const uint64_t frameData = sizeKnown ? available - tablesEnd : dataBytes;

  // Trees.
  try {
    // The trees block sits between the frame tables and the frame data, and is split using the
    // four sizes from the header.
    std::vector<uint8_t> block(header.treesSize);
    if (!readSource(block.data(), kHeaderSize + 5 * n, block.size())) return Fail(anim, "Wasn't a Quarn file\r\n");
    if (!s.trees.Read(block, {header.patternTreeSize, header.colourTreeSize, header.fullTreeSize,
                              header.typeTreeSize})) {
      return Fail(anim, "Wasn't a Quarn file\r\n");
    }
  } catch (const std::bad_alloc&) {
    return Fail(anim, "Couldn't allocate input buffer\r\n");
  }

  ComputeStatistics(anim, framesPerSecond);
  // A single frame longer than all the file's frame data cannot be right.
  if (FrameLength(anim->largestFrame) > frameData) return Fail(anim, "Wasn't a Quarn file\r\n");

  // Buffers.
  uint64_t sum = 0;
  for (uint32_t e : s.sizes) sum += e;
  // The ring decision uses the raw sizes summed and truncated to 32 bits.
  const uint32_t sum32 = static_cast<uint32_t>(sum);
  if (!(flags & kQuarnOpenHoldAll)) {
    uint64_t r = ringArg;
    // The automatic size takes the peak one-second rate, capped at a quarter of the data and at
    // least 0x3000 bytes. It is then rounded to blocks, with at least 8192. With a sum of 100000
    // and a peak of 30000: 25000 rounds to 28672, less than 80000, so a ring is used.
    if (ringArg == kQuarnAutomaticRing) {
      const uint32_t peak = duration == 0 ? 0x3000u : anim->peakRate;
      r = std::max<uint64_t>(0x3000, std::min<uint64_t>(peak, sum32 / 4));
    }
    r = std::max<uint64_t>(RoundUp(r, kBlock), 8192);
    // A ring of four fifths of the data or more is dropped, and everything is held instead.
    if ((4u * sum32) / 5u <= r) {
      flags |= kQuarnOpenHoldAll;
    } else {
      s.ringSize = static_cast<size_t>(r);
    }
  }
  s.holdAll = (flags & kQuarnOpenHoldAll) != 0;
  // A source of unknown size (a pipe) cannot vouch for its size table: a frame larger than any
  // picture with its sound could be, or a claim to hold more than a gigabyte, is refused before
  // the buffers are allocated for it.
  if (!sizeKnown && memory == nullptr &&
      (FrameLength(anim->largestFrame) > kMaxUnknownTables || (s.holdAll && dataBytes > kMaxUnknownHold))) {
    return Fail(anim, "Wasn't a Quarn file\r\n");
  }
  try {
    // Memory sources are used in place. A file held whole gets one buffer bounded by what the file
    // holds. Streaming needs a frame buffer for the largest frame and a ring with one spare block
    // for ReadAhead's overrun.
    if (s.holdAll) {
      if (memory) {
        s.memory = memory + tablesEnd;
        s.memorySize = std::min(frameData, dataBytes);
      } else {
        // Never more than the file holds, whatever the size table claims.
        s.owned.resize(static_cast<size_t>(std::min(frameData, dataBytes)) + 8);
        s.memory = s.owned.data();
      }
    } else {
      s.owned.resize(FrameLength(anim->largestFrame) + 8);
      s.ring.resize(s.ringSize + kBlock);
    }
  } catch (const std::bad_alloc&) {
    return Fail(anim, "Couldn't allocate I/O buffer\r\n");
  }

  s.fileOffset = s.frame0Offset;
  if (s.holdAll && !memory) {
    // Everything is read at once and the file is closed, unless it is the caller's. Fewer bytes
    // than the tables describe sets readError.
    const size_t want = s.owned.size() - 8;
    const size_t got = ReadAt(s, s.owned.data(), want, s.frame0Offset);
    s.memorySize = got;
    if (got < dataBytes) anim->readError = 1;
    if (!callerHandle) platform::CloseFile(s.file);
    s.file = platform::kNoFile;
  } else if (!s.holdAll) {
    AlignRing(s);
  }
  // Frame 0 is loaded and parsed before the tracks open.
  if (n > 0) LoadFrame(anim, 0);
  Parse(anim);

  quarn::OpenTracks(anim, flags, quarn::FrameDuration(header.frameRate));

  s.dueScheduled = false;
  // Preloading fills the ring until ReadAhead finds no room or no more frames.
  if (flags & kQuarnOpenPreload) {
    while (ReadAhead(anim) > 0) {
    }
  }

  uint32_t fileFlags = anim->fileFlags;
  // Open flags can force interlaced, doubled or neither, replacing the file's own bits.
  switch (flags & kQuarnOpenAsStored) {
    case kQuarnOpenInterlaced: fileFlags = (fileFlags & ~quarn::kFileDoubled) | quarn::kFileInterlaced; break;
    case kQuarnOpenDoubled: fileFlags = (fileFlags & ~quarn::kFileInterlaced) | quarn::kFileDoubled; break;
    case kQuarnOpenAsStored: fileFlags &= ~(quarn::kFileInterlaced | quarn::kFileDoubled); break;
    default: break;
  }
  anim->fileFlags = fileFlags;
  // openFlags keeps the masked caller flags and the track bits, then reports the final interlaced
  // or doubled state.
  anim->openFlags = (flags & 0xFFC01FFFu) | quarn::OpenTrackBits(anim);
  s.storedHeight = anim->height;
  switch (fileFlags & (quarn::kFileInterlaced | quarn::kFileDoubled)) {
    case quarn::kFileInterlaced: anim->openFlags |= kQuarnOpenInterlaced; break;
    case quarn::kFileDoubled: anim->openFlags |= kQuarnOpenDoubled; break;
    default: break;
  }
  // Either mode shows twice the stored height; storedHeight keeps the file's value.
  if (anim->openFlags & kQuarnOpenAsStored) anim->height *= 2;
  Debug("QuarnOpen returned: " + Number(anim) + "\r\n");
  return anim;
}

}  // namespace

QuarnAnim* QuarnOpen(const void* source, uint32_t flags, uint32_t ringSize) {
  return OpenFrom(source, Source{}, flags, ringSize);
}

QuarnAnim* QuarnOpenImage(std::span<const uint8_t> image, uint32_t flags, uint32_t ringSize) {
  Source src;
  src.image = image.data();
  src.imageSize = image.size();
  src.imageSized = true;
  // A null span is replaced by one static byte so the memory pointer is never null. The header
  // read then fails on the zero size.
  static const uint8_t empty = 0;
  if (src.image == nullptr) src.image = &empty;
  // An image always reads from memory, never through a handle or a caller record.
  return OpenFrom(nullptr, src, (flags | kQuarnOpenMemory) & ~(kQuarnOpenHandle | kQuarnOpenCallerRecord), ringSize);
}

void QuarnClose(QuarnAnim* anim) {
  if (anim == nullptr || anim->state == nullptr) return;
  Debug("QuarnClose: " + Number(anim) + "\r\n");
  FreeState(anim);
}

// Records the reported palette first, so the next Parse of the same frame does not report it
// again. FeedFrame's lateness decides whether the video is decoded: a late frame is skipped unless
// NoSkip is set. A 16-bit target rebuilds its colour table whenever the palette went stale.
uint32_t QuarnDecodeFrame(QuarnAnim* anim) {
  if (anim == nullptr || anim->state == nullptr || anim->readError) return 0;
  QuarnState& s = State(anim);
  if (anim->paletteChanged) s.lastReportedPalette = anim->frameNumber;
  const uint32_t late = quarn::FeedFrame(anim);
  if (s.hasTarget && !(late && !(anim->openFlags & kQuarnOpenNoSkip))) {
    s.rectsPending = true;
    s.rectsStarted = false;
    s.rectQueue.clear();
    if (s.target.sixteenBit && s.coloursStale) {
      quarn::BuildColourTable(anim->palette, s.layout, s.colours.data());
      s.coloursStale = false;
    }
    quarn::DecodeVideo(s.video, s.trees, s.target);
    s.paletteRect = anim->paletteChanged != 0;
  }
  if (s.firstTrack >= 0) quarn::ServiceSound();
  return late;
}

void QuarnAdvance(QuarnAnim* anim) {
  if (anim == nullptr || anim->state == nullptr) return;
  QuarnState& s = State(anim);
  // After a read error the frame number only counts up; nothing is loaded or parsed.
  if (anim->readError) {
    ++anim->frameNumber;
    return;
  }
  ++anim->frameNumber;
  const bool ring = (anim->fileFlags & quarn::kFileRingFrame) != 0;
  // The next frame is loaded while it is inside the range, the ring frame included. Past the end,
  // Parse wraps and repositions.
  if (anim->frameNumber < anim->frameCount || (ring && anim->frameNumber == anim->frameCount)) {
    if (anim->frameNumber < StoredFrames(anim)) LoadFrame(anim, anim->frameNumber);
  }
  (void)s;
  Parse(anim);
}

void QuarnSeek(QuarnAnim* anim, uint32_t frame) {
  if (anim == nullptr || anim->state == nullptr) return;
  // Frame numbers are 1-based; 0 and 1 both mean index 0. Seeking to the current frame, or after a
  // read error, does nothing.
  const uint32_t index = frame == 0 ? 0 : frame - 1;
  if (index == anim->frameNumber || anim->readError) return;
  anim->frameNumber = index;
  if (index < StoredFrames(anim) &&
      (index < anim->frameCount || (anim->fileFlags & quarn::kFileRingFrame))) {
    Position(anim, index);
  }
  Parse(anim);
}

// Returns 1 while the caller should keep waiting, using the time for ahead-reads, and 0 once the
// frame is due. With a sound track the audio decides.
uint32_t QuarnShouldWait(QuarnAnim* anim) {
  if (anim == nullptr || anim->state == nullptr) return 0;
  QuarnState& s = State(anim);
  if (anim->readError) return 0;
  if (s.firstTrack >= 0) {
    if (!quarn::AudioAhead(anim)) return 0;
    ReadAhead(anim);
    return 1;
  }
  if (s.frameDue || s.duration == 0) return 0;
  const int32_t now = static_cast<int32_t>(platform::NowMilliseconds() * 100u);
  // 64 bits: twice a duration above 2^30 units does not fit 32.
  const int64_t d = s.duration;
  // The first call only schedules: the next frame falls due one duration from now.
  if (!s.dueScheduled) {
    s.dueScheduled = true;
    s.nextDue = static_cast<int32_t>(static_cast<uint32_t>(now) + s.duration);
    ReadAhead(anim);
    return 1;
  }
  // Times are in wrapping 32-bit hundredths of a millisecond, and the signed difference gives the
  // lateness across the wrap.
  const int32_t late = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(s.nextDue));
  if (late < 0) {
    ReadAhead(anim);
    return 1;
  }
  // With a duration of 4000 and nextDue 100000, a call at 105000 is 5000 late, within one to two
  // durations, so the cadence is kept at 104000. A call at 101000 or 110000 restarts the schedule
  // from now.
  if (late >= d && late <= 2 * d) {
    s.nextDue = static_cast<int32_t>(static_cast<uint32_t>(s.nextDue) + s.duration);
  } else {
    s.nextDue = static_cast<int32_t>(static_cast<uint32_t>(now) + s.duration);
  }
  // frameDue makes later calls return 0 until Parse clears it on the next frame.
  s.frameDue = true;
  return 0;
}

uint32_t QuarnSoundSwitch(QuarnAnim* anim, int32_t on) {
  if (anim == nullptr || anim->state == nullptr) return 0;
  QuarnState& s = State(anim);
  (void)s;
  return quarn::SwitchSound(anim, on);
}

// Mode 0 forbids vector code, 1 allows it, and any other value only queries. It returns 1 when a
// vector level above scalar exists and is allowed.
uint32_t QuarnUseMMX(uint32_t mode) {
  if (mode == 0) base::AllowVectorCode(false);
  if (mode == 1) base::AllowVectorCode(true);
  return base::BestVectorLevel() != base::VectorLevel::Scalar && base::VectorCodeAllowed() ? 1 : 0;
}

// Affects only animations opened later with the matching flag.
void QuarnSetFrameRateOverride(int32_t frameRate) { g_frameRateOverride = frameRate; }
void QuarnSetSimulatedReadRate(uint32_t bytesPerSecond) { g_simulatedRate = bytesPerSecond; }
