// The AVI writer. The headers take a fixed space at the start of the file (the rest of it a
// "JUNK" chunk), so Close can write them again with their totals without moving any data.
#include "media/avi_writer.h"

#include <algorithm>
#include <cstring>

#include "media/picture_jpeg.h"
#include "sound/avi_format.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

using namespace ::avi;

constexpr uint32_t kFileBuffer = 1 << 20;
// Parts each stream's super index can list: 256 parts of 1 GiB.
constexpr uint32_t kSuperEntries = 256;
// A 64-bit offset, a 32-bit size and a 32-bit duration, as the superIndex lambda in Headers writes
// them.
constexpr uint32_t kSuperEntryBytes = 16;
// A 32-bit offset and a 32-bit size with its key-frame flag, as EndPart writes them.
constexpr uint32_t kStandardEntryBytes = 8;
// Where the first "movi" list starts: its first chunk lands at 16 KiB.
constexpr uint64_t kMovieListAt = 16384 - 12;

// Appends little-endian values and chunk frames to a byte buffer.
class Bytes {
 public:
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Starts a chunk (or a list when `listType` is given); End patches its size.
  size_t Begin(uint32_t id, uint32_t listType = 0) {
    U32(id);
    const size_t at = bytes_.size();
    U32(0);
    if (listType != 0) U32(listType);
    return at;
  }
  // Pads to an even length, then stores the count of bytes after the size field, pad and list type
  // included. A chunk begun at 0 with 10 data bytes ends at 18 and gets size 10.
  void End(size_t at) {
    if (bytes_.size() % 2 != 0) U8(0);
    base::StoreLe32(bytes_.data() + at, static_cast<uint32_t>(bytes_.size() - at - 4));
  }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t>& Data() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Rows round up to whole 32-bit words: 5 pixels at 24 bits is 120 bits, which gives 4 words or 16
// bytes.
uint32_t RowBytes(uint32_t bits, uint32_t width) { return (bits * width + 31) / 32 * 4; }

// RGB24 and MJPEG are both declared as 24 bits.
uint32_t FrameBits(AviVideoCoding coding) { return coding == AviVideoCoding::Indexed8 ? 8 : 24; }

}  // namespace

std::unique_ptr<AviWriter> AviWriter::Create(const std::string& name, const AviVideoFormat& format, std::string& error,
                                             uint64_t partLimit) {
  mox::FilePtr file(MoxFileCreate(kFileBuffer, name.c_str()));
  if (!file) {
    error = "Cannot create " + name + ".";
    return nullptr;
  }
  return Create(std::move(file), format, error, partLimit);
}

bool AviWriter::FormatAllowed(const AviVideoFormat& format, std::string& error) {
  // The 0x7FFF bound holds because Headers also writes width and height as 16-bit fields in the
  // stream header's frame rectangle.
  if (format.width <= 0 || format.height <= 0 ||
      !base::PictureSizeAllowed(static_cast<uint64_t>(format.width), static_cast<uint64_t>(format.height), 4) ||
      format.width > 0x7FFF || format.height > 0x7FFF) {
    error = "The picture size cannot be written to an AVI file.";
    return false;
  }
  // Headers divides by both parts of the rate, so neither may be zero.
  if (format.rateNumerator == 0 || format.rateDenominator == 0) {
    error = "The frame rate cannot be written to an AVI file.";
    return false;
  }
  return true;
}

