#pragma once
// The private part of an input record, shared by the files of the generic frame input: the
// reader, the settings GFileOpen stored, the last source frame and the output conversion's
// state. Everything here belongs to one record, so two inputs may convert at the same time.

#include <moxutil.h>

#include <memory>
#include <string>

#include "media/frame_processing.h"
#include "media/frame_reader.h"
#include "media/frame_share.h"
#include "media/gfile.h"
#include "media/gfile_stage.h"

struct GFileState {
  std::unique_ptr<media::FrameReader> reader;
  const media::FrameReaderKind* kind = nullptr;  // the reader's row of the table
  GFileCallback callback = nullptr;
  std::string progressText;
  std::string paletteFile;
  uint32_t analysisLimit = 65536;
  uint32_t firstPaletteIndex = 0;
  uint32_t paletteCount = 256;
  uint32_t reservedCount = 0;
  uint32_t usableCount = 256;
  uint32_t systemColours = 0;
  uint32_t ditherMode = 0;
  media::PaletteQuality paletteQuality = media::PaletteQuality::Written;
  media::GFileRequest request;  // as opened: a palette analysis opens the same input again
  media::Picture frame;  // the last source frame fetched
  bool haveFrame = false;
  bool skipped = false;  // the frames before the range have been read past
  // A source frame fetched for the last output frame brought a palette other than the one
  // before it.
  bool paletteChanged = false;
  media::FrameProcessor processor;  // the processing chain's work frames and plans
  // The source frame (from the file's first) that `frame` holds, when the last fetch gave it.
  uint64_t frameIndex = 0;
  bool frameWhole = false;
  // A frame taken from the palette analysis stands in for `frame`, already processed; the
  // reader then lags behind by the frames taken since it last read.
  media::WorkFrame taken;
  bool usingTaken = false;
  uint64_t readerBehind = 0;
  // An analysis input's frames go here for the input it builds palettes for.
  std::shared_ptr<media::FrameShare> share;
  media::OutputConversion conversion;
  media::AnalysisRun analysis;
};

namespace media {

// The palette method of 8-bit output (colour mode - 1); 0 for 32-bit output.
inline uint32_t PaletteMethod(const GFileInput& input) {
  const uint32_t mode = input.flags & 7;
  return mode == 0 ? 0 : mode - 1;
}

// Fetches the source frames the next output frame needs (skipping to the range first) and
// counts the output frame as delivered. False when no frame could be read yet. With the
// filters of the frame, a frame the palette analysis has read already is taken from it.
bool FetchForOutput(GFileInput& input, const FrameFilters* filters = nullptr);

// The fetched frame after the processing chain (scaling, deinterlacing, the filters, dither):
// valid until the next fetch or processing of this input.
FrameView ProcessedFrame(GFileInput& input, const FrameFilters& filters);

// Sends a message through the input's callback; its answer (non-zero: cancel).
uint8_t TellInput(const GFileInput& input, const std::string& text, int kind);

}  // namespace media
