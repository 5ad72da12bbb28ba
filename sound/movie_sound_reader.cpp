// The sound of movies and other files the system's media framework decodes, as sound sources:
// QuickTime files by their name, everything else after the readers of our own.
#include <algorithm>
#include <optional>

#include "sound/media_sound.h"
#include "platform/media_pipeline.h"
#include "sound/sound_readers.h"

namespace sound {

namespace {

bool EndsWithNoCase(std::string_view name, std::string_view extension) {
  if (name.size() < extension.size()) return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    char c = name[name.size() - extension.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != extension[i]) return false;
  }
  return true;
}

bool IsQuickTimeName(std::string_view name) { return EndsWithNoCase(name, ".mov") || EndsWithNoCase(name, ".qt"); }

class MovieSoundReader final : public SoundReader {
 public:
  MovieSoundReader(std::unique_ptr<MediaSound> sound, std::string name)
      : sound_(std::move(sound)), name_(std::move(name)) {}

  // Decoded sound can only be read from its start: a start skip is read and dropped.
  size_t Get(SoundSourceState& s, size_t kept) override {
    s.work.resize(std::max(s.work.size(), kept + 1));
    uint8_t* out = s.work.data() + kept;
    const size_t room = s.work.size() - kept;
    while (s.skip > 0) {
      const size_t n = sound_->Read({out, static_cast<size_t>(std::min<uint64_t>(s.skip, room))});
      if (n == 0) return 0;
      s.skip -= n;
    }
    return sound_->Read({out, static_cast<size_t>(std::min<uint64_t>(room, s.remaining))});
  }

  void Reset(SoundSourceState&) override { sound_->Restart(); }

  // Starts and ends given as frames count frames of the file's video, at 15 frames per second
  // when it has none.
  std::optional<uint32_t> FrameDuration() const override {
    if (!duration_) {
      duration_ = 100000 / 15;
      platform::MediaOpenStatus status;
      std::string error;
      auto video = platform::MediaPipeline::Open(name_, platform::NameLookup::Legacy, platform::MediaStream::Video,
                                                 status, error);
      if (video && video->RateNumerator() != 0 && video->RateDenominator() != 0) {
        duration_ = static_cast<uint32_t>(uint64_t{100000} * video->RateDenominator() / video->RateNumerator());
      }
    }
    return duration_;
  }

 private:
  std::unique_ptr<MediaSound> sound_;
  std::string name_;
  mutable std::optional<uint32_t> duration_;
};

OpenResult OpenAs(const std::string& name, const char* kind, SoundSource& r, SoundSourceState& s) {
  std::string error;
  auto sound = MediaSound::Open(name, platform::NameLookup::Legacy, error);
  if (!sound) return OpenResult::NotMine;
  SetText(r.kindName, kind);
  SetText(r.fileName, name);
  r.sourceRate = sound->Rate();
  r.sourceBits = sound->Bits();
  r.sourceChannels = sound->Channels();
  s.total = sound->Total();
  s.reader = std::make_unique<MovieSoundReader>(std::move(sound), name);
  return OpenResult::Opened;
}

}  // namespace

OpenResult OpenMovieSound(const SoundRequest& request, SoundSource& r, SoundSourceState& s) {
  if (IsQuickTimeName(request.given)) return OpenAs(request.given, "QuickTime", r, s);
  const bool bare = !HasExtensionText(request.given);
  return OpenAs(bare ? request.given + ".avi" : request.given, "DirectShow", r, s);
}

OpenResult OpenQuickTimeSound(const SoundRequest& request, SoundSource& r, SoundSourceState& s) {
  if (HasExtensionText(request.given)) return OpenResult::NotMine;  // tried as a movie already
  return OpenAs(request.given + ".mov", "QuickTime", r, s);
}

}  // namespace sound
