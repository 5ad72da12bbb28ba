// Decoding a track's chunks into plain PCM for readers of the sound rather than players.
#include "quarn/audio_track_reader.h"

#include <algorithm>

#include "quarn/anim_state.h"
#include "vocabulary/little_endian.h"

namespace quarn {

// Fails when the animation or its state is missing, or when the track index or format word gives
// no playable sound; on success every size below comes from the format word and the frame
// duration.
bool TrackReader::Open(const QuarnAnim* anim, int track) {
  if (anim == nullptr || anim->state == nullptr || track < 0 || track >= kTrackCount) return false;
  const uint32_t format = anim->trackFormat[track];
  if (!TrackPlayable(format)) return false;
  track_ = track;
  format_ = format;
  const uint64_t sampleBytes = uint64_t{Channels()} * Bits() / 8;
  const uint64_t bytesPerSecond = uint64_t{Rate()} * sampleBytes;
  // Dividing before multiplying by the sample size keeps whole sample frames: at 22050 Hz, stereo
  // 16-bit (4 bytes) and a duration of 6667, this gives 22050 * 6667 / 100000 = 1470 sample
  // frames, 5880 bytes.
  frameBytes_ = uint64_t{Rate()} * anim->state->duration / 100000 * sampleBytes;
  frameLimit_ = anim->trackMaxSize[track] != 0 ? anim->trackMaxSize[track] : 2 * bytesPerSecond + frameBytes_;
  damaged_ = false;
  Restart();
  // Restart has just tried to create the transform decoder, so a missing one here means its layout
  // was refused.
  if ((format & kTrackCompressed) && (format & (kTrackTransform | kTrackTransformVariant)) && !transform_) {
    return false;
  }
  return true;
}

// Dropping the decoder clears its overlap and first-block state; the delta trees need no reset,
// because each chunk carries its own trees.
void TrackReader::Restart() {
  transform_.reset();
  if ((format_ & kTrackCompressed) && (format_ & (kTrackTransform | kTrackTransformVariant))) {
    transform_ = TransformDecoder::Create(Rate(), Channels(), (format_ & kTrackTransformVariant) != 0);
  }
}

uint32_t TrackReader::Rate() const { return format_ & kTrackRateMask; }
uint32_t TrackReader::Channels() const { return (format_ & kTrackStereo) ? 2 : 1; }
uint32_t TrackReader::Bits() const { return (format_ & kTrack16Bit) ? 16 : 8; }

size_t TrackReader::DecodeCurrent(const QuarnAnim* anim, std::vector<uint8_t>& out) {
  damaged_ = false;
  if (track_ < 0 || anim == nullptr || anim->state == nullptr) return 0;
  const std::span<const uint8_t> chunk = anim->state->audio[static_cast<size_t>(track_)];
  if (chunk.empty()) return 0;
  const bool compressed = (format_ & kTrackCompressed) != 0;
  // Compressed chunks store their unpacked size after the first four bytes, with the stream after
  // that; plain chunks hold PCM after four bytes.
  const uint64_t claimed = compressed ? base::LoadLe32(chunk.data() + 4) : chunk.size() - 4;
  if (claimed > frameLimit_) {
    damaged_ = true;
    // Silence is 0 for signed 16-bit samples and 0x80, the midpoint, for unsigned 8-bit ones.
    out.insert(out.end(), static_cast<size_t>(frameBytes_), (format_ & kTrack16Bit) ? uint8_t{0} : uint8_t{0x80});
    return static_cast<size_t>(frameBytes_);
  }
  if (!compressed) {
    const auto payload = chunk.subspan(4);
    out.insert(out.end(), payload.begin(), payload.end());
    return payload.size();
  }
  const uint32_t unpacked = base::LoadLe32(chunk.data() + 4);
  const auto stream = chunk.subspan(8);
  // The transform codec may deliver up to one block beyond the unpacked size.
  const size_t room = size_t{unpacked} + (transform_ ? transform_->Layout().OutputBytes() : 0);
  scratch_.resize(room);
  size_t got = 0;
  if (transform_) {
    // Every byte the decoder delivers is appended, so the result can run past the unpacked size by
    // part of a block, or fall short if the stream ends early.
    got = DecodeTransformChunk(*transform_, stream, unpacked, scratch_, 0, room);
  } else {
    got = DecodeDeltaChunk(stream, unpacked, scratch_, 0, room, trees_);
    // Bytes a damaged stream did not produce are silence, as when playing.
    const size_t want = std::min<size_t>(unpacked, room);
    // The delta codec writes whole sample frames only, so with 1001 unpacked bytes of stereo
    // 16-bit sound it gives 1000 and the last byte becomes silence.
    std::fill(scratch_.begin() + static_cast<ptrdiff_t>(got), scratch_.begin() + static_cast<ptrdiff_t>(want),
              uint8_t{(format_ & kTrack16Bit) ? uint8_t{0} : uint8_t{0x80}});
    got = want;
  }
  out.insert(out.end(), scratch_.begin(), scratch_.begin() + static_cast<ptrdiff_t>(got));
  return got;
}

}  // namespace quarn
