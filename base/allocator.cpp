// The library allocator: 32-byte aligned blocks over the C allocator. The byte before a block
// holds the distance back to the start of its allocation (33-64), the byte before that the tag of
// the allocator that made it (0 for this one), so any part of the library can free any block.
#include <moxutil.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::size_t kAlignment = 32;
constexpr std::size_t kHeaderRoom = 64;  // the largest possible advance
constexpr unsigned char kLibraryHeapTag = 0;

}  // namespace

extern "C" void* utilmalloc(uint32_t size) {
  if (size == 0 || size == std::numeric_limits<uint32_t>::max()) return nullptr;
  if (std::size_t{size} > std::numeric_limits<std::size_t>::max() - kHeaderRoom) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::malloc(std::size_t{size} + kHeaderRoom));
  if (raw == nullptr) return nullptr;
  const std::size_t advance = kHeaderRoom - reinterpret_cast<std::uintptr_t>(raw) % kAlignment;
  unsigned char* block = raw + advance;
  block[-1] = static_cast<unsigned char>(advance);
  block[-2] = kLibraryHeapTag;
  return block;
}

extern "C" void utilfree(void* block) {
  if (block == nullptr) return;
  auto* bytes = static_cast<unsigned char*>(block);
  std::free(bytes - bytes[-1]);
}
