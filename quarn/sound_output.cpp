// Audio tracks of open animations: ring sizing, feeding one frame at a time, the audio clock
// that paces frames, switching the sound off and on, and the back end over the platform's
// sound device.
#include "quarn/sound_output.h"

#include <algorithm>
#include <cstring>

#include "base/invariant.h"
#include "platform/clock.h"
#include "quarn/anim_state.h"
#include "vocabulary/little_endian.h"

namespace quarn {

namespace {

uint32_t RoundUp(uint64_t v, uint32_t to) {
  return static_cast<uint32_t>(std::min<uint64_t>((v + to - 1) / to * to, 0xFFFFF000u));
}

QuarnTrack* FirstTrack(QuarnState& s) {
  return s.firstTrack >= 0 ? s.tracks[static_cast<size_t>(s.firstTrack)].get() : nullptr;
}

template <typename Each>
void ForEachTrack(QuarnState& s, Each each) {
  for (auto& t : s.tracks) {
    if (t) each(*t);
  }
}

// ---- Library-wide state ----------------------------------------------------------------------

struct Library {
  platform::Backend* attached = nullptr;
  std::unique_ptr<platform::Backend> process;  // for callers that attached none
  int openTracks = 0;
  std::unique_ptr<DeltaTrees> scratch;  // shared by every Huffman delta track

