// A still picture as a frame input: one frame, read whole when opened, at the rate of still
// pictures (15 frames per second).
#include "media/frame_readers.h"
#include "media/pictures.h"

namespace media {

namespace {

class StillPicture final : public FrameReader {
 public:
  StillPicture(Picture picture, uint64_t fileSize, bool alpha)
      : picture_(std::move(picture)), fileSize_(fileSize), alpha_(alpha) {}

  bool Get(Picture& picture, std::string&) override {
    if (delivered_) return false;
    picture = picture_;
    delivered_ = true;
    return true;
  }
  bool Reset(std::string&) override {
    delivered_ = false;
    return true;
  }
  FrameFacts Facts() const override {
    FrameFacts facts;
    facts.width = picture_.Width();
    facts.height = picture_.Height();
    // Pictures report 8 bits, or 24 for any deeper kind (the frames themselves are 32-bit).
    facts.bits = picture_.trueColour ? 24 : 8;
    facts.rateNumerator = 15;
    facts.rateDenominator = 1;
    facts.hasAlpha = alpha_;
    facts.fileSize = fileSize_;
    return facts;
  }

 private:
  Picture picture_;
  uint64_t fileSize_;
  bool alpha_;
  bool delivered_ = false;
};

}  // namespace

bool TakeIndexed(DecodedPicture& decoded, const char* format, Picture& picture, std::string& error) {
  if (decoded.IsTrueColour()) {
    error = std::string(format) +
            " picture is true colour, which needs colour reduction to 8-bit frames (not available yet)";
    return false;
  }
  picture = std::move(decoded.indexed);
  return true;
}

bool ParsePicture(std::span<const uint8_t> bytes, Picture& picture, std::string& error) {
  if (IsPng(bytes)) return ParsePng(bytes, picture, error);
  if (IsGif(bytes)) return ParseGif(bytes, picture, error);
  if (IsBmp(bytes)) return ParseBmp(bytes, picture, error);
  if (IsPcx(bytes)) return ParsePcx(bytes, picture, error);
  // Last: TGA files have no signature.
  if (IsTga(bytes)) return ParseTga(bytes, picture, error);
  error = "not a PNG, GIF, BMP, PCX or TGA picture";
  return false;
}

bool LoadPicture(MoxFile& file, Picture& picture, std::string& error) {
  std::vector<uint8_t> bytes;
  return ReadWhole(file, bytes, error) && ParsePicture(bytes, picture, error);
}

std::unique_ptr<FrameReader> StillFrame(Picture picture, uint64_t fileSize, bool alpha = false) {
  return std::make_unique<StillPicture>(std::move(picture), fileSize, alpha);
}

// PCX and TGA pictures may be true colour: those become true-colour frames, with alpha when
// the file has it.
bool DecodeEitherKind(std::span<const uint8_t> bytes, Picture& picture, bool& alpha, std::string& error) {
  DecodedPicture decoded;
  PictureInfo info;
  if (IsPcx(bytes)) {
    if (!DecodePcx(bytes, decoded, error)) return false;
    alpha = PcxInfo(bytes, info) && info.alpha;
  } else if (IsTga(bytes) && !IsPng(bytes) && !IsGif(bytes) && !IsBmp(bytes)) {
    if (!DecodeTga(bytes, decoded, error)) return false;
    alpha = TgaInfo(bytes, info) && info.alpha;
  } else {
    return ParsePicture(bytes, picture, error);
  }
  if (!decoded.IsTrueColour()) {
    picture = std::move(decoded.indexed);
    alpha = false;
    return true;
  }
  picture.trueColour = true;
  picture.colourWidth = static_cast<int>(decoded.trueColour.width);
  picture.colourHeight = static_cast<int>(decoded.trueColour.height);
  picture.colour = std::move(decoded.trueColour.pixels);
  return true;
}

std::unique_ptr<FrameReader> OpenStillPicture(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  std::vector<uint8_t> bytes;
  Picture picture;
  bool alpha = false;
  if (!ReadWhole(*file, bytes, error) || !DecodeEitherKind(bytes, picture, alpha, error)) return nullptr;
  return StillFrame(std::move(picture), bytes.size(), alpha);
}

// Animated GIFs are left to the readers after this one.
std::unique_ptr<FrameReader> OpenGifPicture(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  std::vector<uint8_t> bytes;
  Picture picture;
  int images = 0;
  if (!ReadWhole(*file, bytes, error) || !ParseGif(bytes, picture, error, &images)) return nullptr;
  if (images != 1) return nullptr;
  return StillFrame(std::move(picture), bytes.size());
}

}  // namespace media
