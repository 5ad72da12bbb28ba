// mox frames on inputs other than Quarn files: the frames the generic frame input delivers in
// 8-bit output, from frame_0000, each as width x height indices (top row first) and a 768-byte
// palette; or in 32-bit output as width x height x 4 bytes.
#include <moxutil.h>

#include <array>
#include <cstdio>
#include <vector>

#include "platform/display.h"
#include "tools/mox/files.h"
#include "tools/mox/frames.h"
#include "tools/mox/gfile_input.h"

namespace mox {

int InputFrames(const std::string& name, const std::filesystem::path& outDir, FrameOptions options,
                const std::string& switchLine) {
  media::GFileRequest request;
  request.flags = 1;
  FrameFilters filters;
  if (!ReadFrameSwitches("frames", switchLine, request, filters)) return 2;
  // Indices need an 8-bit colour mode (without one the first is used); --rgb asks for 32 bits.
  if (options.rgb) {
    request.flags &= ~7u;
  } else if ((request.flags & 7) == 0) {
    request.flags |= 1;
  }
  request.paletteQuality = options.quality;
  media::GFilePtr input = OpenAnyInput("frames", name, request);
  if (!input) return 1;
  const auto identity = platform::IdentityOf(name, kTyped);
  const uint32_t frames = input->outputFrameCount;
  for (uint32_t k = 0; k < frames; ++k) {
    for (const auto& path : FrameFileNames(outDir, k, options)) {
      if (RefuseOutputOverInput("frames", identity, name, path.string())) return 1;
    }
  }
  if (!MakeDirectory(outDir)) return 1;
  const size_t width = static_cast<size_t>(input->windowWidth);
  const size_t height = static_cast<size_t>(input->windowHeight);
  const size_t pixelBytes = options.rgb ? 4 : 1;
  std::vector<uint8_t> pixels(width * height * pixelBytes);
  for (uint32_t k = 0; k < frames; ++k) {
    if (Interrupted()) return 1;
    if (!GFileGet(input.get(), filters.median, filters.soften, filters.levels, filters.brightness, filters.gamma,
                  filters.threshold)) {
      std::fprintf(stderr, "mox frames: frame %u of '%s' cannot be delivered\n", k, name.c_str());
      return 1;
    }
    const size_t rowBytes = width * pixelBytes;
    for (size_t y = 0; y < height; ++y) {
      std::copy_n(input->output + y * input->outputPitch, rowBytes, pixels.begin() + static_cast<ptrdiff_t>(y * rowBytes));
    }
    const bool written = options.rgb ? WriteRgbFrameFiles(outDir, k, pixels, width, height, options.png)
                                   : WriteFrameFiles(outDir, k, pixels, width, height, input->outputPalette, options.png);
    if (!written) return 1;
  }
  return 0;
}

}  // namespace mox
