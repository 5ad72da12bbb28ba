// The raw frame format ("RAWB"): a 20-byte header (tag, frame count, width, height, rate),
// then records: 0 and a 768-byte palette, or 1 and width x height indices.
#include <cstring>

#include "media/frame_readers.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

constexpr uint32_t kHeaderBytes = 20;

class RawFrames final : public FrameReader {
 public:
  bool Open(mox::FilePtr file, std::string& error) {
    file_ = std::move(file);
    if (!file_) {
      error = "cannot open the file";
      return false;
    }
    uint8_t header[kHeaderBytes];
    if (MoxFileGet(file_.get(), header, sizeof header) != sizeof header || std::memcmp(header, "RAWB", 4) != 0) {
      error = "not a raw frame file";
      return false;
    }
    count_ = base::LoadLe32(header + 4);
    width_ = base::LoadLe32(header + 8);
    height_ = base::LoadLe32(header + 12);
    // Positive: hundredths of a millisecond per frame; otherwise minus milliseconds.
    const int32_t rate = static_cast<int32_t>(base::LoadLe32(header + 16));
    frameRate_ = rate == INT32_MIN ? 0 : -rate;
    if (!base::PictureSizeAllowed(width_, height_)) {
      error = "raw frame file with an unusable picture size";
      return false;
    }
    // A count beyond the frames the file can hold is damage: the frames past the end would
    // each be a lost frame, and a tool would go on writing them for billions of frames.
    const uint64_t room = (MoxFileSize(file_.get()) - kHeaderBytes) / (4 + uint64_t{width_} * height_);
    if (count_ > room) count_ = static_cast<uint32_t>(room);
    return true;
  }

  bool Get(Picture& picture, std::string& error) override {
    if (delivered_ >= count_) return false;
    for (;;) {
      uint8_t tag[4];
      if (MoxFileGet(file_.get(), tag, 4) != 4) {
        error = "raw frame file ends early";
        return false;
      }
      const uint32_t t = base::LoadLe32(tag);
      if (t == 0) {
        if (MoxFileGet(file_.get(), palette_.Bytes().data(), base::Palette::kBytes) != base::Palette::kBytes) {
          error = "raw frame file ends inside a palette";
          return false;
        }
        continue;
      }
      if (t != 1) {
        error = "raw frame file with an unknown record";
        return false;
      }
      picture.palette = palette_;
      if (picture.pixels.Width() != static_cast<int>(width_) || picture.pixels.Height() != static_cast<int>(height_) ||
          picture.pixels.Pixels().empty()) {
        picture.pixels = base::Surface(static_cast<int>(width_), static_cast<int>(height_));
      }
      const std::span<uint8_t> pixels = picture.pixels.Pixels();
      if (MoxFileGet(file_.get(), pixels.data(), static_cast<uint32_t>(pixels.size())) != pixels.size()) {
        error = "raw frame file ends inside a frame";
        return false;
      }
      ++delivered_;
      return true;
    }
  }

  bool Reset(std::string&) override {
    MoxFileSetPos(file_.get(), kHeaderBytes);
    delivered_ = 0;
    palette_ = base::Palette();
    return true;
  }

  int32_t FrameRate() const override { return frameRate_; }

  FrameFacts Facts() const override {
    FrameFacts facts;
    facts.frames = count_;
    facts.width = static_cast<int32_t>(width_);
    facts.height = static_cast<int32_t>(height_);
    RateFromDuration(frameRate_, facts.rateNumerator, facts.rateDenominator);
    facts.fileSize = MoxFileSize(file_.get());
    return facts;
  }

 private:
  mox::FilePtr file_;
  uint32_t count_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t frameRate_ = 0;
  uint32_t delivered_ = 0;
  base::Palette palette_;
};

}  // namespace

bool IsRawFrames(std::span<const uint8_t> head) { return head.size() >= 4 && std::memcmp(head.data(), "RAWB", 4) == 0; }

std::unique_ptr<FrameReader> OpenRawFrames(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  auto reader = std::make_unique<RawFrames>();
  if (!reader->Open(std::move(file), error)) return nullptr;
  return reader;
}

}  // namespace media
