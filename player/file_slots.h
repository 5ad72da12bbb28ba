#pragma once
// The 64 file slots a run shares: scripts being loaded, the debug file and the files scripts
// open. Each holds one buffered MoxFile record; shut-down closes whatever is left in them.

#include <moxutil.h>
#include <moxutil_owners.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace player {

using MoxFilePtr = mox::FilePtr;

class FileSlots {
 public:
  static constexpr int kCount = 64;

  // The first free slot, or -1.
  int FirstFree() const;
  MoxFile* Get(int slot) const;
  void Put(int slot, MoxFilePtr file);
  // Writes what is pending and closes; an empty slot is left alone.
  void Close(int slot);
  void CloseAll();
  // Changes whenever the slot takes a file, so a holder of a slot number can tell its file
  // from a later one put in the same slot.
  uint64_t Serial(int slot) const;

 private:
  std::array<MoxFilePtr, kCount> slots_;
  std::array<uint64_t, kCount> serials_{};
  uint64_t nextSerial_ = 1;
};

constexpr uint32_t kScriptBufferSize = 3072;
// Larger "scripts" (a device that never ends, a movie named by mistake) are refused as if
// they could not be opened, instead of filling memory.
constexpr size_t kMaxScriptBytes = 64u << 20;

// Reads a whole script file through a free slot, which is free again afterwards. False when
// no slot is free, the file cannot be opened or it is larger than kMaxScriptBytes.
bool ReadScriptFile(FileSlots& slots, std::string_view name, std::string& contents);

}  // namespace player
