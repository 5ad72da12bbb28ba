#pragma once
// The generic frame input for C++ callers: GFileOpen with the name looked up as the caller
// says (the mox tool takes names as typed) and the reason of a failed open.

#include <moxutil.h>

#include <string>

#include "media/input_file.h"

namespace media {

// How 8-bit output's palettes are built: by the written box reduction, or with its colours
// refined by a few k-means passes (slower, closer to the pictures).
enum class PaletteQuality { Written, High };

// The arguments of GFileOpen, with its defaults.
struct GFileRequest {
  std::string name;
  uint32_t flags = 0;
  uint32_t sourceRateNumerator = 0;
  uint32_t sourceRateDenominator = 0;
  uint32_t outputRateNumerator = 0;
  uint32_t outputRateDenominator = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  uint32_t firstFrame = 0;
  uint32_t lastFrame = 0;
  uint32_t analysisLimit = 65536;
  uint32_t firstPaletteIndex = 0;
  uint32_t paletteCount = 256;
  uint32_t reservedCount = 0;
  uint32_t systemColours = 0;
  uint32_t ditherMode = 0;
  std::string paletteFile;
  const char* progressText = nullptr;
  GFileCallback callback = nullptr;
  NameMode mode = NameMode::Legacy;
  PaletteQuality paletteQuality = PaletteQuality::Written;
};

// GFileOpen; on failure null with `reason` set (the callback has had "Error opening: ...").
// `sameInput`, an open input of the request's name, lends its reader's second reader where that
// reader can make one without opening the input again.
GFileInput* OpenGFile(const GFileRequest& request, std::string& reason, const GFileInput* sameInput = nullptr);

// The frame duration the input itself gives (a Quarn or FLIC header's, a raw file's), as
// Quarn headers store it; 0 when it has none (pictures).
int32_t FrameDuration(const GFileInput& input);

// Owns an open input for C++ callers.
struct GFileCloser {
  void operator()(GFileInput* input) const { GFileClose(input); }
};
using GFilePtr = std::unique_ptr<GFileInput, GFileCloser>;

}  // namespace media
