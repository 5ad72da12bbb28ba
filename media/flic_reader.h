#pragma once
// The FLIC reader's entry for the other readers: the file is already open.

#include <moxutil.h>
#include <moxutil_owners.h>

#include <cstdint>
#include <span>

namespace media {

// True when the first bytes carry the FLI or FLC magic.
bool IsFlic(std::span<const uint8_t> head);

// The reader record over an open file positioned at its start, or null (the file is closed)
// when the header is refused.
MoxFlic* OpenFlicFile(mox::FilePtr file);

}  // namespace media
