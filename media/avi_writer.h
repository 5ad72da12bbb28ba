#pragma once
// Our AVI writer: one video stream (uncompressed 8-bit with a palette, uncompressed 24-bit, or
// MJPEG) and at most one PCM sound stream, in chunks interleaved in the order the caller puts
// them. The file carries the old index ("idx1", for the first part) and the OpenDML index
// (a super index per stream and a standard index per part), and continues in further parts
// ("AVIX") before a part passes its size limit, so files beyond 1 GiB stay readable.
//
// The headers are rewritten with their totals by Close; a writer dropped without Close leaves
// the file as far as it got. It writes to the name it is given: replacing an earlier output
// safely is the caller's business.

#include <moxutil.h>
#include <moxutil_owners.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace media {

enum class AviVideoCoding {
  Indexed8,  // 8-bit indices with a palette; palette changes are carried as "pc" chunks
  Rgb24,     // 24-bit blue, green, red, rows stored bottom-up
  Mjpeg,     // each frame one JPEG picture
};

struct AviVideoFormat {
  AviVideoCoding coding = AviVideoCoding::Rgb24;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t rateNumerator = 15;  // frames per second as a fraction
  uint32_t rateDenominator = 1;
};

struct AviSoundFormat {
  uint32_t sampleRate = 22050;
  uint16_t bits = 16;  // 8 or 16
  uint16_t channels = 1;  // 1 or 2
  // Samples of sound written ahead of the pictures (the stream header's initial frames).
  uint32_t leadSamples = 0;
};

// A part of the file ends before it passes this size; the first part also holds the headers
// and the old index.
inline constexpr uint64_t kAviPartLimit = uint64_t{1} << 30;

class AviWriter {
 public:
  // Creates (or empties) `name` and writes provisional headers. Null with `error` set when the
  // format is refused or the file cannot be created. `partLimit` is for tests that want small
  // parts; a chunk larger than a part's room gets a part of its own.
  static std::unique_ptr<AviWriter> Create(const std::string& name, const AviVideoFormat& format, std::string& error,
                                           uint64_t partLimit = kAviPartLimit);
  // The same over a file already created and empty (such as the temporary file of an output
  // that replaces another only when complete); the writer owns it from now on.
  static std::unique_ptr<AviWriter> Create(mox::FilePtr file, const AviVideoFormat& format, std::string& error,
                                           uint64_t partLimit = kAviPartLimit);
  // Whether the size and rate can be written; `error` says why not.
  static bool FormatAllowed(const AviVideoFormat& format, std::string& error);
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Adds the sound stream; only before the first chunk is written, and only once.
  bool AddSound(const AviSoundFormat& format);

  // An 8-bit frame: `pixels` rows of `stride` bytes, top row first; `palette` 256 entries of
  // red, green, blue. A palette different from the one in force goes before the frame as a
  // palette change (the first frame's palette is the stream format's).
  bool PutIndexed(std::span<const uint8_t> pixels, size_t stride, std::span<const uint8_t, 768> palette);
  // A true-colour frame: 4 bytes per pixel (blue, green, red, ignored), `stride` bytes per row,
  // top row first; written as 24-bit.
  bool PutColour(std::span<const uint8_t> pixels, size_t stride);
  // An MJPEG frame: one complete JPEG picture of the stream's size.
  bool PutJpeg(std::span<const uint8_t> jpeg);
  // An MJPEG frame from true-colour pixels (as PutColour takes them), encoded at `quality`
  // (1-100) by the project's JPEG codec.
  bool PutColourAsJpeg(std::span<const uint8_t> pixels, size_t stride, int quality);
  // PCM sound in whole sample frames (a partial frame at the end is not written). Returns the
  // bytes written.
  size_t PutSound(std::span<const uint8_t> pcm);

  // Ends the last part, writes its indexes and the headers with their totals, and closes the
  // file. False when anything failed to reach the file, now or earlier.
  bool Close();

  // True once a write failed; every later put is refused.
  bool Failed() const { return failed_; }
  // Bytes of the file so far.
  uint64_t Size() const;
  uint32_t FramesWritten() const { return static_cast<uint32_t>(video_.chunks); }

 private:
  struct IndexEntry {
    uint64_t offset;  // of the chunk's data
    uint32_t size;
    bool keyFrame;
  };
  struct Stream {
    uint32_t chunkId = 0;
    uint64_t chunks = 0;     // data chunks written (frames, or sound chunks)
    uint64_t units = 0;      // frames, or sound sample frames
    uint32_t largest = 0;    // largest chunk, the suggested buffer size
    std::vector<IndexEntry> partEntries;  // of the current part, for its standard index
    struct SuperEntry {
      uint64_t offset;
      uint32_t size;
      uint32_t duration;
    };
    std::vector<SuperEntry> superEntries;
    uint64_t unitsAtPartStart = 0;
  };
  struct OldIndexEntry {
    uint32_t id;
    uint32_t flags;
    uint32_t offset;  // from the "movi" code
    uint32_t size;
  };

  AviWriter() = default;
  bool WriteChunk(uint32_t id, std::span<const uint8_t> data, Stream* stream, uint32_t units, uint32_t oldFlags);
  bool StartPart();
  bool EndPart();
  std::vector<uint8_t> Headers() const;
  bool Put(const void* data, size_t count);
  bool PatchLe32(uint64_t position, uint32_t value);

  mox::FilePtr file_;
  AviVideoFormat video_format_;
  bool has_sound_ = false;
  AviSoundFormat sound_format_;
  uint64_t part_limit_ = kAviPartLimit;
  bool failed_ = false;
  bool closed_ = false;
  bool started_ = false;  // a chunk was written: the streams are fixed

  Stream video_;
  Stream sound_;
  std::vector<uint8_t> frame_;  // one frame being built
  std::array<uint8_t, 768> palette_{};
  bool have_palette_ = false;
  bool changes_written_ = false;
  std::array<uint8_t, 768> first_palette_{};

  uint64_t part_start_ = 0;   // offset of the current part's "RIFF"
  uint64_t movie_start_ = 0;  // offset of the current part's "movi" code
  uint32_t parts_ = 0;
  uint64_t first_part_frames_ = 0;
  uint64_t first_part_size_ = 0;
  std::vector<OldIndexEntry> old_index_;  // of the first part
};

}  // namespace media
