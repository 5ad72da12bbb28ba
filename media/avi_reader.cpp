// The AVI frame reader. Frames are read by their index entries; a frame whose chunk is damaged
// (too short, undecodable) is lost: the previous picture is delivered again in its place.
#include "media/avi_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "media/frame_readers.h"
#include "media/picture_jpeg.h"
#include "sound/avi_container.h"
#include "sound/avi_format.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

enum class Coding { Rgb, BitFields, Rle8, Mjpeg };

// One colour component of a 16- or 32-bit pixel: where its bits are and how far to shift them
// to make 8 bits (5-bit components move up 3).
struct Component {
  uint32_t mask = 0;
  int shift = 0;
  int width = 0;

  static Component Of(uint32_t mask) {
    Component c;
    c.mask = mask;
    if (mask != 0) {
      c.shift = std::countr_zero(mask);
      c.width = std::popcount(mask);
    }
    return c;
  }
  uint8_t Take(uint32_t pixel) const {
    if (width == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>(width >= 8 ? v >> (width - 8) : v << (8 - width));
  }
};

struct VideoFormat {
  int width = 0;
  int height = 0;
  bool topDown = false;
  uint32_t bits = 0;
  Coding coding = Coding::Rgb;
  Component red, green, blue;
  size_t stride = 0;  // bytes per stored row
  base::Palette palette;
};

// The stream format's bitmap header. False when the stream is of a codec this reader leaves to
// others.
bool ParseFormat(std::span<const uint8_t> f, VideoFormat& v) {
  if (f.size() < avi::kBitmapHeaderBytes) return false;
  const uint32_t headerBytes = base::LoadLe32(f.data());
  const int32_t width = static_cast<int32_t>(base::LoadLe32(f.data() + 4));
  const int32_t height = static_cast<int32_t>(base::LoadLe32(f.data() + 8));
  v.bits = base::LoadLe16(f.data() + 14);
  uint32_t compression = base::LoadLe32(f.data() + 16);
  const uint32_t coloursUsed = base::LoadLe32(f.data() + 32);
  if (headerBytes < avi::kBitmapHeaderBytes || headerBytes > f.size()) return false;
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  v.width = width;
  v.height = height < 0 ? -height : height;
  v.topDown = height < 0;
  if (!base::PictureSizeAllowed(static_cast<uint64_t>(v.width), static_cast<uint64_t>(v.height), 4)) return false;
  if (compression == avi::Code("DIB ") || compression == avi::Code("RGB ") || compression == avi::Code("RAW ")) {
    compression = avi::kRgb;
  }
  if (compression == avi::kRgb) {
    if (v.bits != 1 && v.bits != 4 && v.bits != 8 && v.bits != 16 && v.bits != 24 && v.bits != 32) return false;
    v.coding = Coding::Rgb;
    if (v.bits == 16) {
      v.coding = Coding::BitFields;
      v.red = Component::Of(0x7C00);
      v.green = Component::Of(0x03E0);
      v.blue = Component::Of(0x001F);
    }
  } else if (compression == avi::kBitFields) {
    // The masks follow a 40-byte header; longer headers carry them at the same place inside.
    const size_t at = avi::kBitmapHeaderBytes;
    if ((v.bits != 16 && v.bits != 32) || f.size() < at + 12) return false;
    v.coding = Coding::BitFields;
    v.red = Component::Of(base::LoadLe32(f.data() + at));
    v.green = Component::Of(base::LoadLe32(f.data() + at + 4));
    v.blue = Component::Of(base::LoadLe32(f.data() + at + 8));
  } else if (compression == avi::kMjpeg || compression == avi::Code("mjpg") || compression == avi::Code("AVRn") ||
             compression == avi::Code("dmb1")) {
    // Motion JPEG: whatever the header says of the bits, the frames decode to true colour.
    v.coding = Coding::Mjpeg;
    v.bits = 24;
    v.topDown = true;
    return true;
  } else if (compression == avi::kRle8 && v.bits == 8) {
    v.coding = Coding::Rle8;
    v.topDown = false;
  } else {
    return false;
  }
  if (v.topDown && v.coding == Coding::Rle8) return false;
  v.stride = (size_t{v.bits} * static_cast<size_t>(v.width) + 31) / 32 * 4;
  if (v.bits <= 8) {
    const size_t entries = std::min<size_t>(coloursUsed != 0 ? coloursUsed : size_t{1} << v.bits, 256);
    const size_t present = std::min(entries, (f.size() - headerBytes) / 4);
    for (size_t i = 0; i < present; ++i) {
      const uint8_t* q = f.data() + headerBytes + i * 4;
      v.palette.Set(i, {q[2], q[1], q[0]});
    }
  }
  return true;
}

// Reduced rate / scale; 0/0 when the header has none.
void StreamRate(const avi::StreamInfo& stream, uint32_t microseconds, uint32_t& numerator, uint32_t& denominator) {
  numerator = stream.rate;
  denominator = stream.scale;
  if (numerator == 0 || denominator == 0) {
    numerator = microseconds != 0 ? 1000000 : 0;
    denominator = microseconds;
  }
  if (numerator != 0 && denominator != 0) GCDNums(&numerator, &denominator);
}

class AviFrames final : public FrameReader {
 public:
  AviFrames(avi::Container container, int stream, const VideoFormat& format)
      : container_(std::move(container)), stream_(static_cast<size_t>(stream)), format_(format) {
    for (const avi::ChunkRef& chunk : container_.Chunks(stream_)) frames_ += chunk.paletteChange ? 0 : 1;
    Rewind();
  }

