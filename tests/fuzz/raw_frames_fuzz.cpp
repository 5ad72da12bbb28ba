// Raw frame files through the generic frame input: the first 8 bytes choose the output rate,
// the frame range and the window offset; the rest is the file, opened with GFileOpen and read
// with GFileGet up to 64 output frames.
#include <moxutil.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/media_pipeline.h"

namespace {

// Inputs our readers decline are not handed on to the media framework here.
[[maybe_unused]] const bool kMediaFrameworkOff = (platform::DisableMediaFramework(), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static const std::string path = "/tmp/raw_frames_fuzz_" + std::to_string(::getpid()) + ".raw";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 8, 1, size - 8, f);
    std::fclose(f);
  }
  const uint32_t flags = data[0] & 1;  // 32-bit or 8-bit output
  const uint32_t outputRate = data[1] % 61;
  const uint32_t first = data[2] % 8;
  const uint32_t last = data[3] % 16;
  const int32_t x = static_cast<int8_t>(data[4]);
  const int32_t y = static_cast<int8_t>(data[5]);
  const int32_t windowWidth = data[6] % 64;
  const int32_t windowHeight = data[7] % 64;
  GFileInput* input = GFileOpen(path.c_str(), flags, 0, 0, outputRate, 1, 0, 0, x, y, windowWidth, windowHeight, first,
                                last, 0, 0, 256, 0, 0, 0, nullptr, nullptr, nullptr);
  if (input != nullptr) {
    for (int k = 0; k < 64 && !input->atEnd; ++k) GFileGet(input, 0, 0, 0, 100, 1.0f, 0);
    GFileReset(input);
    GFileGet(input, 0, 0, 0, 100, 1.0f, 0);
    GFileClose(input);
  }
  std::remove(path.c_str());
  return 0;
}
