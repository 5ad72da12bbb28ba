/*
 * Holds the 64 owned file records by slot. Each Put stamps the slot with a fresh serial from a
 * counter that starts at 1, so a serial of 0 means the slot never held a file or the index is out
 * of range. Get, Serial and Close take any index and treat one outside 0..63 as empty.
 * ReadScriptFile borrows the first free slot only for the length of one read.
 */
#include "player/file_slots.h"

#include "base/invariant.h"

namespace player {

int FileSlots::FirstFree() const {
  for (int i = 0; i < kCount; ++i) {
    if (!slots_[i]) return i;
  }
  return -1;
}

MoxFile* FileSlots::Get(int slot) const {
  return slot >= 0 && slot < kCount ? slots_[static_cast<size_t>(slot)].get() : nullptr;
}

void FileSlots::Put(int slot, MoxFilePtr file) {
  // Only a free slot found by FirstFree takes a file; replacing one would lose an open file.
  QUARN_ASSERT(slot >= 0 && slot < kCount);
  QUARN_ASSERT(!slots_[static_cast<size_t>(slot)] && file);
  slots_[static_cast<size_t>(slot)] = std::move(file);
  serials_[static_cast<size_t>(slot)] = nextSerial_++;
}

uint64_t FileSlots::Serial(int slot) const {
  return slot >= 0 && slot < kCount ? serials_[static_cast<size_t>(slot)] : 0;
}

void FileSlots::Close(int slot) {
  if (slot >= 0 && slot < kCount) slots_[static_cast<size_t>(slot)].reset();
}

void FileSlots::CloseAll() {
  for (auto& slot : slots_) slot.reset();
}

bool ReadScriptFile(FileSlots& slots, std::string_view name, std::string& contents) {
  int slot = slots.FirstFree();
  if (slot < 0) return false;
  std::string terminated(name);
  MoxFilePtr file(MoxFileOpen(kScriptBufferSize, terminated.c_str(), MOXFILE_READ));
  if (!file) return false;
  MoxFile* reading = file.get();
  slots.Put(slot, std::move(file));
  QUARN_ASSERT(slots.Get(slot) == reading);
  contents.clear();
  char buffer[16384];
  bool fits = true;
  while (uint32_t got = MoxFileGet(reading, buffer, sizeof buffer)) {
    // A file over the limit empties what was read. It still reaches the Close below, so the slot
    // is free again on every path after Put.
    if (contents.size() + got > kMaxScriptBytes) {
      fits = false;
      contents.clear();
      break;
    }
    contents.append(buffer, got);
  }
  slots.Close(slot);
  return fits;
}

}  // namespace player
