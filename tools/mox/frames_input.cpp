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

int InputFrames(const std::string& name, const std::filesystem::path& outDir, bool png, const std::string& switchLine) {
  media::GFileRequest request;
  request.flags = 1;
  FrameFilters filters;
  if (!ReadFrameSwitches("frames", switchLine, request, filters)) return 2;
  // The frames are written as indices: without a colour mode the first 8-bit one is used.
  if ((request.flags & 7) == 0) request.flags |= 1;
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
