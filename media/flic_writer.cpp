// The FLIC writer: full 8-bit frames in, for each the cheapest of the standard encodings out,
// and at the close the first frame once more so that players can loop.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <moxutil_owners.h>

#include "media/flic_format.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

using namespace media::flic;

// Writer state shared by the calls. `previous` is the last frame put and is the base for deltas.
// `first` and `firstPalette` are replayed as the ring frame at close. `afterFirst` is the file
// position where the second frame starts. `failed` is sticky: once set, MoxOFlicPutNext writes
// nothing more.
struct MoxOFlic {
  using Palette = std::array<uint8_t, 768>;

  mox::FilePtr file;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t framesWritten = 0;
  std::vector<uint8_t> first;  // kept for the ring frame
  std::optional<Palette> firstPalette;
  std::vector<uint8_t> previous;
  Palette previousPalette{};
  std::vector<uint8_t> work;
  uint64_t afterFirst = 0;
  bool failed = false;
};

namespace {

void AppendChunk(std::vector<uint8_t>& frame, Chunk type, const std::vector<uint8_t>& data) {
  uint8_t header[kChunkHeaderBytes];
  // The chunk size counts its own 6-byte header, so 100 data bytes are stored as 106.
  base::StoreLe32(header, static_cast<uint32_t>(data.size() + kChunkHeaderBytes));
  base::StoreLe16(header + 4, static_cast<uint16_t>(type));
  frame.insert(frame.end(), header, header + sizeof header);
  frame.insert(frame.end(), data.begin(), data.end());
}

// The pixel chunk of `pixels` after the previous frame; none when nothing changed.
std::optional<Chunk> EncodePixels(MoxOFlic& w, const uint8_t* pixels) {
  const size_t frameBytes = size_t{w.width} * w.height;
  std::vector<uint8_t>& out = w.work;
  out.clear();
  if (w.framesWritten > 0) {
    // An identical frame gets no pixel chunk. It is still written, with only a palette chunk or
    // with none.
    if (std::memcmp(pixels, w.previous.data(), frameBytes) == 0) return std::nullopt;
    // Players of the classic 320 x 200 size expect line deltas.
    const bool lineDelta = w.width == 320 && w.height == 200;
    // Passing `frameBytes` as the limit lets the encoder give up once it could no longer beat a
    // plain copy. Even a fitting result must be strictly smaller to be used.
    const bool fits = lineDelta ? EncodeLineDelta(w.previous.data(), pixels, w.width, w.height, frameBytes, out)
                                : EncodeWordDelta(w.previous.data(), pixels, w.width, w.height, frameBytes, out);
    if (fits && out.size() < frameBytes) return lineDelta ? Chunk::LineDelta : Chunk::WordDelta;
    // Cleared because a failing encoder leaves `out` unspecified.
    out.clear();
  }
  // The first frame, and any frame whose delta lost, falls back to a byte run, or to the raw
  // pixels when that is no smaller.
  if (EncodeByteRun(pixels, w.width, w.height, frameBytes, out) && out.size() < frameBytes) return Chunk::ByteRun;
  out.assign(pixels, pixels + frameBytes);
  return Chunk::Copy;
}

bool PutFrame(MoxOFlic& w, const uint8_t* pixels, const uint8_t* palette) {
  // Starts with 16 zero bytes for the frame header, which is filled in once the chunks and total
  // size are known.
  std::vector<uint8_t> frame(kFrameHeaderBytes, 0);
  uint16_t chunks = 0;
  if (palette != nullptr) {
    const std::span<const uint8_t, 768> given(palette, 768);
    std::vector<uint8_t> data;
    bool write = true;
    // The first frame carries the whole palette. Later frames carry only changed entries, and no
    // palette chunk at all when nothing changed.
    if (w.framesWritten == 0) {
      EncodeFullPalette(given, data);
    } else {
      write = EncodePaletteChanges(w.previousPalette, given, data);
    }
    if (write) {
      AppendChunk(frame, Chunk::Palette256, data);
      ++chunks;
    }
    // Updated only when a palette is given; frames without one leave the remembered palette as it
    // was.
    std::copy_n(palette, 768, w.previousPalette.begin());
  }
  if (const std::optional<Chunk> kind = EncodePixels(w, pixels)) {
    AppendChunk(frame, *kind, w.work);
    ++chunks;
  }
  base::StoreLe32(frame.data(), static_cast<uint32_t>(frame.size()));
  base::StoreLe16(frame.data() + 4, kFrameType);
  base::StoreLe16(frame.data() + 6, chunks);
  MoxFilePut(w.file.get(), frame.data(), static_cast<uint32_t>(frame.size()));

  const size_t frameBytes = size_t{w.width} * w.height;
  // Recorded after the write, so `afterFirst` is exactly where the second frame begins.
  if (w.framesWritten == 0) {
    w.first.assign(pixels, pixels + frameBytes);
    if (palette != nullptr) w.firstPalette.emplace(w.previousPalette);
    w.afterFirst = MoxFileGetPos(w.file.get());
  }
  // Updated only after encoding, because EncodePixels compared against the older frame.
  std::copy_n(pixels, frameBytes, w.previous.begin());
  ++w.framesWritten;
  if (w.file->writeError != 0) w.failed = true;
  return !w.failed;
}

}  // namespace

