// The frame readers in the order they are tried: inputs chosen by their name first (lists and
// numbered sequences, programs with an embedded animation), then by content in the order the
// generic frame input tries its readers. A row is all a new reader needs.
#include "media/avi_reader.h"
#include "media/flic_reader.h"
#include "media/frame_readers.h"
#include "media/picture_jpeg.h"
#include "media/picture_tiff.h"
#include "media/pictures.h"
#include "media/rla_reader.h"

namespace media {

std::span<const FrameReaderKind> FrameReaderKinds() {
  static constexpr FrameReaderKind kKinds[] = {
      // List files are known by their extension (".lst"), which is never added to a name.
      {256, "List", "a list or numbered sequence", "", IsListName, nullptr, OpenList},
      // Wave files are recognised first, and always read as sound.
      {512, "Sound-only", "a wave file", ".wav", nullptr, IsWave, OpenSoundFrames},
      // QuickTime names go to the media framework before any other movie reader.
      {33, "QuickTime", "a QuickTime movie", ".mov", IsQuickTimeName, nullptr, OpenQuickTimeMovie},
      {128, "Flic", "a FLIC animation", "", nullptr, IsFlic, OpenFlic},
      {129, "Quarn", "a Quarn animation", ".qrn", nullptr, IsQuarn, OpenQuarnFrames},
      {131, "Tolvek", "a Tolvek animation", ".tvk", nullptr, IsTolvek, OpenTolvekFrames},
      {129, "Quarn", "a program with an embedded animation", "", IsProgramName, nullptr, OpenProgramAnimation},
      {132, "RLA still image", "an RLA picture", ".rla", nullptr, IsRla, OpenRlaFrames},
      {3, "BMP still image", "a BMP picture", ".bmp", nullptr, IsFrameBmp, OpenStillPicture},
      {9, "PCX still image", "a PCX picture", ".pcx", nullptr, IsPcx, OpenStillPicture},
      {7, "TGA still image", "a TGA picture", ".tga", nullptr, IsTga, OpenStillPicture},
      {4, "GIF still image", "a GIF picture of one image", ".gif", nullptr, IsGif, OpenGifPicture},
      // Animated GIFs, which the still attempt leaves to the movie attempts, by our own reader.
      {34, "DirectShow", "an animated GIF", ".gif", nullptr, IsGif, OpenGifAnimation},
      // Movies and photographs come here. Our own AVI reader goes first and declines the
      // codecs it does not know, which the media framework after it takes (DirectShow, 34,
      // ".wmv"; files with sound and no pictures as sound only); then the photographs, TIF and
      // JPEG; QuickTime (33, ".mov") after them. (Rows without a noun repeat a kind the message
      // that no reader took an input names.)
      {32, "AVI", "an AVI movie", ".avi", nullptr, IsAvi, OpenAviFrames},
      {34, "DirectShow", "a movie or sound file the media framework decodes", ".wmv", nullptr, MayBeMovie,
       OpenOtherMovie},
      {512, "Sound-only", "", "", nullptr, MayBeMovie, OpenMovieSound},
      {5, "TIF still image", "a TIFF picture", ".tif", nullptr, IsTiff, OpenTiffPicture},
      {6, "JPEG still image", "a JPEG picture of at most 8192 a side and 3,500,000 bytes", ".jpg", nullptr, IsJpeg,
       OpenJpegPicture},
      {33, "QuickTime", "", ".mov", nullptr, MayBeMovie, OpenQuickTimeMovie},
      {8, "PNG still image", "a PNG picture", ".png", nullptr, IsFramePng, OpenStillPicture},
      {130, "", "a raw frame file", ".raw", nullptr, IsRawFrames, OpenRawFrames},
  };
  return kKinds;
}

}  // namespace media
