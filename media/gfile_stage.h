#pragma once
// The frame stage of the generic frame input: the fetched source frame, after the processing
// chain, becomes the delivered frame in the record's output buffer: 32-bit pixels, or 8-bit
// indices into an output palette taken over from the source, held fixed while source indices
// are mapped into it, or rebuilt by colour analysis of the input (or of a palette file) every
// time its countdown runs out.

#include <moxutil.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "media/frame_reader.h"
#include "media/gfile.h"

namespace media {

class FrameShare;

// GFileGet's filter arguments, the levels already limited to 128.
struct FrameFilters {
  int32_t median = 0;
  uint32_t soften = 0;
  uint32_t levels = 0;
  int32_t brightness = 100;
  float gamma = 1.0f;
  uint32_t threshold = 0;
};

// The frame the output conversion takes: the source frame when no processing step ran, else
// the processing chain's 32-bit frame.
struct FrameView {
  int width = 0;
  int height = 0;
  // True colour: rows of `width` pixels of 4 bytes (blue, green, red, alpha), packed top first.
  const uint8_t* colour = nullptr;
  // 8-bit: the indices and their palette.
  const base::Surface* pixels = nullptr;
  const base::Palette* palette = nullptr;

  bool TrueColour() const { return colour != nullptr; }
  const uint8_t* ColourRow(int y, int x) const {
    return colour + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
  static FrameView Of(const Picture& picture);
};

// The output conversion's state of one input record.
struct OutputConversion {
  // For true-colour sources: per 18-bit colour key the chosen entry + 256, 0 when not yet
  // searched. Allocated on first use, cleared whenever the output palette changes.
  std::vector<uint16_t> colourCache;
  // For 8-bit sources: output entry per source index, and the palettes it was made for.
  std::array<uint8_t, 256> remap{};
  std::array<uint8_t, 768> remapSource{};
  std::array<uint8_t, 768> remapOutput{};
  bool remapValid = false;
  // Palettes built by analysis: frames left before the next one, how many were made, and the
  // first entry of the range the current one occupies (alternating with reserved entries).
  uint32_t countdown = 0;
  uint32_t palettesMade = 0;
  uint32_t rangeFirst = 0;
  bool paletteFixed = false;  // the analysis ended: the palette stays for the rest of the run
  GFilePtr analysis;
  // The frames the analysis has read, when it reads this input's own frames one for one; kept
  // here too, as they outlive an analysis that reached the end.
  std::shared_ptr<FrameShare> share;
};

// The state of a record used as an analysis input: a frame fetched but not yet counted (held
// back when its palette changed), with its progress number.
struct AnalysisRun {
  bool held = false;
  long heldNumber = 0;
};

// False with `error` when the frame cannot be delivered (the palette file cannot be opened).
bool DeliverFrame(GFileInput& input, const FrameView& frame, const FrameFilters& filters, std::string& error);

// An analysis input that shares its frames: keeps the frame it has just counted, and reads
// source frame `index` ahead (held for its next count) when that is the next one it reads.
void KeepForOutput(GFileInput& analysis, const FrameView& frame, const FrameFilters& filters);
void ReadAheadForOutput(GFileInput& analysis, uint64_t index, const FrameFilters& filters);

// GFileBestPalette for C++ callers (gfile_best_palette.cpp).
uint32_t BestPalette(GFileInput& analysis, std::span<uint8_t, 768> palette, const uint8_t* currentFrame,
                     int32_t width, int32_t height, int32_t pitch, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, const FrameFilters& filters);

}  // namespace media
