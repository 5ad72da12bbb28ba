#pragma once
// The 64 file slots a run shares: scripts being loaded, the debug file and the files scripts
// open. Shut-down closes whatever is left in them.

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace player {

// One file of a slot, written through a buffer.
class SlotFile {
 public:
  // Creates (replacing) `name` for writing; null when it cannot be created.
  static std::unique_ptr<SlotFile> Create(std::string_view name, size_t bufferSize);
  ~SlotFile();
  SlotFile(const SlotFile&) = delete;
  SlotFile& operator=(const SlotFile&) = delete;

  void Write(std::string_view text);
  // Hands the pending bytes to the system; `toDisk` also asks for them to reach the disk.
  void Flush(bool toDisk);

 private:
  explicit SlotFile(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

class FileSlots {
 public:
  static constexpr int kCount = 64;

  // The first free slot, or -1.
  int FirstFree() const;
  SlotFile* Get(int slot) const;
  void Put(int slot, std::unique_ptr<SlotFile> file);
  // Writes what is pending and closes; an empty slot is left alone.
  void Close(int slot);
  void CloseAll();

 private:
  std::array<std::unique_ptr<SlotFile>, kCount> slots_;
};

// Reads a whole script file (through the path layer). False when it cannot be opened.
bool ReadScriptFile(std::string_view name, std::string& contents);

}  // namespace player
