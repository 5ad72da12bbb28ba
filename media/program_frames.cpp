// Self-running programs (".exe", ".scr") as a frame input: the animation embedded in the
// program's file, found through its string table and opened where it starts. Programs without
// one are left to the other readers.
#include "media/frame_readers.h"
#include "media/program_resources.h"

namespace media {

namespace {


}  // namespace

bool IsProgramName(const std::string& name) { return EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".scr"); }

std::unique_ptr<FrameReader> OpenProgramAnimation(const std::string& name, mox::FilePtr, NameMode mode, std::string&) {
  mox::FilePtr file = OpenInput(name, mode);
  if (!file) return nullptr;
  MoxFile* f = file.get();
  const ReadAt readAt = [f](uint64_t offset, std::span<uint8_t> buffer) -> size_t {
    MoxFileSetPos(f, offset);
    return MoxFileGet(f, buffer.data(), static_cast<uint32_t>(buffer.size()));
  };
  const auto offset = EmbeddedAnimationOffset(MoxFileSize(f), readAt);
  if (!offset) return nullptr;
  // The Quarn library first, then the Tolvek decoder.
  if (auto quarn = OpenQuarnAt(name, mode, *offset)) return quarn;
  std::string tolvekError;
  return OpenTolvekAt(name, mode, *offset, tolvekError);
}

}  // namespace media
