// The three sources of a Tolvek file's bytes.
#include "tolvek/tolvek_source.h"

#include <algorithm>
#include <cstring>

namespace tolvek {

namespace {

// Owns the handle and closes it on destruction; its offsets count from the position the handle had
// when the source was made.
class HandleBytes final : public Source {
 public:
  explicit HandleBytes(platform::FileHandle file) : file_(file) {
    // A position or size that cannot be read counts as 0, and a start past the end gives an empty
    // source.
    start_ = platform::TellFile(file).value_or(0);
    const uint64_t size = platform::FileSize(file).value_or(0);
    size_ = size > start_ ? size - start_ : 0;
  }
  ~HandleBytes() override { platform::CloseFile(file_); }
  HandleBytes(const HandleBytes&) = delete;
  HandleBytes& operator=(const HandleBytes&) = delete;

  size_t Read(uint64_t offset, void* destination, size_t count) override {
    if (offset >= size_) return 0;
    // Clamps the count to the bytes left, so a read never runs past the recorded size.
    count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
    return platform::ReadFileAt(file_, destination, count, start_ + offset);
  }
  uint64_t Size() const override { return size_; }

 private:
  platform::FileHandle file_;
  uint64_t start_ = 0;
  uint64_t size_ = 0;
};

// Does not own its bytes: the span must outlive the source.
class MemoryBytes final : public Source {
 public:
  explicit MemoryBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Read(uint64_t offset, void* destination, size_t count) override {
    if (offset >= bytes_.size() || count == 0) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - offset));
    std::memcpy(destination, bytes_.data() + offset, count);
    return count;
  }
  uint64_t Size() const override { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
};

class HookBytes final : public Source {
 public:
  // Keeps a copy of the hook, so a later registration leaves an open source unchanged.
  explicit HookBytes(const InputHook& hook) : hook_(hook) {}
  size_t Read(uint64_t offset, void* destination, size_t count) override {
    if (offset >= hook_.size) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, hook_.size - offset));
    // The hook's reported count is held to the count asked for.
    return std::min(count, hook_.read(hook_.context, offset, destination, count));
  }
  uint64_t Size() const override { return hook_.size; }

 private:
  InputHook hook_;
};

}  // namespace

std::unique_ptr<Source> HandleSource(platform::FileHandle file) { return std::make_unique<HandleBytes>(file); }
std::unique_ptr<Source> MemorySource(std::span<const uint8_t> bytes) { return std::make_unique<MemoryBytes>(bytes); }
std::unique_ptr<Source> HookSource(const InputHook& hook) { return std::make_unique<HookBytes>(hook); }

}  // namespace tolvek
