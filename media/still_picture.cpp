// A still picture as a frame input: one frame, read whole when opened, at the rate of still
// pictures (15 frames per second).
#include "media/frame_readers.h"
#include "media/picture_formats.h"
#include "media/pictures.h"
#include "media/png_direct.h"

namespace media {

namespace {

class StillPicture final : public FrameReader {
 public:
  StillPicture(Picture picture, uint64_t fileSize, bool alpha, bool measuredOnly = false)
      : picture_(std::move(picture)), fileSize_(fileSize), alpha_(alpha), measuredOnly_(measuredOnly) {}

  bool Get(Picture& picture, std::string& error) override {
    if (measuredOnly_) {
      error = "the picture was opened only to be measured";
      return false;
    }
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
  bool measuredOnly_;  // opened under FactsOnly: `picture_` has the size but no pixels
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
  DecodedPicture decoded;
  const PictureFormat* format = nullptr;
  if (!DecodePicture(bytes, decoded, error, &format)) return false;
  return TakeIndexed(decoded, std::string(format->name).c_str(), picture, error);
}

bool LoadPicture(MoxFile& file, Picture& picture, std::string& error) {
  std::vector<uint8_t> bytes;
  return ReadWhole(file, bytes, error) && ParsePicture(bytes, picture, error);
}

namespace {

// The frame input takes pictures up to 8192 pixels a side. A file with the format's signature
// whose header cannot be read stays with its reader, which names the damage.
constexpr uint32_t kLargestFrameSide = 8192;

bool FitsFrameInput(std::span<const uint8_t> head, bool (*signature)(std::span<const uint8_t>),
                    bool (*info)(std::span<const uint8_t>, PictureInfo&)) {
  PictureInfo facts;
  if (!signature(head)) return false;
  return !info(head, facts) || (facts.width <= kLargestFrameSide && facts.height <= kLargestFrameSide);
}

std::unique_ptr<FrameReader> StillFrame(Picture picture, uint64_t fileSize, bool alpha = false) {
  return std::make_unique<StillPicture>(std::move(picture), fileSize, alpha);
}

}  // namespace

std::unique_ptr<FrameReader> StillOf(DecodedPicture decoded, const PictureInfo& info, uint64_t fileSize) {
  Picture picture;
  if (!decoded.IsTrueColour()) return StillFrame(std::move(decoded.indexed), fileSize, false);
  picture.trueColour = true;
  picture.colourWidth = static_cast<int>(decoded.trueColour.width);
  picture.colourHeight = static_cast<int>(decoded.trueColour.height);
  picture.colour = std::move(decoded.trueColour.pixels);
  return StillFrame(std::move(picture), fileSize, info.alpha);
}

bool IsFrameBmp(std::span<const uint8_t> head) { return FitsFrameInput(head, IsBmp, BmpInfo); }
bool IsFramePng(std::span<const uint8_t> head) { return FitsFrameInput(head, IsPng, PngInfo); }

thread_local bool g_factsOnly = false;

FactsOnly::FactsOnly() : before_(g_factsOnly) { g_factsOnly = true; }
FactsOnly::~FactsOnly() { g_factsOnly = before_; }
bool FactsOnly::Active() { return g_factsOnly; }

std::unique_ptr<FrameReader> OpenStillPicture(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  std::vector<uint8_t> bytes;
  DecodedPicture decoded;
  PictureInfo info;
  if (!ReadWhole(*file, bytes, error)) return nullptr;
  // A PNG the direct decoder takes opens exactly when its check passes, at half the cost.
  if (FactsOnly::Active() && IsPng(bytes) && CheckPngDirect(bytes) && InspectPicture(bytes, info)) {
    Picture measured;
    measured.trueColour = true;
    measured.colourWidth = static_cast<int>(info.width);
    measured.colourHeight = static_cast<int>(info.height);
    return std::make_unique<StillPicture>(std::move(measured), bytes.size(), info.alpha, true);
  }
  if (!DecodePicture(bytes, decoded, error)) return nullptr;
  if (!InspectPicture(bytes, info)) info = PictureInfo();
  return StillOf(std::move(decoded), info, bytes.size());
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