  bool Get(Picture& picture, std::string&) override {
    const std::vector<avi::ChunkRef>& chunks = container_.Chunks(stream_);
    while (next_ < chunks.size() && chunks[next_].paletteChange) ChangePalette(chunks[next_++]);
    if (next_ >= chunks.size()) return false;
    const avi::ChunkRef& chunk = chunks[next_++];
    // An empty chunk repeats the previous frame; a damaged one is lost the same way.
    if (chunk.size != 0 && container_.Read(chunk, data_)) Decode();
    Deliver(picture);
    return true;
  }

  bool Reset(std::string&) override {
    Rewind();
    return true;
  }

  FrameFacts Facts() const override {
    const avi::StreamInfo& info = container_.Streams()[stream_];
    FrameFacts facts;
    facts.frames = frames_;
    facts.width = format_.width;
    facts.height = format_.height;
    facts.bits = format_.bits <= 8 ? 8 : format_.bits;
    StreamRate(info, container_.MicrosecondsPerFrame(), facts.rateNumerator, facts.rateDenominator);
    const int sound = container_.FindStream(avi::kAudioType);
    facts.hasSound = sound >= 0;
    if (sound >= 0 && frames_ > 0) {
      // With a 16-byte sound format record the bytes of sound per frame are kept as the
      // system's AVI service reported them: length x block size x bits / 8 / frames.
      const std::vector<uint8_t>& f = container_.Streams()[static_cast<size_t>(sound)].format;
      if (f.size() == 16) {
        const uint64_t block = base::LoadLe16(f.data() + 12);
        const uint64_t bits = base::LoadLe16(f.data() + 14);
        const uint64_t length = SoundLength(static_cast<size_t>(sound), block);
        facts.soundBytesPerFrame = static_cast<uint32_t>(length * block * bits / 8 / frames_);
      }
    }
    facts.fileSize = container_.FileSize();
    return facts;
  }

 private:
  // Sample frames of a sound stream as its chunks hold them.
  uint64_t SoundLength(size_t stream, uint64_t block) const {
    uint64_t bytes = 0;
    for (const avi::ChunkRef& chunk : container_.Chunks(stream)) bytes += chunk.size;
    return block != 0 ? bytes / block : 0;
  }

