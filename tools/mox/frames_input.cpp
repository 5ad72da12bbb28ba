// mox frames on inputs other than Quarn files: the frames the generic frame input delivers in
// 8-bit output, from frame_0000, each as width x height indices (top row first) and a 768-byte
// palette.
#include <moxutil.h>

#include <array>
#include <cstdio>
#include <vector>

#include "platform/display.h"
#include "tools/mox/files.h"
#include "tools/mox/frames.h"
#include "tools/mox/gfile_input.h"

namespace mox {

namespace {

struct Filters {
  int32_t median = 0;
  uint32_t soften = 0;
  uint32_t levels = 0;
  int32_t brightness = 100;
  float gamma = 1.0f;
  uint32_t threshold = 0;
};

// The switches over the tool's defaults; false (after saying so) when text is left over.
bool ReadSwitches(const std::string& switchLine, media::GFileRequest& request, Filters& filters) {
  std::vector<char> line(switchLine.begin(), switchLine.end());
  line.push_back('\0');
  uint32_t flags = 0;
  int32_t dollar = 0;
  int32_t d = 0;
  int32_t t = 0;
  char paletteFile[MOX_PATH_SIZE] = {};
  GFileCommandLine(line.data(), &flags, &request.sourceRateNumerator, &request.sourceRateDenominator,
                   &request.outputRateNumerator, &request.outputRateDenominator, &filters.median, &filters.soften,
                   &filters.levels, &filters.brightness, &filters.gamma, &filters.threshold, &request.width,
                   &request.height, &request.x, &request.y, &request.windowWidth, &request.windowHeight,
                   &request.firstFrame, &request.lastFrame, &request.analysisLimit, &request.firstPaletteIndex,
                   &request.paletteCount, &dollar, &d, &t, paletteFile);
  // The frames are written as indices: without a colour mode the first 8-bit one is used.
  request.flags = (flags & 7) == 0 ? flags | 1 : flags;
  request.paletteFile = paletteFile;
  Trim(line.data());
  if (line[0] != '\0') {
    std::fprintf(stderr, "mox frames: not a frame-input switch: '%s'\n", line.data());
    return false;
  }
  return true;
}

}  // namespace

int InputFrames(const std::string& name, const std::filesystem::path& outDir, bool png, const std::string& switchLine) {
  media::GFileRequest request;
  request.flags = 1;
  Filters filters;
  if (!ReadSwitches(switchLine, request, filters)) return 2;
  media::GFilePtr input = OpenAnyInput("frames", name, request);
  if (!input) return 1;
  if (input->readerBits > 8) {
    std::fprintf(stderr,
                 "mox frames: '%s' has true-colour frames; writing them as 8-bit frames needs colour reduction, "
                 "which is not available yet\n",
                 name.c_str());
    return 1;
  }
  const auto identity = platform::IdentityOf(name, kTyped);
  const uint32_t frames = input->outputFrameCount;
  for (uint32_t k = 0; k < frames; ++k) {
    const auto paths = FramePaths(outDir, k);
    for (size_t i = 0; i < (png ? 3u : 2u); ++i) {
      if (RefuseOutputOverInput("frames", identity, name, paths[i].string())) return 1;
    }
  }
  if (!MakeDirectory(outDir)) return 1;
  const size_t width = static_cast<size_t>(input->windowWidth);
  const size_t height = static_cast<size_t>(input->windowHeight);
  std::vector<uint8_t> pixels(width * height);
  for (uint32_t k = 0; k < frames; ++k) {
    if (Interrupted()) return 1;
    if (!GFileGet(input.get(), filters.median, filters.soften, filters.levels, filters.brightness, filters.gamma,
                  filters.threshold)) {
      std::fprintf(stderr, "mox frames: frame %u of '%s' cannot be delivered\n", k, name.c_str());
      return 1;
    }
    for (size_t y = 0; y < height; ++y) {
      std::copy_n(input->output + y * input->outputPitch, width, pixels.begin() + static_cast<ptrdiff_t>(y * width));
    }
    if (!WriteFrameFiles(outDir, k, pixels, width, height, input->outputPalette, png)) return 1;
  }
  return 0;
}

}  // namespace mox