std::unique_ptr<AviWriter> AviWriter::Create(mox::FilePtr file, const AviVideoFormat& format, std::string& error,
                                             uint64_t partLimit) {
  const uint32_t bits = FrameBits(format.coding);
  if (!FormatAllowed(format, error)) return nullptr;
  if (!file) {
    error = "Cannot create the AVI file.";
    return nullptr;
  }
  std::unique_ptr<AviWriter> w(new AviWriter);
  w->file_ = std::move(file);
  w->video_format_ = format;
  w->part_limit_ = partLimit;
  // Video is stream 0, with "dc" chunks for MJPEG and "db" for uncompressed frames.
  w->video_.chunkId = StreamChunk(0, format.coding == AviVideoCoding::Mjpeg ? "dc" : "db");
  w->frame_.reserve(size_t{RowBytes(bits, static_cast<uint32_t>(format.width))} * static_cast<uint32_t>(format.height));
  // The headers written now carry zero totals; Close writes them again at offset 0. The JUNK fill
  // makes them end exactly at kMovieListAt, so no data moves.
  const std::vector<uint8_t> headers = w->Headers();
  w->Put(headers.data(), headers.size());
  // The zero size is patched by EndPart at movie_start_ - 4.
  const uint8_t movieList[12] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'm', 'o', 'v', 'i'};
  w->Put(movieList, sizeof movieList);
  // This points at the "movi" type, 8 bytes into the 12-byte list header, and old index offsets
  // are counted from it.
  w->movie_start_ = kMovieListAt + 8;
  w->parts_ = 1;
  // Put records failure in failed_ and skips any later write, so one check covers both writes.
  if (w->failed_) {
    error = "Cannot write the AVI file.";
    return nullptr;
  }
  return w;
}

AviWriter::~AviWriter() = default;

bool AviWriter::AddSound(const AviSoundFormat& format) {
  // Sound may only be added before the first chunk, since started_ is set by WriteChunk. Close's
  // rewritten headers then carry the sound stream in the reserved space.
  if (started_ || has_sound_ || failed_ || closed_) return false;
  if (format.sampleRate == 0 || format.sampleRate > 1000000 || (format.bits != 8 && format.bits != 16) ||
      (format.channels != 1 && format.channels != 2)) {
    return false;
  }
  has_sound_ = true;
  sound_format_ = format;
  // Sound is stream 1, with "wb" chunks.
  sound_.chunkId = StreamChunk(1, "wb");
  return true;
}

bool AviWriter::Put(const void* data, size_t count) {
  if (failed_) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    // Pieces of at most 2^30 bytes keep each count within the 32-bit piece. Any short write sets
    // failed_ for good.
    const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(count, 1u << 30));
    if (MoxFilePut(file_.get(), bytes, piece) != piece || file_->writeError != 0) {
      failed_ = true;
      return false;
    }
    bytes += piece;
    count -= piece;
  }
  return true;
}

// The file position is put back afterwards, so appending continues at the end.
bool AviWriter::PatchLe32(uint64_t position, uint32_t value) {
  uint8_t field[4];
  base::StoreLe32(field, value);
  const uint64_t back = MoxFileGetPos(file_.get());
  MoxFileSetPos(file_.get(), position);
  const bool done = Put(field, 4);
  MoxFileSetPos(file_.get(), back);
  return done;
}

uint64_t AviWriter::Size() const { return file_ ? MoxFileGetPos(file_.get()) : 0; }

