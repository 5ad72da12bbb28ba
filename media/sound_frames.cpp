// Sound files as a frame input: the input has sound and one small black frame for every
// fifteenth of a second of it, plus one, so a tool that converts frames carries the sound.
#include <algorithm>
#include <cstring>

#include "media/frame_readers.h"
#include "sound/sound_input.h"

namespace media {

namespace {

// Width and height of each frame in pixels.
constexpr int kSide = 4;

class SoundFrames final : public FrameReader {
 public:
  SoundFrames(uint32_t frames, uint64_t fileSize) : frames_(frames), fileSize_(fileSize) {}

  bool Get(Picture& picture, std::string&) override {
    // Gives frames_ frames, then false until Reset.
    if (delivered_ >= frames_) return false;
    ++delivered_;
    picture.trueColour = false;
    picture.pixels = base::Surface(kSide, kSide);
    picture.palette = base::Palette();
    return true;
  }
  bool Reset(std::string&) override {
    delivered_ = 0;
    return true;
  }
  FrameFacts Facts() const override {
    FrameFacts facts;
    facts.frames = frames_;
    facts.width = kSide;
    facts.height = kSide;
    // The rate matches the 15 frames a second used to count the frames below.
    facts.rateNumerator = 15;
    facts.rateDenominator = 1;
    facts.hasSound = true;
    facts.fileSize = fileSize_;
    return facts;
  }

 private:
  uint32_t frames_;
  uint64_t fileSize_;
  uint32_t delivered_ = 0;
};

}  // namespace

bool IsWave(std::span<const uint8_t> head) {
  // Checks "RIFF" at byte 0 and "WAVE" at byte 8; the size field between them is not checked.
  return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0;
}

std::unique_ptr<FrameReader> OpenSoundFrames(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  const uint64_t size = MoxFileSize(file.get());
  MoxFile* f = file.get();
  const auto readAt = [f](uint64_t offset, std::span<uint8_t> buffer) -> size_t {
    MoxFileSetPos(f, offset);
    // Each read seeks first, then returns the count that MoxFileGet reports.
    return MoxFileGet(f, buffer.data(), static_cast<uint32_t>(buffer.size()));
  };
  sound::WaveInfo info;
  // Any result other than Ok is refused with one message.
  if (sound::ParseWave(size, readAt, &info) != sound::WaveResult::Ok) {
    error = "not a wave file the sound input reads (PCM of 8 or 16 bits in one or two channels)";
    return nullptr;
  }
  // Bytes per sample frame are channels x bits / 8. Example: 176400 data bytes of 16-bit stereo at
  // 44100 per second are 44100 samples, so 44100 x 15 / 44100 + 1 = 16 frames.
  const uint64_t samples = info.dataBytes / (info.channels * info.bits / 8);
  const uint64_t frames = samples * 15 / info.rate + 1;
  // The count is capped at UINT32_MAX before narrowing to 32 bits.
  return MakeSoundFrames(static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX)), size);
}

std::unique_ptr<FrameReader> MakeSoundFrames(uint32_t frames, uint64_t fileSize) {
  // Also gives a sound input directly from a known frame count.
  return std::make_unique<SoundFrames>(frames, fileSize);
}

}  // namespace media
