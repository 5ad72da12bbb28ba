#pragma once
// Sound output of the playback library: one QuarnTrack per open audio track, its PCM ring filled
// once per decoded frame and drained by a stream of the back end's sound device. The played
// position of the first track is the clock that paces the frames.
//
// The library plays on the sound device of one back end. A program attaches the back end it
// made in main (AttachSoundBackend); the exported C functions have no back end to pass, so a
// library nobody attached one to makes a headless process back end of its own on first use and
// keeps it until the process ends.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/backend.h"
#include "quarn/audio_decode.h"

struct QuarnAnim;

namespace quarn {

struct QuarnTrack {
  int index = 0;
  uint32_t format = 0;  // the track's format word

  // The PCM ring. The back end's thread takes bytes from `readPos`; the library writes at
  // `writePos`. `lock` guards readPos, queued and the dry/restart flags.
  std::vector<uint8_t> ring;
  uint32_t readPos = 0;
  uint32_t writePos = 0;
  uint32_t queued = 0;
  std::mutex lock;

  uint32_t bytesPerSecond = 0;   // R
  uint32_t bytesPerFrame1024 = 0;
  uint32_t fraction = 0;         // frame clock, x 1024
  uint32_t base = 0;             // frame clock, bytes
  uint32_t lateness = 0;         // x 1024
  uint32_t total = 0;            // bytes queued since the track's start
  uint32_t cutChunks = 0;
  uint32_t silenceInsertions = 0;
  uint32_t cushion = 0;
  std::unique_ptr<TransformDecoder> transform;
  uint32_t playbackRate = 0;
  bool noChunk = false;
  bool sixteenBit = false;
  bool stereo = false;
  bool restartPending = false;   // under `lock`: the device ran dry or was restarted
  bool restartHandled = false;
  uint8_t silence = 0x80;

  // Device state. The stream goes before the device it came from (members go in reverse).
  std::shared_ptr<platform::AudioDevice> device;
  std::unique_ptr<platform::AudioStream> stream;
  bool delivering = false;       // under `lock`: the device is being fed from the ring
  std::atomic<uint64_t> handedOver{0};  // bytes the device took from the ring since its reset
  uint64_t lastRaw = 0;          // smoothing of the played position
  uint32_t lastRawMs = 0;
  uint64_t largest = 0;
  // Set while the device has played everything it was given and nothing is queued: the audio
  // clock then goes on from `drainedPosition` at `drainedMs` as if silence played.
  bool drained = false;
  uint32_t drainedMs = 0;
  uint64_t drainedPosition = 0;

  uint32_t Size() const { return static_cast<uint32_t>(ring.size()); }
  // Hands up to out.size() queued bytes to the device; called on the device's thread.
  size_t Pull(std::span<uint8_t> out);
};

// Sizes a track of format word `format` takes at open (exposed for checking the arithmetic).
struct TrackSizes {
  uint32_t bytesPerSecond = 0;
  uint32_t bytesPerFrame1024 = 0;
  uint32_t ringSize = 0;
  uint32_t cushion = 0;
  uint32_t playbackRate = 0;
};
TrackSizes ComputeTrackSizes(uint32_t format, uint32_t duration, uint32_t fileDuration, uint32_t frameCount);

// Hooks of the playback library (anim.cpp).
using TrackSet = std::array<std::unique_ptr<QuarnTrack>, 7>;
// Opens the tracks requested by `flags`, lowest first; sets openFlags bits and the first track.
void OpenTracks(QuarnAnim* anim, uint32_t flags, uint32_t fileDuration);
void CloseTracks(QuarnAnim* anim);
// kQuarnOpenTrack0 << k for every open track k.
uint32_t OpenTrackBits(const QuarnAnim* anim);
// Feeds the current frame's chunks; returns 1 when the frame is late.
uint32_t FeedFrame(QuarnAnim* anim);
// True while the first track has not yet played up to the current frame's audio position.
bool AudioAhead(QuarnAnim* anim);
uint32_t SwitchSound(QuarnAnim* anim, int32_t on);
// Positioning to frame 0: forget every queued byte when the first track queued anything.
void ResetTracksAtStart(QuarnAnim* anim);
void ServiceSound();
// Plays the tracks opened from now on through `backend`'s sound device (nullptr: the process
// back end). The back end must outlive the attachment; tracks already open keep their device.
void AttachSoundBackend(platform::Backend* backend);
// Played position of track `index` of the animation (0 when not open).
uint32_t TrackPlayedPosition(QuarnAnim* anim, int index);
const QuarnTrack* Track(const QuarnAnim* anim, int index);

}  // namespace quarn

// Opens the system's sound device with small buffers on the back end unless a device is open
// already; returns whether that device is the one in use. (The name is the script command's.)
bool QuarnUseDirectSound();
// Opens a device of these options on the back end (for example the null device with a WAV
// capture for headless runs). Refused (false) while any track is open; replaces an earlier one.
bool QuarnInstallSoundDevice(const platform::AudioDeviceOptions& options, bool lowLatency = false);
// Closes the back end's sound device (finishing a capture) once no track is open; the next
// track opened opens the default device again.
void QuarnShutdownSound();