  void Rewind() {
    next_ = 0;
    palette_ = format_.palette;
    if (format_.bits <= 8) {
      indices_.assign(static_cast<size_t>(format_.width) * static_cast<size_t>(format_.height), 0);
    } else {
      colour_.assign(static_cast<size_t>(format_.width) * static_cast<size_t>(format_.height) * 4, 0);
      for (size_t i = 3; i < colour_.size(); i += 4) colour_[i] = 0xFF;
    }
  }

  // A palette change: the first entry, the count (0 for 256), two bytes of flags, then red,
  // green, blue and a flag byte per entry.
  void ChangePalette(const avi::ChunkRef& chunk) {
    if (format_.bits > 8 || chunk.size < 4 || chunk.size > 4 + 256 * 4 || !container_.Read(chunk, data_)) return;
    const size_t first = data_[0];
    const size_t count = data_[1] == 0 ? 256 : data_[1];
    for (size_t i = 0; i < count && first + i < 256 && 4 + i * 4 + 3 <= data_.size(); ++i) {
      const uint8_t* e = data_.data() + 4 + i * 4;
      palette_.Set(first + i, {e[0], e[1], e[2]});
    }
  }

  // The stored row that holds picture row y.
  size_t StoredRow(int y) const {
    return format_.topDown ? static_cast<size_t>(y) : static_cast<size_t>(format_.height - 1 - y);
  }

  void Decode() {
    const size_t width = static_cast<size_t>(format_.width);
    if (format_.coding == Coding::Rle8) {
      DecodeRle8();
      return;
    }
    if (format_.coding == Coding::Mjpeg) {
      DecodeJpegFrame();
      return;
    }
    if (data_.size() < format_.stride * static_cast<size_t>(format_.height)) return;  // lost
    for (int y = 0; y < format_.height; ++y) {
      const uint8_t* row = data_.data() + StoredRow(y) * format_.stride;
      if (format_.bits <= 8) {
        uint8_t* to = indices_.data() + static_cast<size_t>(y) * width;
        if (format_.bits == 8) {
          std::memcpy(to, row, width);
        } else {
          const uint32_t bits = format_.bits;
          const uint32_t perByte = 8 / bits;
          const uint32_t mask = (1u << bits) - 1;
          for (size_t x = 0; x < width; ++x) {
            const uint32_t shift = 8 - bits * (1 + static_cast<uint32_t>(x % perByte));
            to[x] = static_cast<uint8_t>(row[x / perByte] >> shift & mask);
          }
        }
        continue;
      }
      uint8_t* to = colour_.data() + static_cast<size_t>(y) * width * 4;
      if (format_.coding == Coding::BitFields) {
        const size_t bytes = format_.bits / 8;
        for (size_t x = 0; x < width; ++x) {
          const uint32_t pixel = base::LoadLe(row + x * bytes, static_cast<uint32_t>(bytes));
          to[x * 4] = format_.blue.Take(pixel);
          to[x * 4 + 1] = format_.green.Take(pixel);
          to[x * 4 + 2] = format_.red.Take(pixel);
        }
      } else {
        const size_t bytes = format_.bits / 8;
        for (size_t x = 0; x < width; ++x) {
          to[x * 4] = row[x * bytes];
          to[x * 4 + 1] = row[x * bytes + 1];
          to[x * 4 + 2] = row[x * bytes + 2];
        }
      }
    }
  }

  // One JPEG picture; one of another size than the stream's is lost.
  void DecodeJpegFrame() {
    std::string error;
    if (!DecodeJpegColour(data_, jpeg_, error) || jpeg_.width != static_cast<uint32_t>(format_.width) ||
        jpeg_.height != static_cast<uint32_t>(format_.height) || jpeg_.pixels.size() != colour_.size()) {
      return;
    }
    colour_.swap(jpeg_.pixels);
    for (size_t i = 3; i < colour_.size(); i += 4) colour_[i] = 0xFF;
  }

