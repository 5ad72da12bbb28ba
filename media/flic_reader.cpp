// The FLIC reader: MoxFlicOpen and friends, and the frame reader `mox encode` uses. Every
// size read from the file is checked against the file before it is used.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "media/flic_format.h"
#include "media/flic_reader.h"
#include "media/frame_readers.h"
#include "vocabulary/little_endian.h"
#include "vocabulary/size_limits.h"

namespace media {

namespace {

using namespace flic;

constexpr int32_t kDefaultDuration = 20000;  // 200 ms when the file gives none

int32_t ClampDuration(int64_t hundredths) {
  return static_cast<int32_t>(std::clamp<int64_t>(hundredths, 1, std::numeric_limits<int32_t>::max()));
}

// Frame duration in hundredths of a millisecond, from the speed and creator fields.
int32_t DurationOf(uint16_t magic, const uint8_t* header) {
  const uint32_t speed = base::LoadLe32(header + field::kSpeed);
  if (magic == kMagicFli) {
    // 1/70 s units; the product needs 64 bits.
    return speed == 0 ? kDefaultDuration : ClampDuration(int64_t{speed} * 100000 / 70);
  }
  const int64_t creator = static_cast<int32_t>(base::LoadLe32(header + field::kCreator));
  // A writer that knew the exact duration left it, negated, in the creator field.
  if (creator < 0 && creator / -100 == speed) return ClampDuration(-creator);
  return speed == 0 || speed > 30000 ? kDefaultDuration : ClampDuration(int64_t{speed} * 100);
}

void Rewind(MoxFlic& flic) {
  MoxFileSetPos(flic.file, flic.firstFrameOffset);
  flic.framesRead = 0;
}

// Reads the next frame's chunk data and count; false when the frame cannot be read.
bool ReadFrame(MoxFlic& flic, std::vector<uint8_t>& data, uint32_t& chunkCount) {
  const uint64_t fileSize = MoxFileSize(flic.file);
  for (;;) {
    const uint64_t pos = MoxFileGetPos(flic.file);
    uint8_t header[kFrameHeaderBytes];
    if (MoxFileGet(flic.file, header, sizeof header) != sizeof header) return false;
    const uint32_t size = base::LoadLe32(header);
    if (size < kFrameHeaderBytes) return false;
    if (base::LoadLe16(header + 4) == kPrefixType) {
      MoxFileSetPos(flic.file, pos + size);
      continue;
    }
    chunkCount = base::LoadLe16(header + 6);
    // A last frame that claims more than the file holds (often just its padding byte) is
    // decoded from what is there; the size never reaches the allocator unchecked.
    const uint64_t available = fileSize > pos + kFrameHeaderBytes ? fileSize - pos - kFrameHeaderBytes : 0;
    data.assign(std::min<uint64_t>(size - kFrameHeaderBytes, available), 0);
    return MoxFileGet(flic.file, data.data(), static_cast<uint32_t>(data.size())) == data.size();
  }
}

}  // namespace

bool IsFlic(std::span<const uint8_t> head) {
  if (head.size() < 6) return false;
  const uint16_t magic = base::LoadLe16(head.data() + field::kMagic);
  return magic == kMagicFli || magic == kMagicFlc;
}

MoxFlic* OpenFlicFile(mox::FilePtr file) {
  if (!file) return nullptr;
  uint8_t header[kHeaderBytes];
  if (MoxFileGet(file.get(), header, sizeof header) != sizeof header) return nullptr;
  const uint16_t magic = base::LoadLe16(header + field::kMagic);
  if (magic != kMagicFli && magic != kMagicFlc) return nullptr;
  const uint32_t width = base::LoadLe16(header + field::kWidth);
  const uint32_t height = base::LoadLe16(header + field::kHeight);
  uint32_t firstFrame = kHeaderBytes;
  if (magic == kMagicFlc) {
    if (width > kMaxFlcSide || height > kMaxFlcSide || base::LoadLe16(header + field::kDepth) != 8) return nullptr;
    firstFrame = base::LoadLe32(header + field::kFrame1Offset);
  }
  const uint32_t pitch = (width + 3) / 4 * 4;
  const uint32_t roundedHeight = (height + 3) / 4 * 4;
  // Callers allocate pitch x rounded height: refuse what no frame of this file could fill.
  if (!base::PictureSizeAllowed(pitch, roundedHeight) || firstFrame > MoxFileSize(file.get())) return nullptr;

  auto* flic = new MoxFlic{};
  flic->frames = base::LoadLe16(header + field::kFrames);
  flic->pitch = static_cast<int32_t>(pitch);
  flic->roundedHeight = static_cast<int32_t>(roundedHeight);
  flic->duration = -DurationOf(magic, header);
  flic->width = static_cast<int32_t>(width);
  flic->height = static_cast<int32_t>(height);
  flic->file = file.release();
  flic->firstFrameOffset = firstFrame;
  Rewind(*flic);
  return flic;
}

}  // namespace media

using namespace media;
using namespace media::flic;

extern "C" MoxFlic* MoxFlicOpen(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  const std::string name(fileName);
  const bool hasExtension = HasExtension(fileName) != nullptr;
  for (const char* extension : {"", ".flc", ".fli"}) {
    if (*extension != '\0' && hasExtension) break;
    mox::FilePtr file(MoxFileOpen(static_cast<int32_t>(kFileBuffer), (name + extension).c_str(), MOXFILE_READ));
    if (file) return OpenFlicFile(std::move(file));
  }
  return nullptr;
}

extern "C" int MoxFlicGetNext(MoxFlic* flic, uint8_t* frame) {
  if (flic == nullptr || flic->file == nullptr || frame == nullptr) return 0;
  const size_t bytes = static_cast<size_t>(flic->pitch) * static_cast<size_t>(flic->roundedHeight);
  // The ring frame after the last one only leads back to the first: start over instead.
  if (flic->framesRead >= flic->frames) Rewind(*flic);
  if (flic->framesRead == 0) std::memset(frame, 0, bytes);

  std::vector<uint8_t> data;
  uint32_t chunkCount = 0;
  bool paletteChanged = false;
  if (ReadFrame(*flic, data, chunkCount)) {
    base::Surface canvas = base::Surface::View(frame, flic->width, flic->height, flic->pitch);
    paletteChanged = DecodeFrame(data, chunkCount, canvas, flic->palette);
    flic->lastDataSize = static_cast<uint32_t>(data.size());
  }
  ++flic->framesRead;
  return paletteChanged ? 2 : 1;
}

extern "C" int MoxFlicGoto(MoxFlic* flic, int32_t frameNumber, uint8_t* frame) {
  if (flic == nullptr || flic->file == nullptr || frame == nullptr) return 0;
  const int32_t target = std::min(frameNumber, flic->frames);
  if (flic->framesRead >= target) Rewind(*flic);
  int result = 1;
  while (flic->framesRead < target) {
    const int got = MoxFlicGetNext(flic, frame);
    if (got == 0) return 0;
    if (got == 2) result = 2;
  }
  return result;
}

extern "C" uint8_t* MoxFlicGetPalette(MoxFlic* flic) { return flic == nullptr ? nullptr : flic->palette; }

extern "C" char* MoxFlicGetName(MoxFlic* flic, char* destination) {
  if (flic == nullptr) return nullptr;
  return MoxFileGetName(flic->file, destination);
}

extern "C" void MoxFlicClose(MoxFlic* flic) {
  if (flic == nullptr) return;
  MoxFileClose(flic->file);
  delete flic;
}
