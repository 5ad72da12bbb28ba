// FLIC animations as a frame reader: each frame at its own size with the palette of the
// moment; the ring frame that leads back to the first is not delivered.
#include <cstring>
#include <vector>

#include "media/flic_reader.h"
#include "media/frame_readers.h"

namespace media {

namespace {

// Owns the MoxFlic record and closes it on destruction. The canvas is pitch x rounded height
// because MoxFlicGetNext clears and decodes into that whole buffer, not just width x height.
class FlicFrames final : public FrameReader {
 public:
  explicit FlicFrames(MoxFlic* flic)
      : flic_(flic), canvas_(static_cast<size_t>(flic->pitch) * static_cast<size_t>(flic->roundedHeight)) {}
  ~FlicFrames() override { MoxFlicClose(flic_); }
  FlicFrames(const FlicFrames&) = delete;
  FlicFrames& operator=(const FlicFrames&) = delete;

  bool Get(Picture& picture, std::string&) override {
    // `delivered_` counts the frames handed out since the last Reset. Stopping at `frames` means
    // the ring frame is never delivered, because MoxFlicGetNext would rewind there instead.
    if (delivered_ >= flic_->frames) return false;
    MoxFlicGetNext(flic_, canvas_.data());
    ++delivered_;
    // The surface is reallocated only when the size differs or it holds no pixels, so a caller
    // that reuses one Picture keeps its buffer.
    if (picture.pixels.Width() != flic_->width || picture.pixels.Height() != flic_->height ||
        picture.pixels.Pixels().empty()) {
      picture.pixels = base::Surface(flic_->width, flic_->height);
    }
    // Copies row by row to drop the pitch padding. For example, width 318 gives pitch 320, so two
    // bytes of each canvas row are skipped.
    for (int y = 0; y < flic_->height; ++y) {
      std::memcpy(picture.pixels.Row(y), canvas_.data() + static_cast<size_t>(y) * static_cast<size_t>(flic_->pitch),
                  static_cast<size_t>(flic_->width));
    }
    picture.palette = base::Palette(std::span<const uint8_t, base::Palette::kBytes>(flic_->palette));
    return true;
  }

  bool Reset(std::string&) override {
    MoxFlicGoto(flic_, 0, canvas_.data());
    delivered_ = 0;
    return true;
  }

  int32_t FrameRate() const override { return flic_->duration; }

  FrameFacts Facts() const override {
    FrameFacts facts;
    facts.frames = static_cast<uint32_t>(flic_->frames);
    facts.width = flic_->width;
    facts.height = flic_->height;
    // The duration is negated hundredths of a millisecond. For example, -20000 becomes
    // 100000/20000, which reduces to 5/1.
    RateFromDuration(flic_->duration, facts.rateNumerator, facts.rateDenominator);
    facts.fileSize = MoxFileSize(flic_->file);
    return facts;
  }

 private:
  MoxFlic* flic_;
  std::vector<uint8_t> canvas_;
  int32_t delivered_ = 0;
};

}  // namespace

// The name and NameMode are unused because the file arrives already open. When OpenFlicFile
// refuses the header, it has already closed the file.
std::unique_ptr<FrameReader> OpenFlic(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  MoxFlic* flic = OpenFlicFile(std::move(file));
  if (flic == nullptr) {
    error = "not a FLIC animation this reader can play (damaged header, or not 8 bits per pixel)";
    return nullptr;
  }
  return std::make_unique<FlicFrames>(flic);
}

}  // namespace media
