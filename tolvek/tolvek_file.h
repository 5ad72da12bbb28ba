#pragma once
// Tolvek files: the container of our second video format. A file is a 44-byte header, three
// track tables, a frame index and the frames; each frame holds one sound packet per track and
// then its picture data. This reader checks and opens the container, walks its frames and
// decodes the sound of the tracks it opened; the picture data is handed out as bytes.
//
// Nothing read from the file is trusted: every offset and length is checked against the size of
// the source before anything is allocated or read, and a frame whose index entries lie is an
// empty frame (no sound, no picture data), never a fault.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "quarn/audio_decode.h"

namespace tolvek {

// Open flags.
inline constexpr uint32_t kOpenFromMemory = 0x4000000;   // the source is the whole file in memory
inline constexpr uint32_t kOpenThroughHook = 0x2000000;  // read through the registered input hook
inline constexpr uint32_t kOpenKeepTracks = 0x4000;      // keep the registered track list
inline constexpr uint32_t kScalingShift = 28;            // bits 28-30: a scaling mode replacing the file's
inline constexpr uint32_t kScalingMask = 7u << kScalingShift;
inline constexpr uint32_t kScalingStored = 7;            // ... 7 shows the stored size

// Picture flag: the pictures carry an alpha plane.
inline constexpr uint32_t kPictureAlpha = 0x100000;

inline constexpr size_t kHeaderBytes = 44;

// The opener's error texts.
inline constexpr std::string_view kErrorOpening = "Error opening file.";
inline constexpr std::string_view kErrorNotTolvek = "Not a Tolvek file.";
inline constexpr std::string_view kErrorNoFrames = "The file doesn't contain any compressed frames yet.";
inline constexpr std::string_view kErrorHeader = "Error reading Tolvek header.";
inline constexpr std::string_view kErrorMemory = "Out of memory.";

// A source of file bytes the caller provides, registered before an open with
// kOpenThroughHook. `read` copies up to `count` bytes from `offset` and returns how many it
// copied; `size` is the source's whole size.
struct InputHook {
  void* context = nullptr;
  size_t (*read)(void* context, uint64_t offset, void* destination, size_t count) = nullptr;
  uint64_t size = 0;
};

// Process-wide registrations an open takes up, as callers set them just before opening. The
// track list names the identifiers of the tracks to open; an open without kOpenKeepTracks resets
// it to the single identifier 0 first.
void RegisterInputHook(const InputHook& hook);
void RegisterTracks(std::span<const uint32_t> identifiers);
std::vector<uint32_t> RegisteredTracks();

// A track's format word.
struct TrackFormat {
  uint32_t rate = 0;      // bits 0-15
  uint32_t bits = 8;      // bit 30: 16-bit samples
  uint32_t channels = 1;  // bit 29: stereo
  bool sound = false;     // bit 28 or bit 31
  bool dct = false;       // the transform codec's DCT variant: bit 28 set and bit 31 clear
};
TrackFormat DescribeTrackFormat(uint32_t word);

// One frame's duration in units of 10 microseconds, and the rate rounded to whole frames per
// second (at least 1).
uint32_t FrameDuration(uint32_t numerator, uint32_t denominator);
uint32_t RoundedRate(uint32_t numerator, uint32_t denominator);

// An opened sound track: its format, the buffer its frames' sound fits in, and its decoder.
struct SoundTrack {
  uint32_t position = 0;  // in the track tables
  uint32_t identifier = 0;
  uint32_t rate = 0;
  uint32_t bits = 8;
  uint32_t channels = 1;
  uint32_t bufferSize = 0;  // the table's largest packet, rounded up to 256 bytes
  bool dct = false;
  std::unique_ptr<quarn::TransformDecoder> decoder;
};

class Source;

class File {
 public:
  // Opens the file `name`, a file positioned at its start (taken over: closed with the record
  // or on failure), or the whole file in memory (which must outlive the record). Null with the
  // error text set when the file is not a usable Tolvek file.
  static std::unique_ptr<File> OpenName(std::string_view name, uint32_t flags, std::string& error,
                                        platform::NameLookup lookup = platform::NameLookup::Legacy);
  static std::unique_ptr<File> OpenHandle(platform::FileHandle file, uint32_t flags, std::string& error);
  static std::unique_ptr<File> OpenMemory(std::span<const uint8_t> bytes, uint32_t flags, std::string& error);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The displayed size (the scaling mode applied to the stored size).
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t StoredWidth() const { return storedWidth_; }
  uint32_t StoredHeight() const { return storedHeight_; }
  uint32_t Frames() const { return frames_; }
  uint32_t RateNumerator() const { return rateNumerator_; }
  uint32_t RateDenominator() const { return rateDenominator_; }
  uint32_t PictureFlags() const { return pictureFlags_; }
  bool HasAlpha() const { return (pictureFlags_ & kPictureAlpha) != 0; }
  char Revision() const { return revision_; }
  uint32_t ScalingMode() const { return scaling_; }

  uint32_t TrackCount() const { return static_cast<uint32_t>(identifiers_.size()); }
  uint32_t TrackIdentifier(uint32_t position) const { return identifiers_.at(position); }
  uint32_t TrackFormatWord(uint32_t position) const { return formats_.at(position); }

  // The tracks of the registered identifiers that have sound, as opened.
  std::span<SoundTrack> OpenedTracks() { return tracks_; }
  // The opened track at `position` of the tables, or null.
  SoundTrack* OpenSoundTrack(uint32_t position);

  // The current frame (0 for the first), and whether it is a key frame.
  uint32_t CurrentFrame() const { return current_; }
  bool KeyFrame() const;
  // The bytes of the current frame: its sound packets and picture data. Empty for a frame the
  // index places outside the file.
  std::span<const uint8_t> FrameBytes() const { return frame_; }
  // The picture data of the current frame (after its sound packets).
  std::span<const uint8_t> PictureBytes() const;
  // True when the current frame could not be read as the index says.
  bool FrameDamaged() const { return damaged_; }

  // Makes the next frame current; false at the last frame (which stays current).
  bool NextFrame();
  // Back to the first frame, with every track's decoder started afresh.
  void Rewind();

  // Decodes `track`'s sound of the current frame into `destination` and returns the bytes
  // written (at most destination.size()).
  size_t DecodeSound(SoundTrack& track, std::span<uint8_t> destination);

 private:
  explicit File(std::unique_ptr<Source> source);
  static std::unique_ptr<File> Open(std::unique_ptr<Source> source, uint32_t flags, std::string& error);
  bool ReadHeader(uint32_t flags, std::string& error);
  void OpenTracks(const std::vector<uint32_t>& wanted);
  void ReadFrame();
  std::span<const uint8_t> Packet(uint32_t position) const;

  std::unique_ptr<Source> source_;
  char revision_ = 0;
  uint32_t frames_ = 0;
  uint32_t largestFrame_ = 0;
  uint32_t indexed_ = 0;  // frames the index covers
  uint32_t storedWidth_ = 0, storedHeight_ = 0;
  uint32_t width_ = 0, height_ = 0;
  uint32_t rateNumerator_ = 0, rateDenominator_ = 0;
  uint32_t pictureFlags_ = 0;
  uint32_t scaling_ = 0;
  std::vector<uint32_t> largestPackets_, formats_, identifiers_;
  std::vector<uint32_t> index_;
  std::vector<SoundTrack> tracks_;

  uint32_t current_ = 0;
  std::vector<uint8_t> frame_;
  bool damaged_ = false;
};

}  // namespace tolvek
