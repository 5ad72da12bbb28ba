// GFileBestPalette: counts the colours of a run of frames of an analysis input, reduces them to
// the palette entries available and places them so the frame on screen changes least.
#include <algorithm>
#include <cstdio>
#include <new>

#include "media/best_palette.h"
#include "media/colour_keys.h"
#include "media/gfile_geometry.h"
#include "media/gfile_state.h"

namespace media {

namespace {

// Counts every pixel of the frame's copied window; the rest of the window (its margins) counts
// toward black: the margin area is the window's area minus the copied area.
void CountFrame(const GFileInput& input, const FrameView& frame, std::vector<uint32_t>& histogram) {
  // Only the part of the copied window the frame really has is counted, never negative: copyWidth
  // 320, a frame 300 wide and cropSourceX 10 give 290 columns.
  const int columns = std::max(0, std::min(input.copyWidth, frame.width - input.cropSourceX));
  const int rows = std::max(0, std::min(input.copyHeight, frame.height - input.cropSourceY));
  if (frame.TrueColour()) {
    for (int r = 0; r < rows; ++r) {
      const uint8_t* in = frame.ColourRow(input.cropSourceY + r, input.cropSourceX);
      // Pixel bytes are blue, green, red, so the key takes in[2], in[1], in[0].
      for (int x = 0; x < columns; ++x, in += 4) ++histogram[ColourKey(in[2], in[1], in[0])];
    }
  } else {
    // Each palette entry's key is worked out once, so every pixel costs one lookup by its index.
    uint32_t keys[256];
    for (uint32_t e = 0; e < 256; ++e) {
      const base::Rgb c = (*frame.palette)[e];
      keys[e] = ColourKey(c.red, c.green, c.blue);
    }
    for (int r = 0; r < rows; ++r) {
      const uint8_t* in = frame.pixels->Row(input.cropSourceY + r) + input.cropSourceX;
      for (int x = 0; x < columns; ++x) ++histogram[keys[in[x]]];
    }
  }
  // With a 640 x 480 window and 290 x 200 copied, 249,200 pixels go to key 0, capped at UINT32_MAX
  // so the count fits.
  const uint64_t window = uint64_t(std::max(input.windowWidth, 0)) * uint64_t(std::max(input.windowHeight, 0));
  const uint64_t copied = uint64_t(columns) * uint64_t(rows);
  if (window > copied) histogram[0] += static_cast<uint32_t>(std::min<uint64_t>(window - copied, UINT32_MAX));
}

// How often each index occurs in the window of the frame on screen; its margins count toward
// index 0 in the same way.
std::array<uint32_t, 256> UsageOf(const uint8_t* frame, int32_t width, int32_t height, int32_t pitch, int32_t left,
                                  int32_t top, int32_t right, int32_t bottom) {
  std::array<uint32_t, 256> usage{};
  if (frame == nullptr || width <= 0 || height <= 0 || pitch < width) return usage;
  // A negative left or top skips that many columns or rows at the start, a positive right or
  // bottom trims the end; the other signs trim nothing. Width 320, left -8, right 8 counts columns
  // 8 to 311.
  const int x0 = std::min(left < 0 ? -left : 0, width);
  const int y0 = std::min(top < 0 ? -top : 0, height);
  const int columns = std::clamp(width - x0 - std::max(right, 0), 0, width - x0);
  const int rows = std::clamp(height - y0 - std::max(bottom, 0), 0, height - y0);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* in = frame + static_cast<size_t>(y0 + r) * static_cast<size_t>(pitch) + static_cast<size_t>(x0);
    for (int x = 0; x < columns; ++x) ++usage[in[x]];
  }
  // Every pixel not counted is margin and goes to index 0: 320 x 200 with 304 x 200 counted adds
  // 3,200.
  usage[0] += static_cast<uint32_t>(uint64_t(width) * uint64_t(height) - uint64_t(columns) * uint64_t(rows));
  return usage;
}

void CopyRange(const Picture& frame, std::span<uint8_t, 768> palette, uint32_t first, uint32_t count) {
  const auto source = frame.palette.Bytes();
  // Entries keep their positions; BestPalette keeps first+count within 256.
  std::copy_n(source.begin() + 3 * first, 3 * count, palette.begin() + 3 * first);
}

}  // namespace

