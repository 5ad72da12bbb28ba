// The sound of one track of a Quarn file, decoded frame by frame.
#include <algorithm>
#include <cstring>

#include "quarn/audio_track_reader.h"
#include "quarn/format.h"
#include "quarn/quarn.h"
#include "sound/sound_readers.h"

namespace sound {

namespace {

class QuarnSoundReader final : public SoundReader {
 public:
  QuarnSoundReader(QuarnAnimPtr anim, quarn::TrackReader reader) : anim_(std::move(anim)), reader_(std::move(reader)) {}

  // One frame's sound per call; a pending start skip drops whole frames until it ends inside
  // one.
  size_t Get(SoundSourceState& s, size_t kept) override {
    for (;;) {
      std::vector<uint8_t> pcm;
      bool last = false;
      while (pcm.empty() && !last) {
        reader_.DecodeCurrent(anim_.get(), pcm);
        last = anim_->frameNumber + 1 >= anim_->frameCount || anim_->readError != 0;
        if (!last) QuarnAdvance(anim_.get());
      }
      const size_t drop = static_cast<size_t>(std::min<uint64_t>(s.skip, pcm.size()));
      s.skip -= drop;
      const size_t got = static_cast<size_t>(std::min<uint64_t>(pcm.size() - drop, s.remaining));
      s.work.resize(std::max(s.work.size(), kept + got));
      if (got > 0) std::memcpy(s.work.data() + kept, pcm.data() + drop, got);
      if (last) s.remaining = got;  // the last frame's sound is all there is
      if (got == 0 && !last) continue;
      return got;
    }
  }

  void Reset(SoundSourceState&) override {
    QuarnSeek(anim_.get(), 1);
    reader_.Restart();
  }

  std::optional<uint32_t> FrameDuration() const override { return quarn::FrameDuration(anim_->frameRate); }

 private:
  QuarnAnimPtr anim_;
  quarn::TrackReader reader_;
};

}  // namespace

OpenResult OpenQuarnTrack(const SoundRequest& request, SoundSource& r, SoundSourceState& s) {
  std::string name = request.given;
  if (!HasExtensionText(name)) name += ".qrn";
  QuarnAnimPtr owner(QuarnOpen(name.c_str(), 0, kQuarnAutomaticRing));
  if (!owner) return OpenResult::NotMine;
  const QuarnAnim* anim = owner.get();
  const int32_t track = request.track;
  int chosen = -1;
  if (track <= 0) {
    for (int k = 0; k < quarn::kTrackCount && chosen < 0; ++k) {
      if (quarn::TrackPlayable(anim->trackFormat[k])) chosen = k;
    }
  } else {
    chosen = std::min(track, 7) - 1;
    if (!quarn::TrackPlayable(anim->trackFormat[chosen])) chosen = -1;
  }
  quarn::TrackReader reader;
  if (chosen < 0 || !reader.Open(anim, chosen)) {
    Report(s, track <= 0 ? "No sound found in the Quarn file." : "No sound found in the specified Quarn track.", 2);
    return OpenResult::Refused;
  }
  if (track <= 0) SetText(r.kindName, "Quarn");
  SetText(r.fileName, name);
  r.sourceRate = reader.Rate();
  r.sourceBits = reader.Bits();
  r.sourceChannels = reader.Channels();
  const uint64_t perSecond = uint64_t{r.sourceRate} * r.sourceBits / 8 * r.sourceChannels;
  s.workSize = static_cast<size_t>(std::max<uint64_t>(perSecond * 2, 4096));
  // Both kinds of track hold as much sound as their frames last (the frame count alone, times
  // the rate, would claim far more than a plain track carries).
  const uint64_t total = perSecond * anim->frameCount * quarn::FrameDuration(anim->frameRate) / 100000;
  s.total = total - total % 4;
  s.reader = std::make_unique<QuarnSoundReader>(std::move(owner), std::move(reader));
  return OpenResult::Opened;
}

}  // namespace sound
