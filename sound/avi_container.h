#pragma once
// The streams of an AVI file and where each one's chunks lie, for the frame reader and the
// sound source. The chunk lists come from the OpenDML index, else the old index ("idx1"),
// else from walking the "movi" lists; every entry lies wholly inside the file, and nothing is
// allocated beyond what the file's own bytes account for.

#include <moxutil.h>
#include <moxutil_owners.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace avi {

struct StreamInfo {
  uint32_t type = 0;     // "vids", "auds", ...
  uint32_t handler = 0;  // the codec's four-character code
  uint32_t flags = 0;
  uint32_t initialFrames = 0;
  uint32_t scale = 0;  // rate / scale units per second
  uint32_t rate = 0;
  uint32_t start = 0;
  uint32_t length = 0;  // as the header claims it
  uint32_t sampleSize = 0;
  std::vector<uint8_t> format;  // the "strf" record (at most kMaxFormatBytes)
};

struct ChunkRef {
  uint64_t offset = 0;  // of the chunk's data
  uint32_t size = 0;
  bool paletteChange = false;  // a video stream's "pc" chunk: applies from the next frame on
};

inline constexpr uint32_t kMaxFormatBytes = 65536;
inline constexpr size_t kMaxStreams = 100;  // stream numbers have two digits

class Container {
 public:
  // Reads the headers and the chunk lists. False with `error` set for a file that is an AVI
  // but unusable, and with `error` empty for one that is no AVI at all.
  bool Open(mox::FilePtr file, std::string& error);

  std::span<const StreamInfo> Streams() const { return streams_; }
  // The chunks of stream `stream` in order (palette changes among a video stream's frames).
  const std::vector<ChunkRef>& Chunks(size_t stream) const { return chunks_[stream]; }
  // The n-th stream of `type`, or -1.
  int FindStream(uint32_t type, uint32_t n = 0) const;

  // The main header's values.
  uint32_t MicrosecondsPerFrame() const { return microsecondsPerFrame_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint64_t FileSize() const { return fileSize_; }

  // The bytes of a chunk; false when the file gives fewer.
  bool Read(const ChunkRef& chunk, std::vector<uint8_t>& bytes);
  // Up to bytes.size() bytes at `offset`; the count read.
  size_t ReadAt(uint64_t offset, std::span<uint8_t> bytes);

 private:
  struct Span {
    uint64_t start;
    uint64_t end;
  };
  void ReadHeaders(Span list);
  void ReadStreamList(Span list);
  bool FromOdmlIndex(size_t stream);
  void FromOldIndex();
  void Scan(Span list, int depth);
  void Add(uint32_t id, uint64_t dataOffset, uint32_t size);

  mox::FilePtr file_;
  uint64_t fileSize_ = 0;
  uint32_t microsecondsPerFrame_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<StreamInfo> streams_;
  std::vector<std::vector<uint64_t>> superIndexes_;  // offsets of each stream's standard indexes
  std::vector<std::vector<ChunkRef>> chunks_;
  std::vector<Span> movies_;  // the data of each "movi" list, from its "movi" code
  Span oldIndex_{0, 0};
  std::vector<bool> filling_;  // the streams whose chunks are being gathered
};

}  // namespace avi