bool AviWriter::WriteChunk(uint32_t id, std::span<const uint8_t> data, Stream* stream, uint32_t units,
                           uint32_t oldFlags) {
  if (failed_ || closed_) return false;
  // The bound keeps the size, and its pad byte, within the 32-bit chunk size field.
  if (data.size() > 0xFFFFFFF0u) {
    failed_ = true;
    return false;
  }
  started_ = true;
  const uint64_t padded = data.size() + data.size() % 2;
  // Room the part's end still needs: its standard indexes and, in the first part, the old
  // index, each with this chunk's entry.
  const uint64_t videoEntries = video_.partEntries.size() + 1;
  const uint64_t soundEntries = sound_.partEntries.size() + 1;
  // This covers both streams' standard index headers, each with room for one more entry. The first
  // part also needs the old index with two more entries than it already holds.
  uint64_t closing = 2 * (kChunkHeaderBytes + kIndexHeaderBytes) + (videoEntries + soundEntries) * kStandardEntryBytes;
  if (parts_ == 1) closing += kChunkHeaderBytes + (old_index_.size() + 2) * kOldIndexEntryBytes;
  const uint64_t position = MoxFileGetPos(file_.get());
  const bool partHasChunks = !video_.partEntries.empty() || !sound_.partEntries.empty();
  // A part with no chunks yet always takes the chunk. This way a chunk larger than the part limit
  // is written into a part of its own instead of forcing endless new parts.
  if (partHasChunks && position + kChunkHeaderBytes + padded + closing > part_start_ + part_limit_) {
    if (!EndPart() || !StartPart()) return false;
  }

  uint8_t header[8];
  base::StoreLe32(header, id);
  base::StoreLe32(header + 4, static_cast<uint32_t>(data.size()));
  const uint64_t at = MoxFileGetPos(file_.get());
  Put(header, sizeof header);
  Put(data.data(), data.size());
  // The empty literal supplies its terminating zero as the pad byte.
  if (data.size() % 2 != 0) Put("", 1);
  if (failed_) return false;

  // Palette changes pass no stream, so they appear only in the old index and in neither a standard
  // index nor the counts.
  if (stream != nullptr) {
    // The entry records where the data starts, past the 8-byte header, while the old index records
    // the header's own position.
    stream->partEntries.push_back({at + kChunkHeaderBytes, static_cast<uint32_t>(data.size()), true});
    ++stream->chunks;
    // Units are frames for video and sample blocks for sound.
    stream->units += units;
    stream->largest = std::max(stream->largest, static_cast<uint32_t>(data.size()));
  }
  if (parts_ == 1) {
    old_index_.push_back({id, oldFlags, static_cast<uint32_t>(at - movie_start_), static_cast<uint32_t>(data.size())});
  }
  return true;
}

// The order matters: each stream's standard index goes inside the "movi" list before that list's
// size is patched. In the first part, the old index then follows the list, and the RIFF size is
// patched last.
bool AviWriter::EndPart() {
  // The standard index of each stream closes the part's "movi" list.
  for (Stream* stream : {&video_, &sound_}) {
    if (stream->partEntries.empty()) continue;
    // The super index has fixed room for 256 parts, so a 257th part fails the writer.
    if (stream->superEntries.size() >= kSuperEntries) {
      failed_ = true;  // beyond what the super index can list
      return false;
    }
    const uint32_t streamNumber = stream == &video_ ? 0 : 1;
    Bytes index;
    const size_t at = index.Begin(StreamIndexChunk(streamNumber));
    // The header holds 2 longs per entry, subtype 0, the index-of-chunks type, the entry count,
    // the chunk id, the 64-bit base offset and a reserved word.
    index.U16(2);
    index.U8(0);
    index.U8(kIndexOfChunks);
    index.U32(static_cast<uint32_t>(stream->partEntries.size()));
    index.U32(stream->chunkId);
    index.U64(part_start_);
    index.U32(0);
    for (const IndexEntry& entry : stream->partEntries) {
      // Offsets are stored relative to the part's start, which is the base written above.
      index.U32(static_cast<uint32_t>(entry.offset - part_start_));
      index.U32(entry.size | (entry.keyFrame ? 0 : kNotKeyFrame));
    }
    index.End(at);
    const uint64_t indexAt = MoxFileGetPos(file_.get());
    Put(index.Data().data(), index.Size());
    // The super entry records the index chunk's position and size, and the units the part added.
    stream->superEntries.push_back({indexAt, static_cast<uint32_t>(index.Size()),
                                    static_cast<uint32_t>(stream->units - stream->unitsAtPartStart)});
    stream->unitsAtPartStart = stream->units;
    stream->partEntries.clear();
  }
  const uint64_t movieEnd = MoxFileGetPos(file_.get());
  // The list size now includes the standard indexes just written inside it.
  PatchLe32(movie_start_ - 4, static_cast<uint32_t>(movieEnd - movie_start_));
  // The old index is written once, after the first part's "movi" list. Its memory is then
  // released, and first_part_frames_ keeps that part's frame count for the main header.
  if (parts_ == 1) {
    Bytes index;
    const size_t at = index.Begin(kOldIndex);
    for (const OldIndexEntry& entry : old_index_) {
      index.U32(entry.id);
      index.U32(entry.flags);
      index.U32(entry.offset);
      index.U32(entry.size);
    }
    index.End(at);
    Put(index.Data().data(), index.Size());
    old_index_.clear();
    old_index_.shrink_to_fit();
    first_part_frames_ = video_.chunks;
  }
  const uint64_t partEnd = MoxFileGetPos(file_.get());
  // Headers uses this to give the first RIFF its true size once later parts exist.
  if (parts_ == 1) first_part_size_ = partEnd;
  PatchLe32(part_start_ + 4, static_cast<uint32_t>(partEnd - part_start_ - 8));
  return !failed_;
}