void KeepForOutput(GFileInput& analysis, const FrameView& frame, const FrameFilters& filters) {
  GFileState& s = *analysis.state;
  // A frame is kept only when frameWhole is set and the source is true colour, under the
  // analysis's current source index and with the settings FrameShare::Take compares.
  if (!s.share || !s.frameWhole || !s.frame.trueColour) return;
  s.share->Keep(s.frameIndex, SettingsFor(analysis, s.ditherMode, filters), frame);
}

void ReadAheadForOutput(GFileInput& analysis, uint64_t index, const FrameFilters& filters) {
  GFileState& s = *analysis.state;
  AnalysisRun& run = s.analysis;
  // The source index the analysis fetches next; the read ahead runs only when the output asks for
  // exactly that frame and none is held, so frames stay in order.
  const uint64_t next = uint64_t{analysis.firstIndex} + analysis.sourceFramesFetched;
  if (!s.share || run.held || analysis.atEnd || next != index) return;
  // As the count's own loop would fetch it, with the number its progress text shows.
  run.heldNumber = static_cast<long>(OutputFrameAt(analysis, next));
  FetchForOutput(analysis);
  // Held, so the next BestPalette counts this frame instead of fetching another.
  run.held = true;
  if (s.haveFrame) KeepForOutput(analysis, ProcessedFrame(analysis, filters), filters);
}

