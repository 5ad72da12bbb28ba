// Tolvek files as a frame input: frames, size, rate and alpha from the container, sound when it
// has audio tracks. The pictures of the known revisions use a codec this library cannot decode,
// so every frame is delivered black at the displayed size, with one notice saying so.
#include <cstring>
#include <utility>

#include "media/frame_readers.h"
#include "tolvek/tolvek_file.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

constexpr const char* kPicturesNotice =
    "The pictures of this Tolvek file cannot be decoded: its frames are delivered black.";

class TolvekFrames final : public FrameReader {
 public:
  TolvekFrames(std::unique_ptr<tolvek::File> file, uint64_t fileSize) : file_(std::move(file)), fileSize_(fileSize) {}

  bool Get(Picture& picture, std::string& error) override {
    if (delivered_ >= file_->Frames()) return false;
    if (delivered_ > 0) file_->NextFrame();
    ++delivered_;
    if (!noticeGiven_) {
      notice_ = kPicturesNotice;
      noticeGiven_ = true;
    }
    const int width = static_cast<int>(file_->Width());
    const int height = static_cast<int>(file_->Height());
    picture.trueColour = true;
    picture.colourWidth = width;
    picture.colourHeight = height;
    picture.colour.assign(static_cast<size_t>(width) * height * 4, 0);
    if (file_->FrameDamaged()) {
      error = "a frame of the Tolvek file lies outside the file";
      return false;
    }
    return true;
  }

  bool Reset(std::string&) override {
    file_->Rewind();
    delivered_ = 0;
    return true;
  }

  std::string TakeNotice() override { return std::exchange(notice_, std::string()); }

  FrameFacts Facts() const override {
    FrameFacts facts;
    facts.frames = file_->Frames();
    facts.width = static_cast<int32_t>(file_->Width());
    facts.height = static_cast<int32_t>(file_->Height());
    facts.bits = 32;
    facts.rateNumerator = file_->RateNumerator();
    facts.rateDenominator = file_->RateDenominator();
    facts.hasAlpha = file_->HasAlpha();
    facts.hasSound = file_->TrackCount() > 0;
    facts.fileSize = fileSize_;
    return facts;
  }

 private:
  std::unique_ptr<tolvek::File> file_;
  uint64_t fileSize_;
  uint32_t delivered_ = 0;
  bool noticeGiven_ = false;
  std::string notice_;
};

}  // namespace

bool IsTolvek(std::span<const uint8_t> head) {
  return head.size() >= 4 && std::memcmp(head.data(), "TVK", 3) == 0 && head[3] >= 'f' && head[3] <= 'i';
}

std::unique_ptr<FrameReader> OpenTolvekAt(const std::string& name, NameMode mode, uint64_t start, std::string& error) {
  const platform::FileHandle handle = OpenInputHandle(name, mode);
  if (handle == platform::kNoFile || !platform::SeekFile(handle, start)) {
    if (handle != platform::kNoFile) platform::CloseFile(handle);
    error = tolvek::kErrorOpening;
    return nullptr;
  }
  const uint64_t size = platform::FileSize(handle).value_or(0);
  auto file = tolvek::File::OpenHandle(handle, 0, error);
  if (!file) return nullptr;
  // The delivered frames are true colour of the displayed size: refuse sizes no picture has.
  if (!base::PictureSizeAllowed(file->Width(), file->Height(), 4)) {
    error = "the Tolvek file's picture size is out of range";
    return nullptr;
  }
  return std::make_unique<TolvekFrames>(std::move(file), size > start ? size - start : 0);
}

std::unique_ptr<FrameReader> OpenTolvekFrames(const std::string& name, mox::FilePtr, NameMode mode, std::string& error) {
  return OpenTolvekAt(name, mode, 0, error);
}

}  // namespace media
