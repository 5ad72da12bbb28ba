#pragma once
// Private state of an open animation, shared by the files of the playback library.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/file.h"
#include "quarn/format.h"
#include "quarn/palette.h"
#include "quarn/quarn.h"
#include "quarn/sound_output.h"
#include "quarn/trees.h"
#include "quarn/video.h"
#include "vocabulary/rect.h"

struct QuarnState {
  // Source.
  platform::FileHandle file = platform::kNoFile;
  bool callerHandle = false;
  bool callerRecord = false;
  uint64_t frame0Offset = 0;  // absolute file offset of frame 0
  quarn::Version version = quarn::Version::V2;

  // Frame tables; offsets[i] is frame i's offset from frame 0 (N + 1 entries).
  std::vector<uint8_t> types;
  std::vector<uint32_t> sizes;
  std::vector<uint64_t> offsets;
  uint32_t averageFrame = 0;

  quarn::TreeSet trees;

  // Frame data: everything in memory (`memory`, `memorySize` bytes from frame 0), or one frame
  // at a time in `ioBuffer`.
  bool holdAll = false;
  const uint8_t* memory = nullptr;
  uint64_t memorySize = 0;
  std::vector<uint8_t> owned;  // the held frames or the I/O buffer
  std::span<const uint8_t> frame;  // current frame record as available
  std::array<std::span<const uint8_t>, quarn::kTrackCount> audio{};
  std::span<const uint8_t> video;
  int64_t lastReportedPalette = -1;

  // Target.
  bool hasTarget = false;
  quarn::VideoTarget target;
  std::vector<uint16_t> colours = std::vector<uint16_t>(256, 0);
  quarn::ColourLayout layout = quarn::ColourLayout::Rgb555;
  bool coloursStale = true;
  uint32_t storedHeight = 0;

  // Rectangles of the last decoded frame.
  bool rectsStarted = false;
  bool rectsPending = false;  // a frame was decoded and its rectangles are not computed yet
  uint32_t rectBlock = 0;     // next block to examine
  bool paletteRect = false;
  std::vector<base::Rect> rectQueue;

  // Pacing.
  bool frameDue = false;
  bool dueScheduled = false;
  int32_t nextDue = 0;
  uint32_t duration = 0;

  // Sound.
  int firstTrack = -1;
  bool waitingForAudio = false;
  bool soundOff = false;
  uint32_t soundOffFrame = 0;
  quarn::TrackSet tracks;

  // Read-ahead ring: holds the bytes [fileOffset, fileOffset + held) of the file.
  std::vector<uint8_t> ring;
  size_t ringSize = 0;  // nominal size R
  size_t logicalEnd = 0;
  size_t readPos = 0;
  size_t writePos = 0;
  size_t held = 0;
  uint64_t fileOffset = 0;  // of the next byte handed out
  uint32_t simulatedRate = 0;
};
