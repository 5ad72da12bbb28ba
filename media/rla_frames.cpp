// RLA pictures as a frame input: one true-colour frame of the picture and its extra panels,
// with alpha, at the rate of still pictures.
#include "media/frame_readers.h"
#include "media/rla_reader.h"

namespace media {

namespace {

class RlaFrames final : public FrameReader {
 public:
  // fileSize is the byte count of the whole file and is reported by Facts.
  RlaFrames(RlaPicture picture, uint64_t fileSize) : picture_(std::move(picture)), fileSize_(fileSize) {}

  bool Get(Picture& picture, std::string&) override {
    // The single frame is handed out once. Later calls return false until Reset.
    if (delivered_) return false;
    picture.trueColour = true;
    picture.colour = picture_.pixels;
    // The picture's width is its full row width, so the extra panels show to the right of the
    // colour picture.
    picture.colourWidth = static_cast<int>(picture_.width);
    picture.colourHeight = static_cast<int>(picture_.height);
    delivered_ = true;
    return true;
  }
  bool Reset(std::string&) override {
    delivered_ = false;
    return true;
  }
  FrameFacts Facts() const override {
    FrameFacts facts;
    facts.width = static_cast<int32_t>(picture_.width);
    facts.height = static_cast<int32_t>(picture_.height);
    facts.bits = 32;
    facts.rateNumerator = 15;
    facts.rateDenominator = 1;
    // Byte 3 of each pixel carries the matte, and the depth panel if there is one.
    facts.hasAlpha = true;
    facts.fileSize = fileSize_;
    return facts;
  }

 private:
  RlaPicture picture_;
  uint64_t fileSize_;
  bool delivered_ = false;
};

}  // namespace

std::unique_ptr<FrameReader> OpenRlaFrames(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  std::vector<uint8_t> bytes;
  RlaPicture picture;
  // The whole file is read into memory before parsing. On failure the error comes from ReadWhole
  // or ParseRla.
  if (!ReadWhole(*file, bytes, error) || !ParseRla(bytes, picture, error)) return nullptr;
  return std::make_unique<RlaFrames>(std::move(picture), bytes.size());
}

}  // namespace media