bool AviWriter::StartPart() {
  part_start_ = MoxFileGetPos(file_.get());
  // A later part is a RIFF "AVIX" holding only a "movi" list. Both sizes stay zero until EndPart
  // patches them.
  const uint8_t start[24] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', 'X',
                             'L', 'I', 'S', 'T', 0, 0, 0, 0, 'm', 'o', 'v', 'i'};
  Put(start, sizeof start);
  // This points at the "movi" type, as in Create.
  movie_start_ = part_start_ + 20;
  ++parts_;
  return !failed_;
}

std::vector<uint8_t> AviWriter::Headers() const {
  const AviVideoFormat& v = video_format_;
  const uint32_t width = static_cast<uint32_t>(v.width);
  const uint32_t height = static_cast<uint32_t>(v.height);
  const uint32_t bits = FrameBits(v.coding);
  const bool indexed = v.coding == AviVideoCoding::Indexed8;
  const bool mjpeg = v.coding == AviVideoCoding::Mjpeg;
  const uint32_t imageBytes = RowBytes(bits, width) * height;
  const uint32_t blockBytes = has_sound_ ? sound_format_.bits / 8u * sound_format_.channels : 0;
  const uint64_t soundBytesPerSecond = uint64_t{sound_format_.sampleRate} * blockBytes;
  // For example, a rate of 25/1 gives 1000000 * 1 / 25 = 40000 microseconds.
  const uint64_t frameMicroseconds = uint64_t{1000000} * v.rateDenominator / v.rateNumerator;
  // The byte rate uses the largest chunk, or a full uncompressed frame if that is bigger.
  const uint64_t videoBytesPerSecond = uint64_t{std::max(video_.largest, imageBytes)} * v.rateNumerator / v.rateDenominator;
  // Once there are several parts, the main header counts only the first part's frames; the ODML
  // header below gives the total.
  const uint32_t totalFirstPart = static_cast<uint32_t>(parts_ > 1 ? first_part_frames_ : video_.chunks);

  Bytes b;
  const size_t riff = b.Begin(kRiff, kAvi);
  const size_t headerList = b.Begin(kList, kHeaderList);

  const size_t main = b.Begin(kMainHeader);
  b.U32(static_cast<uint32_t>(std::min<uint64_t>(frameMicroseconds, 0xFFFFFFFFu)));
  b.U32(static_cast<uint32_t>(std::min<uint64_t>(videoBytesPerSecond + soundBytesPerSecond, 0xFFFFFFFFu)));
  b.U32(0);
  b.U32(kHasIndex | (has_sound_ ? kIsInterleaved : 0));
  b.U32(totalFirstPart);
  b.U32(0);
  b.U32(has_sound_ ? 2 : 1);
  // This is the buffer size each chunk needs: the largest chunk of either stream plus its 8-byte
  // header.
  b.U32(std::max(video_.largest, sound_.largest) + kChunkHeaderBytes);
  b.U32(width);
  b.U32(height);
  b.Zeros(16);
  b.End(main);

  auto superIndex = [&](const Stream& stream) {
    const size_t at = b.Begin(kSuperIndex);
    b.U16(4);
    b.U8(0);
    b.U8(kIndexOfIndexes);
    b.U32(static_cast<uint32_t>(stream.superEntries.size()));
    b.U32(stream.chunkId);
    b.Zeros(12);
    for (const Stream::SuperEntry& entry : stream.superEntries) {
      b.U64(entry.offset);
      b.U32(entry.size);
      b.U32(entry.duration);
    }
    // All 256 entries are always reserved, so the headers keep the same size however many parts
    // are listed.
    b.Zeros(size_t{kSuperEntries - stream.superEntries.size()} * kSuperEntryBytes);
    b.End(at);
  };

  const size_t videoList = b.Begin(kList, kStreamList);
  const size_t videoHeader = b.Begin(kStreamHeader);
  b.U32(kVideoType);
  b.U32(mjpeg ? kMjpeg : 0);
  // The flag appears only in Close's rewrite, once a palette change chunk has been written.
  b.U32(changes_written_ ? kPaletteChanges : 0);
  b.U16(0);
  b.U16(0);
  b.U32(0);
  // Scale then rate: rate / scale is the frame rate, numerator over denominator.
  b.U32(v.rateDenominator);
  b.U32(v.rateNumerator);
  b.U32(0);
  b.U32(static_cast<uint32_t>(video_.chunks));
  b.U32(std::max(video_.largest, imageBytes));
  // A quality of -1 leaves it at the default.
  b.U32(0xFFFFFFFFu);
  b.U32(0);
  b.U16(0);
  b.U16(0);
  b.U16(width);
  b.U16(height);
  b.End(videoHeader);
  const size_t videoFormat = b.Begin(kStreamFormat);
  b.U32(kBitmapHeaderBytes);
  b.U32(width);
  b.U32(height);  // positive: rows bottom-up
  b.U16(1);
  b.U16(bits);
  b.U32(mjpeg ? kMjpeg : kRgb);
  b.U32(mjpeg ? width * height * 3 : imageBytes);
  b.U32(0);
  b.U32(0);
  // For indexed video, 256 colours follow the header, turned from the stored red-green-blue order
  // into blue, green, red and a zero byte.
  b.U32(indexed ? 256 : 0);
  b.U32(0);
  if (indexed) {
    for (size_t i = 0; i < 256; ++i) {
      b.U8(first_palette_[i * 3 + 2]);
      b.U8(first_palette_[i * 3 + 1]);
      b.U8(first_palette_[i * 3]);
      b.U8(0);
    }
  }
  b.End(videoFormat);
  superIndex(video_);
  b.End(videoList);

  if (has_sound_) {
    const size_t soundList = b.Begin(kList, kStreamList);
    const size_t soundHeader = b.Begin(kStreamHeader);
    b.U32(kAudioType);
    b.U32(0);
    b.U32(0);
    b.U16(0);
    b.U16(0);
    // Here the scale is the block size and the rate is bytes per second, so rate / scale is the
    // sample rate and the length counts blocks. For 16-bit stereo at 44100 Hz that is 4 and
    // 176400.
    b.U32(sound_format_.leadSamples);
    b.U32(blockBytes);
    b.U32(static_cast<uint32_t>(soundBytesPerSecond));
    b.U32(0);
    b.U32(static_cast<uint32_t>(sound_.units));
    b.U32(sound_.largest);
    b.U32(0xFFFFFFFFu);
    b.U32(blockBytes);
    b.Zeros(8);
    b.End(soundHeader);
    const size_t soundFormat = b.Begin(kStreamFormat);
    b.U16(kPcmFormat);
    b.U16(sound_format_.channels);
    b.U32(sound_format_.sampleRate);
    b.U32(static_cast<uint32_t>(soundBytesPerSecond));
    b.U16(blockBytes);
    b.U16(sound_format_.bits);
    // A PCM format record with no extra bytes.
    b.U16(0);
    b.End(soundFormat);
    superIndex(sound_);
    b.End(soundList);
  }

  const size_t odml = b.Begin(kList, kOdmlList);
  const size_t odmlHeader = b.Begin(kOdmlHeader);
  // This is the frame count across every part.
  b.U32(static_cast<uint32_t>(video_.chunks));
  b.Zeros(kOdmlHeaderBytes - 4);
  b.End(odmlHeader);
  b.End(odml);
  b.End(headerList);

  // The rest of the space up to the "movi" list.
  const size_t junk = b.Begin(kJunk);
  // The fill makes the headers end exactly at kMovieListAt.
  b.Zeros(kMovieListAt - b.Size());
  b.End(junk);
  // The first part's size is known once it ends; until then it reaches to the end of the file.
  const uint64_t firstPartEnd = first_part_size_ != 0 ? first_part_size_ : MoxFileGetPos(file_.get());
  std::vector<uint8_t>& bytes = b.Data();
  // Before any part has ended, the size reaches to the current end of the file. At Create that
  // position is 0, so the headers' own length is used.
  base::StoreLe32(bytes.data() + riff, static_cast<uint32_t>(std::max<uint64_t>(firstPartEnd, bytes.size()) - 8));
  return bytes;
}