extern "C" MoxOFlic* MoxOFlicCreate(const char* fileName, int32_t width, int32_t height, int32_t rate) {
  // Sides must fit the header's 16-bit fields, and odd widths are refused.
  if (fileName == nullptr || width <= 0 || height <= 0 || width % 2 != 0 || width > 0xFFFF || height > 0xFFFF ||
      !base::PictureSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
    return nullptr;
  }
  std::string name(fileName);
  if (HasExtension(fileName) == nullptr) name += ".flc";
  mox::FilePtr file(MoxFileCreate(kFileBuffer, name.c_str()));
  if (!file) return nullptr;

  uint8_t header[kHeaderBytes] = {};
  base::StoreLe16(header + field::kMagic, kMagicFlc);
  base::StoreLe16(header + field::kWidth, static_cast<uint16_t>(width));
  base::StoreLe16(header + field::kHeight, static_cast<uint16_t>(height));
  base::StoreLe16(header + field::kDepth, 8);
  base::StoreLe16(header + field::kFlags, 3);
  // Minus hundredths of a millisecond keep the exact duration in the creator field, the
  // nearest whole milliseconds in the speed for other players.
  const uint32_t speed = rate < 0 ? static_cast<uint32_t>(rate / -100) : static_cast<uint32_t>(rate);
  base::StoreLe32(header + field::kSpeed, speed);
  base::StoreLe32(header + field::kCreator, rate < 0 ? static_cast<uint32_t>(rate) : 0);
  const bool classic = width == 320 && height == 200;
  // 320 x 200 gets a 6:5 aspect and every other size 1:1.
  base::StoreLe16(header + field::kAspectX, classic ? 6 : 1);
  base::StoreLe16(header + field::kAspectY, classic ? 5 : 1);
  base::StoreLe32(header + field::kFrame1Offset, kHeaderBytes);
  MoxFilePut(file.get(), header, sizeof header);
  // Returning here lets the FilePtr close the file.
  if (file->writeError != 0) return nullptr;

  auto* w = new MoxOFlic;
  w->file = std::move(file);
  w->width = static_cast<uint32_t>(width);
  w->height = static_cast<uint32_t>(height);
  const size_t frameBytes = size_t{w->width} * w->height;
  // Both buffers are sized once here, so the copies in PutFrame stay in bounds.
  w->first.assign(frameBytes, 0);
  w->previous.assign(frameBytes, 0);
  w->work.reserve(frameBytes);
  return w;
}

extern "C" int MoxOFlicPutNext(MoxOFlic* flic, const uint8_t* frame, const uint8_t* palette) {
  if (flic == nullptr || frame == nullptr) return 0;
  if (flic->failed) return 0;
  return PutFrame(*flic, frame, palette) ? 1 : 0;
}

extern "C" uint64_t MoxOFlicClose(MoxOFlic* flic) {
  if (flic == nullptr) return 0;
  MoxOFlic& w = *flic;
  // The ring frame is the first frame put again, encoded as a change from the last frame, with the
  // first palette so that the colours return too.
  if (w.framesWritten > 0 && !w.failed) {
    const std::vector<uint8_t> first = w.first;
    PutFrame(w, first.data(), w.firstPalette ? w.firstPalette->data() : nullptr);
  }
  const uint64_t size = MoxFileGetPos(w.file.get());
  uint8_t fields[4];
  base::StoreLe32(fields, static_cast<uint32_t>(size));
  MoxFileSetPos(w.file.get(), field::kFileSize);
  MoxFilePut(w.file.get(), fields, 4);
  // The count leaves out the ring frame: ten frames put means eleven written and ten recorded.
  base::StoreLe16(fields, static_cast<uint16_t>(w.framesWritten > 0 ? w.framesWritten - 1 : 0));
  MoxFileSetPos(w.file.get(), field::kFrames);
  MoxFilePut(w.file.get(), fields, 2);
  base::StoreLe32(fields, static_cast<uint32_t>(w.afterFirst));
  MoxFileSetPos(w.file.get(), field::kFrame2Offset);
  MoxFilePut(w.file.get(), fields, 4);
  // A write refused now or earlier (a full disc) is a failure, never a size.
  MoxFileFlush(w.file.get(), 0);
  // Any refused write, earlier or during the header patches, turns the result into 0 instead of
  // the size.
  const bool failed = w.failed || w.file->writeError != 0;
  delete flic;  // closes the file
  return failed ? 0 : size;
}
