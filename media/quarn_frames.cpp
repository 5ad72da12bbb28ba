// Quarn animations as a frame input: each frame as the player decodes it, from the first, the
// ring frame not delivered. The file may also be an animation embedded in a program, which
// starts at an offset of its file.
#include <cstring>

#include "media/frame_readers.h"
#include "platform/file.h"
#include "quarn/format.h"
#include "quarn/quarn.h"

namespace media {

namespace {

// Owns the file handle and the open animation; frames are decoded into `canvas_`, one byte per
// pixel, and copied out along with the animation's palette.
class QuarnFrames final : public FrameReader {
 public:
  QuarnFrames(platform::FileHandle file, uint64_t start) : file_(file), start_(start) {}
  // The animation is released before its handle is closed, because the library reads through that
  // handle.
  ~QuarnFrames() override {
    anim_.reset();
    platform::CloseFile(file_);
  }
  QuarnFrames(const QuarnFrames&) = delete;
  QuarnFrames& operator=(const QuarnFrames&) = delete;

  // The library reads from where the handle stands when it opens.
  bool Open() {
    anim_.reset();
    if (!platform::SeekFile(file_, start_)) return false;
    // The handle's value itself is passed as the source, with kQuarnOpenHandle.
    anim_.reset(QuarnOpen(reinterpret_cast<const void*>(static_cast<intptr_t>(file_)), kQuarnOpenHandle,
                          kQuarnAutomaticRing));
    if (!anim_) return false;
    // The library decodes into this canvas; a zero-sized picture gets no target, and Get then
    // copies no pixels.
    canvas_.assign(static_cast<size_t>(anim_->width) * anim_->height, 0);
    if (!canvas_.empty()) QuarnSetTarget(anim_.get(), 0, 0, anim_->width, anim_->height, canvas_.data(), 0);
    delivered_ = 0;
    return true;
  }

  bool Get(Picture& picture, std::string& error) override {
    if (!anim_ || delivered_ >= anim_->frameCount) return false;
    // The first frame is decoded where Open left the animation; each later frame first advances.
    if (delivered_ > 0) QuarnAdvance(anim_.get());
    QuarnDecodeFrame(anim_.get());
    ++delivered_;
    if (anim_->readError) {
      error = "the Quarn file is damaged or cut short";
      return false;
    }
    const int width = static_cast<int>(anim_->width);
    const int height = static_cast<int>(anim_->height);
    // The caller's surface is reused across frames and replaced only when its size differs or it
    // has no pixels.
    if (picture.pixels.Width() != width || picture.pixels.Height() != height || picture.pixels.Pixels().empty()) {
      picture.pixels = base::Surface(width, height);
    }
    picture.trueColour = false;
    if (!canvas_.empty() && picture.pixels.Pixels().size() == canvas_.size()) {
      std::memcpy(picture.pixels.Pixels().data(), canvas_.data(), canvas_.size());
    }
    picture.palette = base::Palette(std::span<const uint8_t, base::Palette::kBytes>(anim_->palette, base::Palette::kBytes));
    return true;
  }

  bool Reset(std::string& error) override {
    // With nothing delivered yet, the animation still stands at its first frame, so it is not
    // reopened.
    if (delivered_ == 0) return true;
    if (!Open()) {
      error = "the Quarn file cannot be opened again";
      return false;
    }
    return true;
  }

  int32_t FrameRate() const override { return anim_ ? anim_->frameRate : 0; }

  FrameFacts Facts() const override {
    FrameFacts facts;
    if (!anim_) return facts;
    facts.frames = anim_->frameCount;
    facts.width = static_cast<int32_t>(anim_->width);
    facts.height = static_cast<int32_t>(anim_->height);
    RateFromDuration(anim_->frameRate, facts.rateNumerator, facts.rateDenominator);
    // Sound is reported when any track format is nonzero.
    for (uint32_t format : anim_->trackFormat) facts.hasSound = facts.hasSound || format != 0;
    const auto size = platform::FileSize(file_);
    // Counted from the animation's start within a program file; 0 when the size is unknown or not
    // past the start.
    facts.fileSize = size && *size > start_ ? *size - start_ : 0;
    return facts;
  }

 private:
  platform::FileHandle file_;
  uint64_t start_;
  QuarnAnimPtr anim_;
  std::vector<uint8_t> canvas_;
  uint32_t delivered_ = 0;
};

}  // namespace

bool IsQuarn(std::span<const uint8_t> head) {
  quarn::Version version;
  // The signature check reads 4 bytes, so shorter heads are refused before it is called.
  return head.size() >= 4 && quarn::SignatureVersion(reinterpret_cast<const char*>(head.data()), &version);
}

std::unique_ptr<FrameReader> OpenQuarnAt(const std::string& name, NameMode mode, uint64_t start) {
  const platform::FileHandle file = OpenInputHandle(name, mode);
  if (file == platform::kNoFile) return nullptr;
  auto reader = std::make_unique<QuarnFrames>(file, start);
  // On a failed open the reader is destroyed, and its destructor closes the handle.
  if (!reader->Open()) return nullptr;
  return reader;
}

std::unique_ptr<FrameReader> OpenQuarnFrames(const std::string& name, mox::FilePtr, NameMode mode, std::string& error) {
  auto reader = OpenQuarnAt(name, mode, 0);
  // OpenQuarnAt gives no reason, so the message is set here.
  if (!reader) error = "not a Quarn file the player can open (damaged header or tables)";
  return reader;
}

}  // namespace media