  platform::Backend& Backend() {
    if (attached != nullptr) return *attached;
    if (!process) process = platform::CreateHeadlessBackend();
    return *process;
  }
};

Library& Lib() {
  static Library library;
  return library;
}

// ---- Streams of the back end's sound device --------------------------------------------------

void ServiceDevice(QuarnTrack& track) {
  if (track.device) track.device->Service();
}

bool StartStream(QuarnTrack& track) { return track.stream && track.stream->Start(); }

bool OpenStream(QuarnTrack& track, std::shared_ptr<platform::AudioDevice> device, bool lowLatency) {
  // Volume and pan flags ask for controls nothing in the system uses.
  platform::AudioStreamOptions options;
  options.format.sampleRate = track.playbackRate;
  options.format.bitsPerSample = track.sixteenBit ? 16 : 8;
  options.format.channels = track.stereo ? 2 : 1;
  options.lowLatency = lowLatency;
  QuarnTrack* self = &track;
  track.device = std::move(device);
  track.stream = track.device->OpenStream(options, [self](std::span<uint8_t> out) { return self->Pull(out); });
  // The stream pulls from the start; an empty ring plays silence that counts as nothing.
  if (!track.stream || !StartStream(track)) {
    track.stream.reset();
    track.device.reset();
    return false;
  }
  return true;
}

uint32_t PlayedPosition(QuarnTrack& track) {
  ServiceDevice(track);
  if (!track.stream) return static_cast<uint32_t>(track.largest);
  const uint64_t raw = track.stream->PlayedBytes();
  const uint32_t now = platform::NowMilliseconds();
  uint64_t position = raw;
  if (raw == track.lastRaw && raw != 0) {
    // Devices report in whole buffers; between them the clock carries the position on, never
    // beyond what the device was handed.
    const uint64_t elapsed = now - track.lastRawMs;
    position = std::min(raw + elapsed * track.bytesPerSecond / 1000, track.handedOver.load());
    position = std::max(position, raw);
  } else {
    track.lastRaw = raw;
    track.lastRawMs = now;
  }
  track.largest = std::max(track.largest, position);
  return static_cast<uint32_t>(track.largest);
}

void ResetStream(QuarnTrack& track) {
  if (track.stream) track.stream->Reset();
  track.lastRaw = 0;
  track.lastRawMs = 0;
  track.largest = 0;
  track.handedOver = 0;
}

void StopStream(QuarnTrack& track) {
  if (track.stream) track.stream->Stop();
}

// ---- Track bookkeeping -----------------------------------------------------------------------

// The sound queue: `queued` bytes from `readPos` lead up to `writePos`, all inside the ring.
// Only the library moves `writePos`, so only the library checks this (holding the lock).
void CheckQueue(const QuarnTrack& t) {
  QUARN_ASSERT(!t.ring.empty());
  QUARN_ASSERT(t.queued <= t.Size());
  QUARN_ASSERT(t.readPos < t.Size() && t.writePos < t.Size());
  QUARN_ASSERT((uint64_t{t.readPos} + t.queued) % t.Size() == t.writePos);
}

void FillSilence(QuarnTrack& t, uint32_t at, uint32_t count) {
  while (count > 0) {
    const uint32_t n = std::min(count, t.Size() - at);
    std::memset(t.ring.data() + at, t.silence, n);
    count -= n;
    at = (at + n) % t.Size();
  }
}

uint32_t ChunkSize(const QuarnTrack& t, std::span<const uint8_t> chunk) {
  if (chunk.empty()) return 0;
  if (t.format & kTrackCompressed) return base::LoadLe32(chunk.data() + 4);
  return static_cast<uint32_t>(chunk.size() - 4);
}

// Writes the chunk into the ring at the write position; returns the bytes that count as queued.
// `size` is the chunk's size cut to the free space `room`; a transform chunk may fill the room.
uint32_t PutChunk(QuarnTrack& t, std::span<const uint8_t> chunk, uint32_t size, uint32_t room) {
  const uint32_t at = t.writePos;
  if (!(t.format & kTrackCompressed)) {
    RingCursor(t.ring, at).Put(chunk.subspan(4, size));
    return size;
  }
  const std::span<const uint8_t> stream = chunk.subspan(8);
  const uint32_t unpacked = base::LoadLe32(chunk.data() + 4);
  if (t.transform) {
    return static_cast<uint32_t>(DecodeTransformChunk(*t.transform, stream, unpacked, t.ring, at, room));
  }
  DeltaTrees* trees = Lib().scratch.get();
  const size_t written = trees ? DecodeDeltaChunk(stream, unpacked, t.ring, at, size, *trees) : 0;
  // Whatever a damaged stream did not produce plays as silence, keeping the clock in step.
  FillSilence(t, static_cast<uint32_t>((at + written) % t.Size()), size - static_cast<uint32_t>(written));
  return size;
}

}  // namespace

size_t QuarnTrack::Pull(std::span<uint8_t> out) {
  std::lock_guard guard(lock);
  QUARN_ASSERT(queued <= ring.size() && readPos < ring.size());
  const size_t size = ring.size();
  const size_t n = std::min<size_t>(out.size(), queued);
  size_t done = 0;
  while (done < n) {
    const size_t part = std::min(n - done, size - readPos);
    std::memcpy(out.data() + done, ring.data() + readPos, part);
    done += part;
    readPos = static_cast<uint32_t>((readPos + part) % size);
  }
  queued -= static_cast<uint32_t>(n);
  handedOver += n;
  if (n < out.size()) {
    if (delivering || n > 0) restartPending = true;  // ran dry
    delivering = false;
  } else {
    delivering = true;
  }
  return n;
}

TrackSizes ComputeTrackSizes(uint32_t format, uint32_t duration, uint32_t fileDuration, uint32_t frameCount) {
  TrackSizes z;
  const uint32_t rate = format & kTrackRateMask;
  const uint64_t r = uint64_t{rate} * ((format & kTrackStereo) ? 2 : 1) * ((format & kTrack16Bit) ? 2 : 1);
  z.bytesPerSecond = static_cast<uint32_t>(r);
  z.bytesPerFrame1024 = static_cast<uint32_t>(r * 1024 * duration / 100000);
  z.ringSize = std::max<uint32_t>(RoundUp(z.bytesPerFrame1024 / 512 + r, 4096), 8192);
  const uint32_t oneFrameMore = RoundUp(r + r * duration / 100000, 4);
  const uint32_t whole = RoundUp(r * duration * frameCount / 100000, 4);
  z.cushion = std::min({z.ringSize, oneFrameMore, whole});
  z.playbackRate = (fileDuration == 0 || duration == 0)
                       ? rate
                       : static_cast<uint32_t>(uint64_t{rate} * fileDuration / duration);
  return z;
}

void OpenTracks(QuarnAnim* anim, uint32_t flags, uint32_t fileDuration) {
  QuarnState& s = *anim->state;
  Library& lib = Lib();
  platform::Backend& backend = lib.Backend();
  s.firstTrack = -1;
  for (int k = 0; k < kTrackCount; ++k) {
    if (!(flags & (kQuarnOpenTrack0 << k))) continue;
    const uint32_t format = anim->trackFormat[k];
    if (!TrackPlayable(format)) continue;
    std::shared_ptr<platform::AudioDevice> device = backend.Audio();
    if (!device) continue;
    auto track = std::make_unique<QuarnTrack>();
    QuarnTrack& t = *track;
    const TrackSizes z = ComputeTrackSizes(format, s.duration, fileDuration, anim->frameCount);
    t.index = k;
    t.format = format;
    t.bytesPerSecond = z.bytesPerSecond;
    t.bytesPerFrame1024 = z.bytesPerFrame1024;
    t.cushion = z.cushion;
    t.playbackRate = z.playbackRate;
    t.lateness = z.bytesPerSecond * 512;
    t.sixteenBit = (format & kTrack16Bit) != 0;
    t.stereo = (format & kTrackStereo) != 0;
    t.silence = t.sixteenBit ? 0 : 0x80;
    const bool transformCodec = (format & kTrackCompressed) && (format & (kTrackTransform | kTrackTransformVariant));
    try {
      t.ring.assign(z.ringSize, t.silence);
      if (transformCodec) {
        t.transform = TransformDecoder::Create(format & kTrackRateMask, t.stereo ? 2 : 1,
                                               (format & kTrackTransformVariant) != 0);
        if (!t.transform) continue;
      } else if (!lib.scratch) {
        lib.scratch = std::make_unique<DeltaTrees>();
      }
    } catch (const std::bad_alloc&) {
      continue;
    }
    if (!OpenStream(t, std::move(device), backend.LowLatencyAudio())) continue;
    ++lib.openTracks;
    if (s.firstTrack < 0) s.firstTrack = k;
    s.tracks[static_cast<size_t>(k)] = std::move(track);
  }
  if (lib.openTracks == 0) lib.scratch.reset();
}

uint32_t OpenTrackBits(const QuarnAnim* anim) {
  uint32_t bits = 0;
  for (int k = 0; k < kTrackCount; ++k) {
    if (anim->state->tracks[static_cast<size_t>(k)]) bits |= kQuarnOpenTrack0 << k;
  }
  return bits;
}

void CloseTracks(QuarnAnim* anim) {
  QuarnState& s = *anim->state;
  Library& lib = Lib();
  for (auto& t : s.tracks) {
    if (!t) continue;
    t.reset();
    if (--lib.openTracks == 0) lib.scratch.reset();
  }
  s.firstTrack = -1;
}

void ServiceSound() {
  if (platform::AudioDevice* device = Lib().Backend().OpenAudioDevice()) device->Service();
}

void AttachSoundBackend(platform::Backend* backend) { Lib().attached = backend; }

uint32_t TrackPlayedPosition(QuarnAnim* anim, int index) {
  if (anim == nullptr || anim->state == nullptr || index < 0 || index >= kTrackCount) return 0;
  QuarnTrack* t = anim->state->tracks[static_cast<size_t>(index)].get();
  return t ? PlayedPosition(*t) : 0;
}

const QuarnTrack* Track(const QuarnAnim* anim, int index) {
  if (anim == nullptr || anim->state == nullptr || index < 0 || index >= kTrackCount) return nullptr;
  return anim->state->tracks[static_cast<size_t>(index)].get();
}

uint32_t FeedFrame(QuarnAnim* anim) {
  QuarnState& s = *anim->state;
  QuarnTrack* first = FirstTrack(s);
  if (first == nullptr || s.soundOff) return 0;
  if (s.duration != 0) s.waitingForAudio = true;

  first->fraction += first->bytesPerFrame1024;
  first->lateness += first->bytesPerFrame1024;
  if (first->fraction > 0xFA00000u && first->lateness > 0x2000000u) {
    first->fraction -= 0xFA00000u;
    first->lateness -= 0xFA00000u;
    first->base += 256000;
  }

  std::array<uint32_t, kTrackCount> sizes{};
  ForEachTrack(s, [&](QuarnTrack& t) {
    const auto chunk = s.audio[static_cast<size_t>(t.index)];
    t.noChunk = chunk.empty();
    sizes[static_cast<size_t>(t.index)] = ChunkSize(t, chunk);
  });
  if (!first->noChunk) {
    ServiceDevice(*first);
    ForEachTrack(s, [&](QuarnTrack& t) {
      const auto chunk = s.audio[static_cast<size_t>(t.index)];
      uint32_t size = sizes[static_cast<size_t>(t.index)];
      bool restart = false;
      uint32_t queued;
      {
        std::lock_guard guard(t.lock);
        queued = t.queued;
        restart = t.restartPending;
      }
      // The device only ever takes bytes, so the free space seen here can only grow.
      if (uint64_t{queued} + size > t.Size()) {
        size = t.Size() - queued;
        ++t.cutChunks;
      }
      uint32_t silence = 0;
      if (t.restartHandled) t.restartHandled = false;
      if (restart) {
        {
          std::lock_guard guard(t.lock);
          t.restartPending = false;
        }
        t.restartHandled = true;
        if (size < t.cushion && t.total > 0) {
          silence = std::min(t.cushion - size, t.Size() - queued - size);
          FillSilence(t, t.writePos, silence);
          t.writePos = (t.writePos + silence) % t.Size();
          t.base += silence;
          ++t.silenceInsertions;
        }
      }
      if (!t.noChunk) size = PutChunk(t, chunk, size, t.Size() - queued - silence);
      t.writePos = (t.writePos + size) % t.Size();
      t.total += silence + size;
      t.drained = false;  // the clock is the device's again
      std::lock_guard guard(t.lock);
      t.queued += silence + size;
      CheckQueue(t);
    });
  }

  // A frame is late once the audio played half a second past its position.
  if (s.duration != 0 && s.waitingForAudio && !first->noChunk) {
    const uint64_t played = PlayedPosition(*first);
    if (played >= uint64_t{first->base} + first->lateness / 1024) {
      s.waitingForAudio = false;
      return 1;
    }
  }
  return 0;
}

bool AudioAhead(QuarnAnim* anim) {
  QuarnState& s = *anim->state;
  QuarnTrack* first = FirstTrack(s);
  if (first == nullptr || !s.waitingForAudio || s.soundOff) return false;
  const uint64_t played = PlayedPosition(*first);
  const uint64_t due = uint64_t{first->base} + first->fraction / 1024;
  if (played + 8 < due) {
    // A frame whose position lies beyond all the sound fed so far (the sound ended before the
    // pictures, or chunks fell short of the frame clock) would wait for ever once the device has
    // played everything: no more sound comes before the next frame is decoded. From then on the
    // clock runs on as if silence played.
    bool drained;
    {
      std::lock_guard guard(first->lock);
      // Nothing queued, and the device came up short or was heard to the end of what it took.
      drained = first->queued == 0 && (!first->delivering || first->largest >= first->handedOver.load());
    }
    if (!drained) {
      first->drained = false;
      return true;
    }
    const uint32_t now = platform::NowMilliseconds();
    if (!first->drained) {
      first->drained = true;
      first->drainedMs = now;
      first->drainedPosition = played;
    }
    const uint64_t silent = first->drainedPosition + uint64_t{now - first->drainedMs} * first->bytesPerSecond / 1000;
    if (silent + 8 < due) return true;
  }
  s.waitingForAudio = false;
  return false;
}

uint32_t SwitchSound(QuarnAnim* anim, int32_t on) {
  QuarnState& s = *anim->state;
  if (FirstTrack(s) == nullptr) return 1;
  if (on == 0) {
    if (s.soundOff) return 1;
    s.soundOff = true;
    s.soundOffFrame = anim->frameNumber;
    ForEachTrack(s, [&](QuarnTrack& t) {
      StopStream(t);
      std::lock_guard guard(t.lock);
      t.readPos = t.writePos;
      t.total -= t.queued;
      t.queued = 0;
      t.delivering = false;
      CheckQueue(t);
    });
    return 1;
  }
  if (!s.soundOff) return 1;
  const bool keepQueued = anim->frameNumber == s.soundOffFrame && on > 0;
  for (auto& slot : s.tracks) {
    if (!slot) continue;
    QuarnTrack& t = *slot;
    const uint32_t played = PlayedPosition(t);
    if (anim->frameNumber == 0) {
      t.lateness -= t.fraction;
      t.fraction = 0;
      t.base = 0;
      s.waitingForAudio = false;
    } else {
      {
        std::lock_guard guard(t.lock);
        t.readPos = (t.writePos + t.Size() - t.cushion % t.Size()) % t.Size();
        t.total += t.cushion - t.queued;
        t.queued = t.cushion;
        CheckQueue(t);
      }
      if (!keepQueued) FillSilence(t, t.readPos, t.cushion);
      t.base = played;
      t.lateness -= t.fraction;
      t.fraction = 0;
    }
    t.drained = false;
    if (!StartStream(t)) return 0;
    ServiceDevice(t);
    std::lock_guard guard(t.lock);
    t.restartPending = false;
  }
  s.soundOff = false;
  return 1;
}

void ResetTracksAtStart(QuarnAnim* anim) {
  QuarnState& s = *anim->state;
  QuarnTrack* first = FirstTrack(s);
  if (first == nullptr || first->total == 0) return;
  ForEachTrack(s, [&](QuarnTrack& t) {
    ResetStream(t);
    {
      std::lock_guard guard(t.lock);
      t.readPos = t.writePos;
      t.queued = 0;
      CheckQueue(t);
    }
    t.lateness -= t.fraction;
    t.fraction = 0;
    t.base = 0;
    t.total = 0;
    t.drained = false;
  });
}

}  // namespace quarn

bool QuarnUseDirectSound() {
  platform::Backend& backend = quarn::Lib().Backend();
  if (const platform::AudioDevice* device = backend.OpenAudioDevice()) {
    return backend.LowLatencyAudio() && !device->IsNull();
  }
  platform::AudioDeviceOptions options;
  options.backend = platform::AudioBackend::System;
  if (!backend.OpenAudio(options, true) || backend.Audio()->IsNull()) {
    backend.CloseAudio();
    return false;
  }
  return true;
}

bool QuarnInstallSoundDevice(const platform::AudioDeviceOptions& options, bool lowLatency) {
  if (quarn::Lib().openTracks > 0) return false;
  return quarn::Lib().Backend().OpenAudio(options, lowLatency);
}

void QuarnShutdownSound() {
  quarn::Library& lib = quarn::Lib();
  if (lib.openTracks > 0) return;
  lib.Backend().CloseAudio();
}
