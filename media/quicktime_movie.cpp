// The exported QuickTime calls: thin calls onto the movie reader.
#include <moxutil.h>

#include <cstring>
#include <new>

#include "media/input_file.h"
#include "media/movie_video.h"

// Holds the movie reader behind the C record.
struct QTFileState {
  std::unique_ptr<media::MovieVideo> video;
};

namespace {

// Copies the reader's position, size and picture into the record; the stride is 4 bytes per pixel,
// and the pixel pointer is null until a picture exists.
void Publish(QTFile& movie) {
  const media::MovieVideo& video = *movie.state->video;
  movie.nextFrame = video.nextFrame;
  movie.width = video.Width();
  movie.height = video.Height();
  movie.stride = video.Width() * 4;
  movie.pixels = video.HasPicture() ? video.Picture().data() : nullptr;
}

}  // namespace

extern "C" QTFile* QTFileOpen(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  platform::MediaOpenStatus status;
  std::string error;
  auto video = media::MovieVideo::Open(fileName, platform::NameLookup::Legacy, status, error);
  if (!video) return nullptr;
  // On allocation failure this returns null, and the reader is released as `video` leaves scope.
  auto* movie = new (std::nothrow) QTFile{};
  if (movie == nullptr) return nullptr;
  movie->state = new (std::nothrow) QTFileState;
  if (movie->state == nullptr) {
    delete movie;
    return nullptr;
  }
  // The file size comes from a second open of the file and is 0 when that open fails.
  mox::FilePtr file = media::OpenInput(fileName, media::NameMode::Legacy);
  movie->fileSize = file ? MoxFileSize(file.get()) : 0;
  movie->bitsPerPixel = 32;
  movie->frameCount = video->Frames();
  movie->rateNumerator = video->RateNumerator();
  movie->rateDenominator = video->RateDenominator();
  movie->hasSound = video->HasSound() ? 1 : 0;
  movie->alpha = video->Alpha() ? 1 : 0;
  movie->state->video = std::move(video);
  Publish(*movie);
  return movie;
}

extern "C" int QTFileGet(QTFile* movie) {
  if (movie == nullptr || movie->state == nullptr) return 0;
  media::MovieVideo& video = *movie->state->video;
  video.nextFrame = movie->nextFrame;  // callers may set it, as the record's field
  std::string error;
  const bool fresh = video.Fetch(error);
  // The average bytes per frame: a 1,000,000-byte file of 100 frames gives 10000.
  movie->frameDataSize = static_cast<uint32_t>(movie->fileSize / movie->frameCount);
  Publish(*movie);
  return fresh ? 1 : 0;
}

extern "C" int QTFileGoto(QTFile* movie, uint32_t frame) {
  if (movie == nullptr || movie->state == nullptr || frame >= movie->frameCount) return 0;
  // Both the record and the reader take the frame, so the next QTFileGet does not copy the old
  // value back into the reader.
  movie->nextFrame = frame;
  movie->state->video->nextFrame = frame;
  return 1;
}

extern "C" void QTFileClose(QTFile* movie) {
  if (movie == nullptr) return;
  // Deleting the state also destroys the reader it owns.
  delete movie->state;
  delete movie;
}
