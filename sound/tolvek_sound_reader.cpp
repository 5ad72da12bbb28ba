// The sound of one track of a Tolvek file, decoded frame by frame.
#include <algorithm>
#include <array>
#include <cstring>

#include "sound/sound_readers.h"
#include "tolvek/tolvek_file.h"

namespace sound {

namespace {

// Open flags of a Tolvek file read for its sound: keep the track list registered just before.
constexpr uint32_t kSoundOpenFlags = 0x8004000;

class TolvekSoundReader final : public SoundReader {
 public:
  TolvekSoundReader(std::unique_ptr<tolvek::File> file, tolvek::SoundTrack* track)
      : file_(std::move(file)), track_(track), pcm_(track->bufferSize) {}

  // One frame's sound per call; a pending start skip drops whole frames until it ends inside
  // one.
  size_t Get(SoundSourceState& s, size_t kept) override {
    for (;;) {
      size_t got = 0;
      bool last = false;
      while (got == 0 && !last) {
        got = file_->DecodeSound(*track_, pcm_);
        last = !file_->NextFrame();
      }
      const size_t drop = static_cast<size_t>(std::min<uint64_t>(s.skip, got));
      s.skip -= drop;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(got - drop, s.remaining));
      s.work.resize(std::max(s.work.size(), kept + take));
      if (take > 0) std::memcpy(s.work.data() + kept, pcm_.data() + drop, take);
      if (last) s.remaining = take;  // the last frame's sound is all there is
      if (take == 0 && !last) continue;
      return take;
    }
  }

  void Reset(SoundSourceState&) override { file_->Rewind(); }

  std::optional<uint32_t> FrameDuration() const override {
    return tolvek::FrameDuration(file_->RateNumerator(), file_->RateDenominator());
  }

 private:
  std::unique_ptr<tolvek::File> file_;
  tolvek::SoundTrack* track_;  // owned by the file
  std::vector<uint8_t> pcm_;
};

}  // namespace

OpenResult OpenTolvekTrack(const SoundRequest& request, SoundSource& r, SoundSourceState& s) {
  std::string name = request.given;
  if (!HasExtensionText(name)) name += ".tvk";
  const uint32_t wanted = static_cast<uint32_t>(std::max(request.track, 0));
  tolvek::RegisterTracks(std::array<uint32_t, 1>{wanted});
  std::string error;
  auto file = tolvek::File::OpenName(name, kSoundOpenFlags, error);
  if (!file) return OpenResult::NotMine;
  tolvek::SoundTrack* track = nullptr;
  for (tolvek::SoundTrack& opened : file->OpenedTracks()) {
    if (opened.identifier == wanted) {
      track = &opened;
      break;
    }
  }
  if (track == nullptr) {
    Report(s, "No sound found in the Tolvek file.", 2);
    return OpenResult::Refused;
  }
  SetText(r.kindName, "");
  SetText(r.fileName, name);
  r.sourceRate = track->rate;
  r.sourceBits = track->bits;
  r.sourceChannels = track->channels;
  s.workSize = std::max<size_t>(track->bufferSize, 4096);
  const uint64_t perSecond = uint64_t{r.sourceRate} * r.sourceBits / 8 * r.sourceChannels;
  const uint64_t total =
      perSecond * file->Frames() * tolvek::FrameDuration(file->RateNumerator(), file->RateDenominator()) / 100000;
  s.total = total - total % 4;
  s.reader = std::make_unique<TolvekSoundReader>(std::move(file), track);
  return OpenResult::Opened;
}

}  // namespace sound
