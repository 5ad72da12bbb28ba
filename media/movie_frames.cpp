// Movies as a frame input, decoded by the system's media framework: QuickTime files by their
// name first, any other movie after the readers of our own have declined it, and files with
// sound but no pictures as sound-only inputs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "media/frame_readers.h"
#include "media/movie_video.h"
#include "sound/media_sound.h"

namespace media {

namespace {

platform::NameLookup LookupOf(NameMode mode) {
  return mode == NameMode::Literal ? platform::NameLookup::Literal : platform::NameLookup::Legacy;
}

bool StartsWith(std::span<const uint8_t> head, std::string_view magic, size_t at = 0) {
  return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

class MovieFrames final : public FrameReader {
 public:
  MovieFrames(std::unique_ptr<MovieVideo> video, uint64_t fileSize) : video_(std::move(video)), fileSize_(fileSize) {}

  // The frame input keeps the picture while no new one comes, so a new one is handed over
  // instead of copied.
  bool Get(Picture& picture, std::string& error) override {
    const bool fresh = video_->Fetch(error);
    if (!video_->HasPicture()) {
      if (error.empty()) error = "the movie gave no picture";
      return false;
    }
    if (fresh) {
      picture.trueColour = true;
      picture.colourWidth = video_->Width();
      picture.colourHeight = video_->Height();
      video_->HandOver(picture.colour);
    } else if (!picture.trueColour || picture.colour.empty()) {
      // The picture that still shows went to a frame the caller has dropped since.
      if (error.empty()) error = "the movie's picture was lost";
      return false;
    }
    return true;
  }
  bool Reset(std::string&) override {
    video_->Rewind();
    return true;
  }
  bool MoveTo(uint32_t frame) override {
    video_->nextFrame = frame;
    return true;
  }
  FrameFacts Facts() const override {
    FrameFacts facts;
    facts.frames = video_->Frames();
    facts.width = video_->Width();
    facts.height = video_->Height();
    facts.bits = 32;
    facts.rateNumerator = video_->RateNumerator();
    facts.rateDenominator = video_->RateDenominator();
    facts.hasSound = video_->HasSound();
    facts.hasAlpha = video_->Alpha();
    facts.fileSize = fileSize_;
    return facts;
  }

 private:
  std::unique_ptr<MovieVideo> video_;
  uint64_t fileSize_;
};

// Opens a movie; a file whose type the framework does not know, or that has no pictures, is
// declined (null, empty error) for the next reader.
std::unique_ptr<FrameReader> OpenMovie(const std::string& name, mox::FilePtr file, NameMode mode, std::string& error) {
  if (!file) {
    // Chosen by its name: pictures named as movies are still left to the picture readers.
    file = OpenInput(name, mode);
    if (!file) return nullptr;
    std::vector<uint8_t> head(kHeadBytes);
    head.resize(MoxFileGet(file.get(), head.data(), kHeadBytes));
    if (!MayBeMovie(head)) return nullptr;
  }
  const uint64_t size = MoxFileSize(file.get());
  file.reset();
  platform::MediaOpenStatus status;
  auto video = MovieVideo::Open(name, LookupOf(mode), status, error);
  if (!video) {
    if (status != platform::MediaOpenStatus::Failed) error.clear();
    return nullptr;
  }
  return std::make_unique<MovieFrames>(std::move(video), size);
}

}  // namespace

bool IsQuickTimeName(const std::string& name) { return EndsWithNoCase(name, ".mov") || EndsWithNoCase(name, ".qt"); }

bool MayBeMovie(std::span<const uint8_t> head) {
  if (head.empty()) return false;
  // Pictures have readers of their own, even where the framework could decode them.
  static constexpr std::string_view kPictures[] = {"\xFF\xD8\xFF", "II*", "MM\0*", "\x89PNG", "GIF8", "BM", "RAWB"};
  for (std::string_view magic : kPictures) {
    if (StartsWith(head, magic)) return false;
  }
  return true;
}

std::unique_ptr<FrameReader> OpenQuickTimeMovie(const std::string& name, mox::FilePtr file, NameMode mode,
                                                std::string& error) {
  if (!IsQuickTimeName(name)) return nullptr;
  return OpenMovie(name, std::move(file), mode, error);
}

std::unique_ptr<FrameReader> OpenOtherMovie(const std::string& name, mox::FilePtr file, NameMode mode,
                                            std::string& error) {
  if (IsQuickTimeName(name)) return nullptr;  // offered to the QuickTime row already
  return OpenMovie(name, std::move(file), mode, error);
}

std::unique_ptr<FrameReader> OpenMovieSound(const std::string& name, mox::FilePtr file, NameMode mode, std::string&) {
  const uint64_t size = MoxFileSize(file.get());
  file.reset();
  std::string reason;
  auto sound = sound::MediaSound::Open(name, LookupOf(mode), reason);
  if (!sound) return nullptr;
  const uint64_t frames = sound->Duration() * 15 / 10000000 + 1;
  return MakeSoundFrames(static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX)), size);
}

}  // namespace media
