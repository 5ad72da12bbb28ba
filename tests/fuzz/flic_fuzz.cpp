// FLIC files: the first byte picks the reader over the rest of the bytes as a file, or a round
// trip through the writer of frames cut from the rest, which must read back unchanged.
#include <unistd.h>

#include <moxutil.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// One path per process, built on first use: the process id keeps parallel fuzzing processes off
// each other's file, and both ReadFlic and RoundTrip write, read and remove this same file.
const std::string& TempName() {
  static const std::string path = "/tmp/flic_fuzz_" + std::to_string(::getpid()) + ".flc";
  return path;
}

// Any bytes as a FLIC file: up to eight forward reads, then a jump back to frame 2, so both
// stepping and seeking meet damaged data; their results are ignored.
void ReadFlic(std::span<const uint8_t> bytes) {
  if (std::FILE* f = std::fopen(TempName().c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  if (MoxFlic* flic = MoxFlicOpen(TempName().c_str())) {
    // Sized from the opened file's pitch and rounded height, the stride the reader writes its rows
    // at.
    std::vector<uint8_t> frame(static_cast<size_t>(flic->pitch) * static_cast<size_t>(flic->roundedHeight));
    for (int k = 0; k < 8; ++k) MoxFlicGetNext(flic, frame.data());
    MoxFlicGoto(flic, 2, frame.data());
    MoxFlicClose(flic);
  }
  std::remove(TempName().c_str());
}

void RoundTrip(std::span<const uint8_t> bytes) {
  if (bytes.size() < 3) return;
  // Even widths from 2 to 48 and heights from 1 to 16; for example bytes[0] = 30 gives 30 % 24 =
  // 6, so a width of 14.
  const int width = 2 * (1 + bytes[0] % 24);
  const int height = 1 + bytes[1] % 16;
  const bool withPalette = (bytes[2] & 1) != 0;
  bytes = bytes.subspan(3);
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<std::vector<uint8_t>> frames;
  // Frames are cut n bytes apart, at most eight, and a short last piece is padded with zeros; with
  // n = 42 and 100 bytes the frames start at 0, 42 and 84, the third holding 16 bytes.
  for (size_t at = 0; at < bytes.size() && frames.size() < 8; at += n) {
    std::vector<uint8_t> frame(n, 0);
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at), std::min(n, bytes.size() - at), frame.begin());
    frames.push_back(frame);
  }
  if (frames.empty()) return;
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(i * 7);
  MoxOFlic* writer = MoxOFlicCreate(TempName().c_str(), width, height, -6667);
  if (writer == nullptr) return;
  // Either every frame carries the palette or none does.
  for (const auto& frame : frames) MoxOFlicPutNext(writer, frame.data(), withPalette ? palette : nullptr);
  MoxOFlicClose(writer);
  MoxFlic* flic = MoxFlicOpen(TempName().c_str());
  // A file the writer has just closed must open again; failing to create the writer above is not
  // treated as a fault.
  if (flic == nullptr) std::abort();
  std::vector<uint8_t> buffer(static_cast<size_t>(flic->pitch) * static_cast<size_t>(flic->roundedHeight));
  for (const auto& frame : frames) {
    MoxFlicGetNext(flic, buffer.data());
    // Only width bytes per row are compared: read rows lie pitch apart, the source rows width
    // apart.
    for (int y = 0; y < height; ++y) {
      if (std::memcmp(buffer.data() + static_cast<size_t>(y) * static_cast<size_t>(flic->pitch),
                      frame.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                      static_cast<size_t>(width)) != 0) {
        std::abort();  // the writer lost a pixel
      }
    }
  }
  MoxFlicClose(flic);
  std::remove(TempName().c_str());
}

}  // namespace

// An even first byte reads the rest as a file, an odd one builds frames from it; a single byte
// gives an empty span.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    ReadFlic(bytes);
  } else {
    RoundTrip(bytes);
  }
  return 0;
}
