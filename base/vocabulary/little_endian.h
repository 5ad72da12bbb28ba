#pragma once
// Little-endian values in byte buffers: the one set of readers and writers for every file
// format. Callers check that the bytes are there.

#include <bit>
#include <cstdint>
#include <cstring>

namespace base {

inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t LoadLe32(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The first `count` (0-4) bytes as an unsigned little-endian value.
inline uint32_t LoadLe(const uint8_t* p, uint32_t count) {
  if (count == 4) return LoadLe32(p);
  uint32_t v = 0;
  for (uint32_t i = 0; i < count; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

inline int16_t LoadLeS16(const uint8_t* p) { return static_cast<int16_t>(LoadLe16(p)); }

// The low `count` (0-4) bytes of `value`.
inline void StoreLe(uint8_t* p, uint32_t value, uint32_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    if (count == 4) {
      std::memcpy(p, &value, 4);
      return;
    }
  }
  for (uint32_t i = 0; i < count; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void StoreLe16(uint8_t* p, uint16_t value) { StoreLe(p, value, 2); }
inline void StoreLe32(uint8_t* p, uint32_t value) { StoreLe(p, value, 4); }

}  // namespace base
