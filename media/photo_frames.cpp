// TIFF and JPEG pictures as frame inputs: the still attempt of the movie and photo readers.
// Each reads the whole file once and delivers its one frame.
#include "media/frame_readers.h"
#include "media/picture_jpeg.h"
#include "media/picture_tiff.h"

namespace media {

namespace {

// JPEGs of this size or more are left to the movie readers, which read motion-JPEG files.
constexpr uint64_t kLargestJpegFile = 3'500'000;
// The largest side of a photograph the frame input takes.
constexpr uint32_t kLargestPhotoSide = 8192;

}  // namespace

std::unique_ptr<FrameReader> OpenTiffPicture(const std::string&, mox::FilePtr file, NameMode, std::string& error) {
  std::vector<uint8_t> bytes;
  TiffInfo info;
  DecodedPicture decoded;
  if (!ReadWhole(*file, bytes, error) || !ReadTiffInfo(bytes, info, error) || !DecodeTiff(bytes, decoded, error)) {
    return nullptr;
  }
  return StillOf(std::move(decoded), info.Picture(), bytes.size());
}

std::unique_ptr<FrameReader> OpenJpegPicture(const std::string& name, mox::FilePtr file, NameMode, std::string& error) {
  if (EndsWithNoCase(name, ".mov") || EndsWithNoCase(name, ".qt") || MoxFileSize(file.get()) >= kLargestJpegFile) {
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  PictureInfo info;
  if (!ReadWhole(*file, bytes, error) || !JpegInfo(bytes, info, error)) return nullptr;
  if (info.width > kLargestPhotoSide || info.height > kLargestPhotoSide) return nullptr;
  DecodedPicture decoded;
  if (!DecodeJpeg(bytes, decoded, error)) return nullptr;
  return StillOf(std::move(decoded), info, bytes.size());
}

}  // namespace media
