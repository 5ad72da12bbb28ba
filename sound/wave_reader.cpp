// Wave files (PCM in a RIFF header) and raw PCM files of a given layout.
#include <moxutil_owners.h>

#include <algorithm>

#include "sound/sound_input.h"
#include "sound/sound_readers.h"

namespace sound {

namespace {

// WaveReader streams the sample bytes of an open file into the source state's work buffer; it owns
// the file and keeps the byte position where samples start, which Reset returns to and Seek moves.
class WaveReader final : public SoundReader {
 public:
  // ParseWave's reads leave the file position anywhere, so it is set back to the sample start
  // before the first Get.
  WaveReader(mox::FilePtr file, uint64_t dataStart) : file_(std::move(file)), dataStart_(dataStart) {
    MoxFileSetPos(file_.get(), dataStart_);
  }

  size_t Get(SoundSourceState& s, size_t kept) override {
    // The read is bounded by both the free room after the kept bytes and the bytes left: workSize
    // 4096, kept 1000 and remaining 500 ask for 500.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(s.workSize - kept, s.remaining));
    const size_t got = MoxFileGet(file_.get(), s.work.data() + kept, static_cast<uint32_t>(want));
    if (got == 0) s.remaining = 0;  // the file is shorter than its header said
    return got;
  }

  void Reset(SoundSourceState&) override { MoxFileSetPos(file_.get(), dataStart_); }

  // The offset adds to the start, so a later Reset goes back to the moved start rather than to the
  // header's.
  bool Seek(uint64_t offset) override {
    dataStart_ += offset;
    MoxFileSetPos(file_.get(), dataStart_);
    return true;
  }

 private:
  mox::FilePtr file_;
  uint64_t dataStart_;
};

}  // namespace

// Returns NotMine when the file won't open, a raw file is empty or has rate 0, or the wave header
// fails to parse; otherwise it fills the layout and byte total and installs a reader that owns the
// file.
OpenResult OpenWaveOrRaw(const SoundRequest& request, SoundSource& r, SoundSourceState& s) {
  mox::FilePtr owner(MoxFileOpen(static_cast<int32_t>(kWorkSize), request.name.c_str(), MOXFILE_READ));
  if (!owner) return OpenResult::NotMine;
  MoxFile* file = owner.get();
  const uint64_t size = MoxFileSize(file);
  uint64_t dataStart = 0;
  if (request.rawFormat != 0) {
    if (size == 0) return OpenResult::NotMine;
    // Clamped so at least one byte is left: size 100 with rawOffset 500 gives startAt 99 and a
    // total of 1.
    const uint64_t startAt = std::min(request.rawOffset, size - 1);
    // rawFormat packs the rate above bit 3, stereo in bit 0 and 16-bit in bit 1: (44100 << 3) | 3
    // is 44100 Hz stereo 16-bit.
    r.sourceRate = request.rawFormat >> 3;
    r.sourceChannels = (request.rawFormat & 1) ? 2 : 1;
    r.sourceBits = (request.rawFormat & 2) ? 16 : 8;
    dataStart = startAt;
    s.total = size - startAt;
    if (r.sourceRate == 0) return OpenResult::NotMine;
  } else {
    WaveInfo info;
    auto readAt = [&](uint64_t offset, std::span<uint8_t> out) -> size_t {
      MoxFileSetPos(file, offset);
      return MoxFileGet(file, out.data(), static_cast<uint32_t>(out.size()));
    };
    if (ParseWave(size, readAt, &info) != WaveResult::Ok) return OpenResult::NotMine;
    r.sourceRate = info.rate;
    r.sourceChannels = info.channels;
    r.sourceBits = info.bits;
    dataStart = info.dataStart;
    s.total = info.dataBytes;
  }
  // The reader takes the file over; `owner` is left empty.
  s.reader = std::make_unique<WaveReader>(std::move(owner), dataStart);
  SetText(r.kindName, "Wave");
  SetText(r.fileName, request.name);
  return OpenResult::Opened;
}

}  // namespace sound