bool AviWriter::PutIndexed(std::span<const uint8_t> pixels, size_t stride, std::span<const uint8_t, 768> palette) {
  if (failed_ || closed_ || video_format_.coding != AviVideoCoding::Indexed8) return false;
  const size_t width = static_cast<size_t>(video_format_.width);
  const size_t height = static_cast<size_t>(video_format_.height);
  // The last row needs only width bytes. With width and stride 320 and height 200, that is 320 *
  // 199 + 320 = 64000 bytes.
  if (stride < width || pixels.size() < stride * (height - 1) + width) return false;
  // The first palette goes into the format header; each later palette that differs gets a change
  // chunk before its frame.
  if (!have_palette_) {
    std::copy(palette.begin(), palette.end(), first_palette_.begin());
    std::copy(palette.begin(), palette.end(), palette_.begin());
    have_palette_ = true;
  } else if (!std::equal(palette.begin(), palette.end(), palette_.begin())) {
    // A palette change names the run of entries from the first to the last that differ.
    size_t first = 0;
    // The palettes differ somewhere, so first stops at the lowest changed entry and last at the
    // highest. If only entries 16 and 20 differ, the chunk carries 16 to 20, count 5, with the
    // unchanged entries between them.
    while (first < 255 && palette[first * 3] == palette_[first * 3] && palette[first * 3 + 1] == palette_[first * 3 + 1] &&
           palette[first * 3 + 2] == palette_[first * 3 + 2]) {
      ++first;
    }
    size_t last = 255;
    while (last > first && palette[last * 3] == palette_[last * 3] && palette[last * 3 + 1] == palette_[last * 3 + 1] &&
           palette[last * 3 + 2] == palette_[last * 3 + 2]) {
      --last;
    }
    const size_t count = last - first + 1;
    // Zero-initialising leaves the flag bytes of the header and of each entry at zero.
    std::array<uint8_t, 4 + 256 * 4> change{};
    change[0] = static_cast<uint8_t>(first);
    change[1] = static_cast<uint8_t>(count == 256 ? 0 : count);  // 0 stands for 256
    for (size_t i = 0; i < count; ++i) {
      change[4 + i * 4] = palette[(first + i) * 3];
      change[5 + i * 4] = palette[(first + i) * 3 + 1];
      change[6 + i * 4] = palette[(first + i) * 3 + 2];
    }
    if (!WriteChunk(StreamChunk(0, "pc"), std::span(change).first(4 + count * 4), nullptr, 0, kNoTime)) return false;
    // The remembered palette changes only after its chunk was written.
    std::copy(palette.begin(), palette.end(), palette_.begin());
    changes_written_ = true;
  }
  const size_t row = RowBytes(8, width);
  // Zero-filling leaves each row's padding at zero.
  frame_.assign(row * height, 0);
  for (size_t y = 0; y < height; ++y) {
    // Source rows come top first and are stored bottom row first.
    std::memcpy(frame_.data() + (height - 1 - y) * row, pixels.data() + y * stride, width);
  }
  return WriteChunk(video_.chunkId, frame_, &video_, 1, kKeyFrame);
}

