// MoxFile names, times and whole-file operations.
#include <moxutil.h>

#include <cstring>

#include "base/moxfile_state.h"
#include "platform/file.h"

using namespace base::moxfile;

namespace {

// Maps the platform outcome to the exported codes: 0 done, 1 missing, 2 failed, and any other
// value also gives 2.
int ResultCode(platform::FileOpResult result) {
  switch (result) {
    case platform::FileOpResult::Done:
      return 0;
    case platform::FileOpResult::Missing:
      return 1;
    case platform::FileOpResult::Failed:
      break;
  }
  return 2;
}

}  // namespace

extern "C" char* MoxFileGetName(MoxFile* file, char* destination) {
  if (!IsOpen(file)) return nullptr;
  // The terminator is copied too, so the destination needs strlen(name) + 1 bytes; the record's
  // own name is returned either way.
  if (destination != nullptr) std::memcpy(destination, file->name, std::strlen(file->name) + 1);
  return file->name;
}

extern "C" uint32_t MoxFileGetTime(MoxFile* file) {
  if (!IsOpen(file)) return 0;
  // Only the upper 32 bits of the 64-bit write time are kept, and an unknown time reads as 0.
  return static_cast<uint32_t>(platform::GetFileWriteTime(file->handle).value_or(0) >> 32);
}

extern "C" void MoxFileSetTime(MoxFile* file, uint32_t time) {
  if (!IsOpen(file)) return;
  // Written data would otherwise land after the new time and move it again.
  MoxFileFlush(file, 0);
  // The time goes into the upper 32 bits with the low bits zero, matching what MoxFileGetTime
  // reads back.
  platform::SetFileTimes(file->handle, uint64_t{time} << 32);
}

extern "C" int MoxFileErase(const char* fileName) {
  if (fileName == nullptr) return 2;
  return ResultCode(platform::EraseFile(fileName));
}

extern "C" int MoxFileRename(const char* newName, const char* existingName) {
  if (newName == nullptr || existingName == nullptr) return 2;
  // The platform call takes the existing name first, the reverse of this call's order.
  return ResultCode(platform::RenameFile(existingName, newName));
}

// A file that cannot be opened reports 0, the same as an empty file.
extern "C" uint64_t moxfilesize(const char* fileName) {
  MoxFile* file = MoxFileOpen(0, fileName, MOXFILE_READ);
  if (file == nullptr) return 0;
  const uint64_t size = MoxFileSize(file);
  MoxFileClose(file);
  return size;
}
