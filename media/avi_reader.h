#pragma once
// Our AVI reader as a frame reader: the first video stream of an AVI file, uncompressed (1 to
// 8 bits with a palette and its changes, 16-bit 5-5-5 or with bit masks, 24 and 32 bits, rows
// bottom-up or top-down), RLE8, or MJPEG (through the project's JPEG codec). A file of another codec is declined (null with an
// empty error) so the movie reader after this one can take it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "media/frame_reader.h"

namespace media {

// True when the first bytes are those of a RIFF "AVI " file.
bool IsAvi(std::span<const uint8_t> head);

std::unique_ptr<FrameReader> OpenAviFrames(const std::string& name, mox::FilePtr file, NameMode mode,
                                           std::string& error);

}  // namespace media