bool AviWriter::PutColour(std::span<const uint8_t> pixels, size_t stride) {
  // Each source pixel has 4 bytes: the first three are copied in order and the fourth is dropped,
  // and the rows are flipped as in PutIndexed.
  if (failed_ || closed_ || video_format_.coding != AviVideoCoding::Rgb24) return false;
  const size_t width = static_cast<size_t>(video_format_.width);
  const size_t height = static_cast<size_t>(video_format_.height);
  if (stride < width * 4 || pixels.size() < stride * (height - 1) + width * 4) return false;
  const size_t row = RowBytes(24, width);
  frame_.assign(row * height, 0);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* from = pixels.data() + y * stride;
    uint8_t* to = frame_.data() + (height - 1 - y) * row;
    for (size_t x = 0; x < width; ++x) {
      to[x * 3] = from[x * 4];
      to[x * 3 + 1] = from[x * 4 + 1];
      to[x * 3 + 2] = from[x * 4 + 2];
    }
  }
  return WriteChunk(video_.chunkId, frame_, &video_, 1, kKeyFrame);
}

bool AviWriter::PutJpeg(std::span<const uint8_t> jpeg) {
  if (failed_ || closed_ || video_format_.coding != AviVideoCoding::Mjpeg || jpeg.empty()) return false;
  return WriteChunk(video_.chunkId, jpeg, &video_, 1, kKeyFrame);
}

