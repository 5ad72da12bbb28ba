// The PCM sound of AVI files, read by our own AVI reader: the requested sound stream (0 the
// first) handed out from its chunks in order.
#include <moxutil_owners.h>

#include <algorithm>
#include <optional>

#include "sound/avi_container.h"
#include "sound/avi_format.h"
#include "sound/sound_input.h"
#include "sound/sound_readers.h"

namespace sound {

namespace {

class AviSoundReader final : public SoundReader {
 public:
  AviSoundReader(avi::Container container, size_t stream, std::optional<uint32_t> frameDuration)
      : container_(std::move(container)), stream_(stream), frameDuration_(frameDuration) {
    uint64_t at = 0;
    for (const avi::ChunkRef& chunk : container_.Chunks(stream_)) {
      starts_.push_back(at);
      at += chunk.size;
    }
    bytes_ = at;
  }

  uint64_t Bytes() const { return bytes_; }

  size_t Get(SoundSourceState& s, size_t kept) override {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(s.workSize - kept, s.remaining));
    size_t got = 0;
    const std::vector<avi::ChunkRef>& chunks = container_.Chunks(stream_);
    while (got < want && position_ < bytes_) {
      // The chunk holding the position: the last one starting at or before it.
      const size_t c = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), position_) - starts_.begin()) - 1;
      const uint64_t inside = position_ - starts_[c];
      const size_t n = static_cast<size_t>(std::min<uint64_t>(want - got, chunks[c].size - inside));
      const size_t read = container_.ReadAt(chunks[c].offset + inside, std::span(s.work).subspan(kept + got, n));
      got += read;
      position_ += read;
      if (read < n) break;
    }
    if (got == 0) s.remaining = 0;  // the stream is shorter than its index said
    return got;
  }

  void Reset(SoundSourceState&) override { position_ = first_; }

  bool Seek(uint64_t offset) override {
    first_ += offset;
    position_ = first_;
    return true;
  }

  std::optional<uint32_t> FrameDuration() const override { return frameDuration_; }

 private:
  avi::Container container_;
  size_t stream_;
  std::optional<uint32_t> frameDuration_;
  std::vector<uint64_t> starts_;  // stream byte position of each chunk
  uint64_t bytes_ = 0;
  uint64_t first_ = 0;
  uint64_t position_ = 0;
};

}  // namespace

OpenResult OpenAviSound(const SoundRequest& request, SoundSource& r, SoundSourceState& s) {
  std::string name = request.given;
  if (!HasExtensionText(name)) name += ".avi";
  mox::FilePtr file(MoxFileOpen(static_cast<int32_t>(kWorkSize), name.c_str(), MOXFILE_READ));
  if (!file) return OpenResult::NotMine;
  avi::Container container;
  std::string error;
  if (!container.Open(std::move(file), error)) return OpenResult::NotMine;
  const int stream = container.FindStream(avi::kAudioType, request.track < 0 ? 0 : static_cast<uint32_t>(request.track));
  if (stream < 0) return OpenResult::NotMine;
  // PCM only, in the sample sizes and channel counts the sound input converts.
  const std::vector<uint8_t>& f = container.Streams()[static_cast<size_t>(stream)].format;
  if (f.size() < 16 || base::LoadLe16(f.data()) != avi::kPcmFormat) return OpenResult::NotMine;
  const uint32_t channels = base::LoadLe16(f.data() + 2);
  const uint32_t rate = base::LoadLe32(f.data() + 4);
  const uint32_t block = base::LoadLe16(f.data() + 12);
  const uint32_t bits = base::LoadLe16(f.data() + 14);
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0) return OpenResult::NotMine;

  // Start and end given as frame numbers count in the video stream's frames.
  std::optional<uint32_t> frameDuration;
  const int video = container.FindStream(avi::kVideoType);
  if (video >= 0) {
    const avi::StreamInfo& v = container.Streams()[static_cast<size_t>(video)];
    if (v.rate != 0) frameDuration = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{v.scale} * 100000 / v.rate, UINT32_MAX));
  }
  auto reader = std::make_unique<AviSoundReader>(std::move(container), static_cast<size_t>(stream), frameDuration);
  const uint32_t frameBytes = channels * bits / 8;
  // The stream's length in samples (of its block size) times the bytes of one sample frame.
  const uint64_t samples = reader->Bytes() / (block != 0 ? block : frameBytes);
  s.total = samples * frameBytes;
  s.reader = std::move(reader);
  r.sourceRate = rate;
  r.sourceBits = bits;
  r.sourceChannels = channels;
  SetText(r.kindName, "AVI");
  SetText(r.fileName, name);
  return OpenResult::Opened;
}

}  // namespace sound
