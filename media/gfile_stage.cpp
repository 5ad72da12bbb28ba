// The output conversion: the processed frame's copied area lands in the output buffer after the
// left and top margins (the margins keep what they hold), as 32-bit pixels or as 8-bit indices.
#include "media/gfile_stage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "media/best_palette.h"
#include "media/colour_keys.h"
#include "media/frame_share.h"
#include "media/gfile_state.h"

namespace media {

namespace {

constexpr const char* kPaletteFileError = "Error opening palette graphics file.";

// Where the copied area comes from in the frame and lands in the window.
struct CopyArea {
  int destX = 0;
  int destY = 0;
  int columns = 0;
  int rows = 0;
};

CopyArea AreaOf(const GFileInput& input, const FrameView& frame) {
  CopyArea a;
  a.destX = input.marginLeft < 0 ? -input.marginLeft : 0;
  a.destY = input.marginTop < 0 ? -input.marginTop : 0;
  a.columns = std::min({input.copyWidth, frame.width - input.cropSourceX, input.windowWidth - a.destX});
  a.rows = std::min({input.copyHeight, frame.height - input.cropSourceY, input.windowHeight - a.destY});
  a.columns = std::max(a.columns, 0);
  a.rows = std::max(a.rows, 0);
  return a;
}

uint8_t* OutputRow(GFileInput& input, const CopyArea& a, int r, size_t pixelBytes) {
  return input.output + size_t{input.outputPitch} * static_cast<uint32_t>(a.destY + r) +
         pixelBytes * static_cast<uint32_t>(a.destX);
}

void WriteTrueColour(GFileInput& input, const FrameView& frame, const CopyArea& a) {
  for (int r = 0; r < a.rows; ++r) {
    uint8_t* out = OutputRow(input, a, r, 4);
    const int sy = input.cropSourceY + r;
    if (frame.TrueColour()) {
      std::memcpy(out, frame.ColourRow(sy, input.cropSourceX), static_cast<size_t>(a.columns) * 4);
      if (!input.keepAlpha) {
        for (int c = 0; c < a.columns; ++c) out[4 * c + 3] = 0;
      }
      continue;
    }
    const uint8_t* in = frame.pixels->Row(sy) + input.cropSourceX;
    for (int c = 0; c < a.columns; ++c) {
      const base::Rgb rgb = (*frame.palette)[in[c]];
      out[4 * c] = rgb.blue;
      out[4 * c + 1] = rgb.green;
      out[4 * c + 2] = rgb.red;
      out[4 * c + 3] = 0;
    }
  }
}

// The palette is rebuilt by analysis for true-colour frames, a palette file, a palette method
// other than 0 or a palette that should change during the run.
bool PaletteByAnalysis(const GFileInput& input, const FrameView& frame) {
  const GFileState& s = *input.state;
  return !s.paletteFile.empty() || PaletteMethod(input) != 0 || frame.TrueColour() || input.sourceBits > 8 ||
         s.analysisLimit < 32000;
}

// The input the palettes are built from: the palette file, or this input again from the
// current frame on.
GFilePtr OpenAnalysis(const GFileInput& input) {
  const GFileState& s = *input.state;
  GFileRequest request;
  if (!s.paletteFile.empty()) {
    request.name = s.paletteFile;
    request.flags = 1;
    request.analysisLimit = s.analysisLimit;
    request.firstPaletteIndex = s.firstPaletteIndex;
    request.paletteCount = s.paletteCount;
    request.reservedCount = s.reservedCount;
    request.systemColours = s.systemColours;
    request.ditherMode = s.ditherMode;
    request.progressText = "Analyzing colors in";
  } else {
    request = s.request;
    request.progressText = s.progressText.c_str();
    request.firstFrame = input.firstIndex + std::max(input.sourceFramesFetched, 1u);
  }
  request.callback = s.callback;
  request.mode = s.request.mode;
  request.paletteQuality = s.paletteQuality;
  std::string reason;
  return GFilePtr(OpenGFile(request, reason, s.paletteFile.empty() ? &input : nullptr));
}

// Whether the analysis reads this input's own true-colour frames from the one this input holds
// on, one source frame per output frame, so that its frames can stand in for this input's.
bool SharesFrames(const GFileInput& input, const GFileInput& analysis) {
  const auto oneForOne = [](const GFileInput& i) {
    return uint64_t{i.sourceRateNumerator} * i.outputRateDenominator ==
           uint64_t{i.outputRateNumerator} * i.sourceRateDenominator;
  };
  return input.state->paletteFile.empty() && input.sourceBits > 8 && oneForOne(input) && oneForOne(analysis) &&
         input.sourceFramesFetched > 0 && analysis.firstIndex == input.firstIndex + input.sourceFramesFetched - 1;
}

bool RefreshPalette(GFileInput& input, const FrameFilters& filters, bool& changed) {
  GFileState& s = *input.state;
  OutputConversion& c = s.conversion;
  if (c.paletteFixed) return true;
  if (c.countdown > 0) {
    --c.countdown;
    return true;
  }
  if (!c.analysis) {
    c.analysis = OpenAnalysis(input);
    if (!c.analysis) return false;  // GFileGet tells the caller
    if (SharesFrames(input, *c.analysis)) {
      c.share = std::make_shared<FrameShare>();
      c.analysis->state->share = c.share;
    }
  }
  // With reserved entries, successive palettes take turns at two places, so the entries the
  // frame on screen uses are not all overwritten at once.
  const bool alternate = s.reservedCount > 0 && s.paletteFile.empty();
  c.rangeFirst = s.firstPaletteIndex + (alternate && c.palettesMade % 2 == 1 ? s.reservedCount : 0);
  c.analysis->state->firstPaletteIndex = c.rangeFirst;
  const uint8_t* onScreen = c.palettesMade > 0 ? input.output : nullptr;
  const uint32_t holds =
      BestPalette(*c.analysis, input.outputPalette, onScreen, input.windowWidth, input.windowHeight,
                  static_cast<int32_t>(input.outputPitch), input.marginLeft, input.marginTop, input.marginRight,
                  input.marginBottom, filters);
  ++c.palettesMade;
  changed = true;
  if (holds == 0 || holds > 32768) {
    c.analysis.reset();
    c.paletteFixed = true;
  } else {
    c.countdown = holds - 1;
  }
  return true;
}

// The entry nearest to the middle of the 8-bit colours a key stands for, on full 8-bit
// components (in quarter steps): the finer search of the high palette quality.
uint32_t NearestEntryFine(const uint8_t* palette, uint32_t first, uint32_t count, uint32_t key) {
  const int r = static_cast<int>(KeyRed(key)) * 16 + 6;
  const int g = static_cast<int>(KeyGreen(key)) * 16 + 6;
  const int b = static_cast<int>(KeyBlue(key)) * 16 + 6;
  uint32_t best = first;
  int bestDistance = INT32_MAX;
  for (uint32_t e = first; e < first + count; ++e) {
    const uint8_t* p = palette + 3 * e;
    const int dr = r - 4 * p[0];
    const int dg = g - 4 * p[1];
    const int db = b - 4 * p[2];
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = e;
    }
  }
  return best;
}

uint8_t NearestEntry(OutputConversion& c, const uint8_t* palette, uint32_t first, uint32_t count, uint32_t key,
                     PaletteQuality quality) {
  uint16_t& cached = c.colourCache[key];
  if (cached >= 256) return static_cast<uint8_t>(cached - 256);
  if (quality == PaletteQuality::High) {
    const uint32_t e = NearestEntryFine(palette, first, count, key);
    cached = static_cast<uint16_t>(e + 256);
    return static_cast<uint8_t>(e);
  }
  const auto sq = SquaredDifferences();
  const uint32_t r = KeyRed(key) * 64;
  const uint32_t g = KeyGreen(key) * 64;
  const uint32_t b = KeyBlue(key) * 64;
  uint32_t best = first;
  uint32_t bestDistance = UINT32_MAX;
  for (uint32_t e = first; e < first + count; ++e) {
    const uint8_t* p = palette + 3 * e;
    const uint32_t d = uint32_t{sq[r + (p[0] >> 2)]} + sq[g + (p[1] >> 2)] + sq[b + (p[2] >> 2)];
    if (d < bestDistance) {
      bestDistance = d;
      best = e;
      if (d == 0) break;
    }
  }
  cached = static_cast<uint16_t>(best + 256);
  return static_cast<uint8_t>(best);
}

void WriteMappedColour(GFileInput& input, const FrameView& frame, const CopyArea& a, uint32_t first, uint32_t count) {
  OutputConversion& c = input.state->conversion;
  if (c.colourCache.empty()) c.colourCache.assign(kColourKeys, 0);
  const PaletteQuality quality = input.state->paletteQuality;
  for (int r = 0; r < a.rows; ++r) {
    uint8_t* out = OutputRow(input, a, r, 1);
    const uint8_t* in = frame.ColourRow(input.cropSourceY + r, input.cropSourceX);
    for (int x = 0; x < a.columns; ++x, in += 4) {
      out[x] = NearestEntry(c, input.outputPalette, first, count, ColourKey(in[2], in[1], in[0]), quality);
    }
  }
}

void WriteIndices(GFileInput& input, const FrameView& frame, const CopyArea& a, const uint8_t* remap) {
  for (int r = 0; r < a.rows; ++r) {
    uint8_t* out = OutputRow(input, a, r, 1);
    const uint8_t* in = frame.pixels->Row(input.cropSourceY + r) + input.cropSourceX;
    if (remap == nullptr) {
      std::memcpy(out, in, static_cast<size_t>(a.columns));
    } else {
      for (int x = 0; x < a.columns; ++x) out[x] = remap[in[x]];
    }
  }
}

// The map of source indices into the output range, made again when either palette changed.
const uint8_t* Remap(GFileInput& input, uint32_t first, uint32_t count) {
  OutputConversion& c = input.state->conversion;
  const std::span<const uint8_t, 768> source(input.sourcePalette);
  const std::span<const uint8_t, 768> output(input.outputPalette);
  if (!c.remapValid || !std::equal(source.begin(), source.end(), c.remapSource.begin()) ||
      !std::equal(output.begin(), output.end(), c.remapOutput.begin())) {
    c.remap = NearestColourMap(source, output, first, count);
    std::copy(source.begin(), source.end(), c.remapSource.begin());
    std::copy(output.begin(), output.end(), c.remapOutput.begin());
    c.remapValid = true;
  }
  return c.remap.data();
}

}  // namespace