  // Run-length coded 8-bit rows, bottom row first: runs of one index, escapes for the end of
  // a row, the end of the picture, a jump ahead, and literal runs padded to whole words. A
  // frame draws over the previous one; what it skips stays.
  void DecodeRle8() {
    const int width = format_.width;
    const int height = format_.height;
    int x = 0;
    int y = 0;  // counted from the bottom row
    auto put = [&](uint8_t index) {
      if (x < width && y < height) indices_[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
      ++x;
    };
    const std::vector<uint8_t>& d = data_;
    for (size_t i = 0; i + 1 < d.size() && y < height;) {
      const uint8_t count = d[i];
      const uint8_t value = d[i + 1];
      i += 2;
      if (count > 0) {
        for (int k = 0; k < count && x < width; ++k) put(value);
        continue;
      }
      if (value == 0) {
        x = 0;
        ++y;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        if (i + 1 >= d.size()) break;
        x += d[i];
        y += d[i + 1];
        i += 2;
      } else {
        for (int k = 0; k < value && i < d.size(); ++k) put(d[i++]);
        i += value & 1;
      }
    }
  }

  void Deliver(Picture& picture) const {
    if (format_.bits <= 8) {
      picture.trueColour = false;
      if (picture.pixels.Width() != format_.width || picture.pixels.Height() != format_.height ||
          picture.pixels.Pixels().empty()) {
        picture.pixels = base::Surface(format_.width, format_.height);
      }
      for (int y = 0; y < format_.height; ++y) {
        std::memcpy(picture.pixels.Row(y), indices_.data() + static_cast<size_t>(y) * static_cast<size_t>(format_.width),
                    static_cast<size_t>(format_.width));
      }
      picture.palette = palette_;
      return;
    }
    picture.trueColour = true;
    picture.colourWidth = format_.width;
    picture.colourHeight = format_.height;
    picture.colour = colour_;
  }

  avi::Container container_;
  size_t stream_;
  VideoFormat format_;
  uint32_t frames_ = 0;
  size_t next_ = 0;
  base::Palette palette_;
  std::vector<uint8_t> indices_;  // the current 8-bit picture, top row first
  std::vector<uint8_t> colour_;   // the current true-colour picture
  std::vector<uint8_t> data_;     // the chunk being decoded
  TrueColourPicture jpeg_;        // a decoded MJPEG frame
};

}  // namespace

bool IsAvi(std::span<const uint8_t> head) {
  return head.size() >= 12 && base::LoadLe32(head.data()) == avi::kRiff && base::LoadLe32(head.data() + 8) == avi::kAvi;
}

std::unique_ptr<FrameReader> OpenAviFrames(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  avi::Container container;
  if (!container.Open(std::move(file), error)) {
    if (error.empty()) error = "not an AVI file";
    return nullptr;
  }
  const int stream = container.FindStream(avi::kVideoType);
  VideoFormat format;
  // No video, or a codec of its own: the movie reader after this one may know it.
  if (stream < 0 || !ParseFormat(container.Streams()[static_cast<size_t>(stream)].format, format)) return nullptr;
  // Pictures are only as large as the file justifies: an uncompressed file must hold one whole
  // frame, run-length frames cover at most 256 pixels for each byte of the file and JPEG
  // frames 1024.
  uint64_t largest = 0;
  bool anyFrame = false;
  for (const avi::ChunkRef& chunk : container.Chunks(static_cast<size_t>(stream))) {
    if (chunk.paletteChange) continue;
    anyFrame = true;
    largest = std::max<uint64_t>(largest, chunk.size);
  }
  const uint64_t pixels = uint64_t(format.width) * uint64_t(format.height);
  if (!anyFrame) {
    error = "AVI file without frames";
    return nullptr;
  }
  const bool justified = format.coding == Coding::Rle8    ? pixels <= container.FileSize() * 256
                         : format.coding == Coding::Mjpeg ? pixels <= container.FileSize() * 1024
                                                          : largest >= format.stride * uint64_t(format.height);
  if (!justified) {
    error = "AVI file whose frames are too short for their pictures";
    return nullptr;
  }
  return std::make_unique<AviFrames>(std::move(container), stream, format);
}

}  // namespace media
