// RLA pictures as a frame input. The picture is true colour and the frame input delivers 8-bit
// palettised frames until colour reduction exists, so a readable RLA file is refused with a
// message that says so; a damaged one with the reader's own error.
#include "media/frame_readers.h"
#include "media/rla_reader.h"

namespace media {

std::unique_ptr<FrameReader> OpenRlaFrames(const std::string&, mox::FilePtr file, std::string& error) {
  std::vector<uint8_t> bytes;
  RlaPicture picture;
  if (!ReadWhole(*file, bytes, error) || !ParseRla(bytes, picture, error)) return nullptr;
  error = "RLA pictures are true colour, which needs colour reduction to 8-bit frames (not available yet)";
  return nullptr;
}

}  // namespace media