FrameView FrameView::Of(const Picture& picture) {
  FrameView v;
  v.width = picture.Width();
  v.height = picture.Height();
  if (picture.trueColour) {
    v.colour = picture.colour.data();
  } else {
    v.pixels = &picture.pixels;
    v.palette = &picture.palette;
  }
  return v;
}

bool DeliverFrame(GFileInput& input, const FrameView& frame, const FrameFilters& filters, std::string& error) {
  GFileState& s = *input.state;
  OutputConversion& c = s.conversion;
  const CopyArea area = AreaOf(input, frame);
  if (input.trueColourOutput) {
    WriteTrueColour(input, frame, area);
    return true;
  }
  const std::span<uint8_t, 768> palette(input.outputPalette);
  if (PaletteByAnalysis(input, frame)) {
    bool changed = false;
    if (!RefreshPalette(input, filters, changed)) {
      error = kPaletteFileError;
      return false;
    }
    if (changed) {
      if (s.systemColours == 1) WriteSystemColours(palette);
      if (!c.colourCache.empty()) std::fill(c.colourCache.begin(), c.colourCache.end(), uint16_t{0});
    }
    const uint32_t first = std::min(c.palettesMade > 0 ? c.rangeFirst : s.firstPaletteIndex, 255u);
    const uint32_t count = std::clamp(s.usableCount, 1u, 256 - first);
    if (frame.TrueColour()) {
      WriteMappedColour(input, frame, area, first, count);
    } else {
      WriteIndices(input, frame, area, Remap(input, first, count));
    }
    return true;
  }
  // The source's own palette: as it is, or mapped into the range it may use.
  if (s.systemColours != 1 && s.firstPaletteIndex == 0 && s.paletteCount == 256) {
    std::memcpy(input.outputPalette, input.sourcePalette, sizeof input.outputPalette);
    WriteIndices(input, frame, area, nullptr);
    return true;
  }
  const uint32_t first = std::min(s.firstPaletteIndex, 255u);
  const uint32_t count = std::clamp(s.usableCount, 1u, 256 - first);
  std::memcpy(input.outputPalette + 3 * first, input.sourcePalette + 3 * first, size_t{count} * 3);
  if (s.systemColours == 1) WriteSystemColours(palette);
  WriteIndices(input, frame, area, Remap(input, first, count));
  return true;
}

}  // namespace media