uint32_t BestPalette(GFileInput& analysis, std::span<uint8_t, 768> palette, const uint8_t* currentFrame,
                     int32_t width, int32_t height, int32_t pitch, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, const FrameFilters& filters) {
  GFileState& s = *analysis.state;
  AnalysisRun& run = s.analysis;
  // Entries used run from first to first+usable-1: first 10 with usableCount 300 gives usable 246,
  // ending at entry 255.
  const uint32_t first = std::min(s.firstPaletteIndex, 255u);
  const uint32_t usable = std::clamp(s.usableCount, 1u, 256 - first);
  const uint32_t method = PaletteMethod(analysis);

  // An 8-bit input whose palette holds for the whole run needs no counting: its own palette is
  // taken, one frame at a time.
  if (s.analysisLimit >= 32000 && method == 0 && analysis.sourceBits <= 8) {
    // A held frame is used instead of fetching; the result is 1 for the one frame, or 65536 once
    // the input is at its end.
    const bool have = run.held ? s.haveFrame : FetchForOutput(analysis);
    run.held = false;
    if (have && !s.frame.trueColour) CopyRange(s.frame, palette, first, usable);
    if (s.systemColours == 1) WriteSystemColours(palette);
    return analysis.atEnd ? 65536 : 1;
  }

  std::vector<uint32_t> histogram;
  try {
    // One counter per colour key; a failed allocation returns 0.
    histogram.assign(kColourKeys, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  uint32_t counted = 0;
  uint32_t result = 0;
  char text[400];
  while (counted < s.analysisLimit) {
    long number = 0;
    if (run.held) {
      number = run.heldNumber;
      run.held = false;
    } else {
      if (analysis.atEnd) {
        result = 65536;
        break;
      }
      number = static_cast<long>(OutputFrameAt(analysis, uint64_t{analysis.firstIndex} + analysis.sourceFramesFetched));
      FetchForOutput(analysis);
    }
    if (s.callback) {
      const auto last = static_cast<long>(OutputFrameAt(analysis, uint64_t{analysis.firstIndex} + analysis.framesInRange));
      std::snprintf(text, sizeof text, "%s frame %li of %li...", s.progressText.c_str(), number, last);
      // A non-zero answer from the callback abandons the count with 0; the first frame's message
      // is sent with 1.
      if (TellInput(analysis, text, counted == 0 ? 1 : 0) != 0) return 0;
    }
    // Palette method 2 starts a new palette where the source's palette changes.
    if (method == 2 && counted > 0 && s.paletteChanged) {
      // The frame whose palette changed is not counted but held with its number to open the next
      // run; counted > 0 keeps each run at least one frame long.
      run.held = true;
      run.heldNumber = number;
      break;
    }
    if (s.haveFrame) {
      const FrameView frame = ProcessedFrame(analysis, filters);
      CountFrame(analysis, frame, histogram);
      KeepForOutput(analysis, frame, filters);
    }
    ++counted;
    if (analysis.atEnd) {
      result = 65536;
      break;
    }
  }
  // 65536 when the input ended, else the frames counted, which is analysisLimit unless method 2
  // broke off first.
  if (result == 0) result = counted;

  // The system colours keep their entries at the ends of the range; their colours need no box.
  uint32_t lowReserved = 0;
  uint32_t highReserved = 0;
  if (s.systemColours != 2) {
    // Entries 0 to 9 and 246 to 255 inside the range are reserved: first 0 with usable 256
    // reserves 10 at each end, leaving a target of 236; first 20 with usable 200 reserves none.
    lowReserved = std::min(first < 10 ? 10 - first : 0, usable);
    highReserved = std::min(first + usable > 246 ? first + usable - 246 : 0, usable - lowReserved);
    WriteSystemColours(palette);
    // The reserved entries' colours leave the histogram, so the reduction spends no entries on
    // them.
    auto clear = [&](uint32_t e) {
      histogram[ColourKey(palette[3 * e], palette[3 * e + 1], palette[3 * e + 2])] = 0;
    };
    for (uint32_t e = first; e < first + lowReserved; ++e) clear(e);
    for (uint32_t e = first + usable - highReserved; e < first + usable; ++e) clear(e);
  }
  // Index usage of the frame now on screen, which PlaceColours uses to choose where each new
  // colour goes.
  const std::array<uint32_t, 256> usage = UsageOf(currentFrame, width, height, pitch, left, top, right, bottom);

  const int target = static_cast<int>(usable - lowReserved - highReserved);
  const ReductionProgress progress = [&](int percent, bool firstStep) {
    // Without a callback the reduction is never stopped; otherwise a non-zero answer stops it.
    if (!s.callback) return false;
    std::snprintf(text, sizeof text, "Reducing the number of colors (%i%%)...", percent);
    return TellInput(analysis, text, firstStep ? 1 : 0) != 0;
  };
  std::vector<base::Rgb> colours = ReduceColours(histogram, target, progress);
  if (colours.empty()) return 0;
  if (s.paletteQuality == PaletteQuality::High) RefineColours(histogram, colours);
  const uint32_t firstSlot = first + lowReserved;
  if (target > 256 || colours.size() > 256) {
    // Colours are written in their order from firstSlot, stopping at entry 255, without placing by
    // usage.
    for (size_t j = 0; j < colours.size() && firstSlot + j < 256; ++j) {
      palette[3 * (firstSlot + j)] = colours[j].red;
      palette[3 * (firstSlot + j) + 1] = colours[j].green;
      palette[3 * (firstSlot + j) + 2] = colours[j].blue;
    }
  } else {
    TellInput(analysis, "Minimizing palette changes...", 1);
    // The colours are arranged within the target entries from firstSlot, guided by the screen's
    // usage.
    PlaceColours(colours, palette, {firstSlot, static_cast<uint32_t>(std::max(target, 0))}, usage);
  }
  return result;
}

}  // namespace media

extern "C" uint32_t GFileBestPalette(GFileInput* analysis, uint8_t* palette, const uint8_t* currentFrame,
                                     int32_t width, int32_t height, int32_t pitch, int32_t left, int32_t top,
                                     int32_t right, int32_t bottom, int32_t median, uint32_t soften, uint32_t levels,
                                     int32_t brightness, float gamma, uint32_t threshold) {
  if (analysis == nullptr || analysis->state == nullptr || palette == nullptr) return 0;
  const media::FrameFilters filters{median, soften, std::min(levels, 128u), brightness, gamma, threshold};
  // The palette buffer is read and written as 256 RGB triples, 768 bytes.
  return media::BestPalette(*analysis, std::span<uint8_t, 768>(palette, 768), currentFrame, width, height, pitch, left,
                            top, right, bottom, filters);
}
