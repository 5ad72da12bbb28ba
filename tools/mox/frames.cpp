// mox frames FILE OUTDIR [--png]: decodes every frame in file order, the ring frame included,
// into one persistent 8-bit target as a player stepping from frame 0 would, and writes each
// picture's indices and palette (and a PNG through the palette).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "quarn/quarn.h"
#include "tools/mox/commands.h"

namespace mox {

namespace {

bool WriteBytes(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

std::string FrameName(uint32_t k, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04u.%s", k, extension);
  return name;
}

}  // namespace

int FramesCommand(const Arguments& args) {
  bool png = false;
  Arguments positional;
  for (std::string_view a : args) {
    if (a == "--png") {
      png = true;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    std::fputs("usage: mox frames FILE OUTDIR [--png]\n", stderr);
    return 2;
  }
  const std::string name(positional[0]);
  const std::filesystem::path outDir(positional[1]);
  const QuarnAnimPtr owner(QuarnOpen(name.c_str(), kQuarnOpenAsStored, kQuarnAutomaticRing));
  QuarnAnim* anim = owner.get();
  if (anim == nullptr) {
    std::fprintf(stderr, "mox frames: cannot open '%s' as a Quarn file\n", name.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (!std::filesystem::is_directory(outDir, ec)) {
    std::fprintf(stderr, "mox frames: cannot create the directory '%s'\n", outDir.string().c_str());
    return 1;
  }

  const uint32_t width = anim->width;
  const uint32_t height = anim->height;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0);
  if (!pixels.empty()) QuarnSetTarget(anim, 0, 0, width, height, pixels.data(), 0);
  const uint32_t frames = anim->frameCount + (anim->fileFlags & 1u);
  int status = 0;
  for (uint32_t k = 0; k < frames; ++k) {
    QuarnDecodeFrame(anim);
    bool ok = WriteBytes(outDir / FrameName(k, "idx"), pixels.data(), pixels.size()) &&
              WriteBytes(outDir / FrameName(k, "pal"), anim->palette, 768);
    if (ok && png) {
      platform::RgbImage image;
      image.width = static_cast<int>(width);
      image.height = static_cast<int>(height);
      image.pixels = std::vector<uint8_t>(pixels.size() * 3);
      for (size_t i = 0; i < pixels.size(); ++i) {
        for (int c = 0; c < 3; ++c) image.pixels[3 * i + static_cast<size_t>(c)] = anim->palette[3 * pixels[i] + static_cast<size_t>(c)];
      }
      ok = platform::WritePng(image, (outDir / FrameName(k, "png")).string());
    }
    if (!ok) {
      std::fprintf(stderr, "mox frames: cannot write frame %u into '%s'\n", k, outDir.string().c_str());
      return 1;
    }
    QuarnAdvance(anim);
  }
  if (anim->readError) {
    std::fprintf(stderr, "mox frames: '%s' is cut short; frames after the damage are unchanged\n", name.c_str());
    status = 1;
  }
  return status;
}

}  // namespace mox
