#include <gtest/gtest.h>
#include <moxutil.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(UtilMalloc, RefusesZeroAndAllOnes) {
  EXPECT_EQ(utilmalloc(0), nullptr);
  EXPECT_EQ(utilmalloc(0xFFFFFFFFu), nullptr);
  utilfree(nullptr);  // ignored
}

// Every block is 32-byte aligned, carries its back-offset (33-64) and the tag 0 just before it,
// is fully writable, and does not overlap any other live block.
TEST(UtilMalloc, AlignmentAndHeaderBytesUnderManySizes) {
  std::vector<uint32_t> sizes;
  for (uint32_t size = 1; size <= 300; ++size) sizes.push_back(size);
  for (uint32_t size : {511u, 512u, 513u, 4095u, 4096u, 65535u, 65536u, 1u << 20}) {
    sizes.push_back(size);
  }
  struct Live {
    unsigned char* block;
    uint32_t size;
  };
  std::vector<Live> live;
  for (uint32_t size : sizes) {
    auto* block = static_cast<unsigned char*>(utilmalloc(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 32, 0u) << size;
    EXPECT_GE(block[-1], 33) << size;
    EXPECT_LE(block[-1], 64) << size;
    EXPECT_EQ(block[-2], 0) << size;
    std::memset(block, static_cast<int>(size & 0xFF), size);
    live.push_back({block, size});
  }
  // Filling each block must not have touched any other block or header.
  for (const auto& [block, size] : live) {
    EXPECT_EQ(block[-2], 0);
    for (uint32_t i = 0; i < size; ++i) {
      if (block[i] != static_cast<unsigned char>(size & 0xFF)) {
        ADD_FAILURE() << "block of " << size << " changed at " << i;
        break;
      }
    }
  }
  for (const auto& entry : live) utilfree(entry.block);
}

}  // namespace
