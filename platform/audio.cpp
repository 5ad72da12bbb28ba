// Choosing the sound device, and the sample mixing the software mixers share.
#include "platform/audio.h"
#include "platform/sdl_audio.h"
#include "vocabulary/little_endian.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// Eight-bit samples are unsigned, so they are centred on 128 and then scaled by 256: byte 0 gives
// -32768, byte 255 gives 32512. Sixteen-bit samples sit two bytes per channel, so the offset is
// channel * 2.
int32_t Sample(const uint8_t* frame, int bitsPerSample, int channel) {
  if (bitsPerSample == 8) {
    return (int32_t{frame[channel]} - 128) * 256;
  }
  return base::LoadLeS16(frame + channel * 2);
}

}  // namespace

// The scratch buffer is resized before the zero-frames check, so it always matches the request.
// The result is clamped to the buffer size and cut to whole frames: with a 4-byte block, a pull
// that reports 10 bytes gives 8.
size_t PullFrames(const AudioPull& pull, const PcmFormat& format, size_t frames,
                  std::vector<uint8_t>& scratch) {
  const size_t block = format.BlockAlign();
  scratch.resize(frames * block);
  if (frames == 0) return 0;
  const size_t got = std::min(pull(scratch), scratch.size());
  return got - got % block;
}

void MixInto(std::span<int32_t> mix, int channels, size_t count, std::span<const uint8_t> source,
             const PcmFormat& from, size_t sourceFrames) {
  if (!from.Valid() || (channels != 1 && channels != 2) || count == 0 || sourceFrames == 0) {
    return;
  }
  const size_t block = from.BlockAlign();
  const size_t available = std::min(source.size() / block, sourceFrames);
  // The output is also limited by room in the accumulator: a mix of 100 ints in stereo takes at
  // most 50 frames.
  count = std::min(count, mix.size() / static_cast<size_t>(channels));
  for (size_t i = 0; i < count; ++i) {
    // Computed in 64 bits so the product cannot wrap where size_t is 32 bits. With count 4 and
    // sourceFrames 2, the source frames read are 0, 0, 1, 1.
    const size_t frame = static_cast<size_t>(static_cast<uint64_t>(i) * sourceFrames / count);
    if (frame >= available) {
      break;  // the stream ran dry: the rest is silence
    }
    const uint8_t* at = source.data() + frame * block;
    int32_t* out = mix.data() + i * static_cast<size_t>(channels);
    if (from.channels == channels) {
      for (int c = 0; c < channels; ++c) {
        out[c] += Sample(at, from.bitsPerSample, c);
      }
    } else if (channels == 2) {
      const int32_t mono = Sample(at, from.bitsPerSample, 0);
      out[0] += mono;
      out[1] += mono;
    } else {
      // A stereo source mixed to mono takes the truncated average: left 1000 and right -2001 add
      // -500.
      out[0] += (Sample(at, from.bitsPerSample, 0) + Sample(at, from.bitsPerSample, 1)) / 2;
    }
  }
}

size_t StoreMix(std::span<const int32_t> mix, int bitsPerSample, std::span<uint8_t> out) {
  const size_t width = bitsPerSample == 8 ? 1 : 2;
  const size_t count = std::min(mix.size(), out.size() / width);
  for (size_t i = 0; i < count; ++i) {
    const int32_t value = std::clamp<int32_t>(mix[i], -32768, 32767);
    if (width == 1) {
      // After the clamp, the high byte plus 128 gives the unsigned 8-bit sample: 32767 gives 255
      // and -32768 gives 0.
      out[i] = static_cast<uint8_t>((value >> 8) + 128);
    } else {
      out[2 * i] = static_cast<uint8_t>(value & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
  }
  return count * width;
}

std::unique_ptr<AudioDevice> CreateAudioDevice(const AudioDeviceOptions& options) {
  // Headless runs and captures never touch the sound card.
  const char* headless = std::getenv("QUARN_HEADLESS");
  // Automatic takes the system device only when no capture file is named and QUARN_HEADLESS is
  // unset, empty or starts with '0'. So "1" selects the null device and "0" does not.
  const bool wantSystem = options.backend == AudioBackend::System ||
                          (options.backend == AudioBackend::Automatic && options.captureWav.empty() &&
                           !(headless != nullptr && headless[0] != '\0' && headless[0] != '0'));
  if (wantSystem) {
    if (auto device = CreateSdlAudioDevice()) return device;
    // Only an explicit System request reports the failure, once per process. Automatic falls back
    // to the null device silently.
    if (options.backend == AudioBackend::System) {
      static std::once_flag said;
      std::call_once(said, [] { std::fputs("No sound device could be opened: sound is not played.\n", stderr); });
    }
  }
  return CreateNullAudioDevice(options);
}

}  // namespace platform
