#pragma once
// Self-running programs carry an animation appended to their file; the program finds it through
// a number in one of its string-table resources ("...:123456" is the file offset where the
// animation starts). This reader walks the program's headers and resource tree itself, with
// every offset checked against the file; nothing is loaded or run.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace media {

// Reads up to buffer.size() bytes at `offset`; returns the count read.
using ReadAt = std::function<size_t(uint64_t offset, std::span<uint8_t> buffer)>;

// The offset of the embedded animation: the first ':' followed by decimal digits in string
// table 2 (else 1), read as 16-bit characters. None when the file is no program, has no such
// string, or its headers are damaged.
std::optional<uint64_t> EmbeddedAnimationOffset(uint64_t fileSize, const ReadAt& readAt);

}  // namespace media