bool AviWriter::PutColourAsJpeg(std::span<const uint8_t> pixels, size_t stride, int quality) {
  if (failed_ || closed_ || video_format_.coding != AviVideoCoding::Mjpeg) return false;
  JpegSourceRows rows;
  rows.bytes = pixels;
  rows.width = static_cast<uint32_t>(video_format_.width);
  rows.height = static_cast<uint32_t>(video_format_.height);
  rows.rowBytes = stride;
  rows.bytesPerPixel = 4;
  const std::vector<uint8_t> jpeg = EncodeJpeg(rows, quality);
  // An empty result from EncodeJpeg counts as failure.
  return !jpeg.empty() && PutJpeg(jpeg);
}

size_t AviWriter::PutSound(std::span<const uint8_t> pcm) {
  if (!has_sound_ || failed_ || closed_) return 0;
  const size_t block = sound_format_.bits / 8u * sound_format_.channels;
  // Only whole sample blocks are written, at most the chunk limit rounded down to blocks. With
  // 16-bit stereo (block 4) and 1001 bytes, 1000 are written and 1000 is returned; the caller
  // passes the rest again.
  const size_t count = std::min<size_t>(pcm.size() / block * block, size_t{0xFFFFFFF0u} / block * block);
  if (count == 0) return 0;
  if (!WriteChunk(sound_.chunkId, pcm.first(count), &sound_, static_cast<uint32_t>(count / block), kKeyFrame)) {
    return 0;
  }
  return count;
}

bool AviWriter::Close() {
  // A second Close only reports the first one's result.
  if (closed_) return !failed_;
  closed_ = true;
  // The headers are rewritten with their totals only if the last part closed properly. Otherwise
  // the file is still flushed and released.
  if (!failed_ && EndPart()) {
    const std::vector<uint8_t> headers = Headers();
    const uint64_t end = MoxFileGetPos(file_.get());
    MoxFileSetPos(file_.get(), 0);
    Put(headers.data(), headers.size());
    MoxFileSetPos(file_.get(), end);
  }
  MoxFileFlush(file_.get(), 0);
  // Errors during the flush show up in writeError.
  if (file_->writeError != 0) failed_ = true;
  file_.reset();
  return !failed_;
}

}  // namespace media
