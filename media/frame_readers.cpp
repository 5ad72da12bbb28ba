// The frame readers in the order they are tried: names first, then content in the order the
// generic frame input tries its readers (FLIC animations, RLA pictures, then BMP, PCX, TGA, GIF
// and PNG pictures, then raw frame files).
#include "media/flic_reader.h"
#include "media/frame_readers.h"
#include "media/pictures.h"
#include "media/rla_reader.h"

namespace media {

std::span<const FrameReaderKind> FrameReaderKinds() {
  static constexpr FrameReaderKind kKinds[] = {
      {256, "List", IsNumberedSequence, nullptr, OpenNumberedSequence},
      {128, "Flic", nullptr, IsFlic, OpenFlic},
      {132, "RLA still image", nullptr, IsRla, OpenRlaFrames},
      {3, "BMP still image", nullptr, IsBmp, OpenStillPicture},
      {9, "PCX still image", nullptr, IsPcx, OpenStillPicture},
      {7, "TGA still image", nullptr, IsTga, OpenStillPicture},
      {4, "GIF still image", nullptr, IsGif, OpenStillPicture},
      {8, "PNG still image", nullptr, IsPng, OpenStillPicture},
      {130, "", nullptr, IsRawFrames, OpenRawFrames},
  };
  return kKinds;
}

}  // namespace media
