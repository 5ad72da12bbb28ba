#pragma once
// Where a Tolvek file's bytes come from: a file, the caller's memory, or the caller's input hook.
// Offsets are from the start of the Tolvek file, wherever that lies in its source.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/file.h"
#include "tolvek/tolvek_file.h"

namespace tolvek {

class Source {
 public:
  virtual ~Source() = default;
  // Copies up to `count` bytes from `offset`; the count copied, short only at the end.
  virtual size_t Read(uint64_t offset, void* destination, size_t count) = 0;
  virtual uint64_t Size() const = 0;
};

// A file positioned at the Tolvek file's start, closed with the source.
std::unique_ptr<Source> HandleSource(platform::FileHandle file);
std::unique_ptr<Source> MemorySource(std::span<const uint8_t> bytes);
std::unique_ptr<Source> HookSource(const InputHook& hook);

}  // namespace tolvek
