#include "player/file_slots.h"

#include "platform/path.h"

namespace player {

std::unique_ptr<SlotFile> SlotFile::Create(std::string_view name, size_t bufferSize) {
  std::string host = platform::HostPath(name);
  if (host.empty()) return nullptr;
  std::FILE* file = std::fopen(host.c_str(), "wb");
  if (file == nullptr) return nullptr;
  std::setvbuf(file, nullptr, _IOFBF, bufferSize);
  return std::unique_ptr<SlotFile>(new SlotFile(file));
}

SlotFile::~SlotFile() { std::fclose(file_); }

void SlotFile::Write(std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file_);
}

void SlotFile::Flush(bool toDisk) {
  // The C library has no portable way to force the disk; handing the bytes to the system is
  // what makes them survive a crash of this program, which is what the trace needs.
  (void)toDisk;
  std::fflush(file_);
}

int FileSlots::FirstFree() const {
  for (int i = 0; i < kCount; ++i) {
    if (!slots_[i]) return i;
  }
  return -1;
}

SlotFile* FileSlots::Get(int slot) const {
  return slot >= 0 && slot < kCount ? slots_[slot].get() : nullptr;
}

void FileSlots::Put(int slot, std::unique_ptr<SlotFile> file) { slots_[slot] = std::move(file); }

void FileSlots::Close(int slot) {
  if (slot >= 0 && slot < kCount) slots_[slot].reset();
}

void FileSlots::CloseAll() {
  for (auto& slot : slots_) slot.reset();
}

bool ReadScriptFile(std::string_view name, std::string& contents) {
  std::string host = platform::HostPath(name);
  if (host.empty()) return false;
  std::FILE* file = std::fopen(host.c_str(), "rb");
  if (file == nullptr) return false;
  contents.clear();
  char buffer[16384];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, got);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace player
