// mox frames INPUT OUTDIR [--png] [--rgb] [-- SWITCHES]: for a Quarn file, decodes every frame in
// file order, the ring frame included, into one persistent 8-bit target as a player stepping
// from frame 0 would; any other input gives the frames the generic frame input delivers in 8-bit
// output (frames.h). Each picture's indices and palette are written (and a PNG through the
// palette), or with --rgb its 32-bit pixels; each frame's files appear only once all of them are
// written whole.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/output_file.h"
#include "quarn/quarn.h"
#include "tools/mox/commands.h"
#include "tools/mox/files.h"
#include "tools/mox/frames.h"

namespace mox {

// Starts the output file under its literal name and writes all the bytes; a short write counts as
// a failure. Committing is left to the caller.
bool WriteBytes(platform::OutputFile& out, const std::filesystem::path& path, const void* data, size_t size) {
  return out.Begin(path.string(), kTyped) && platform::WriteFile(out.Handle(), data, size) == size;
}

std::string FrameName(uint32_t k, const char* extension) {
  char name[32];
  // At least four digits: frame 7 gives frame_0007, and numbers past 9999 take more digits.
  std::snprintf(name, sizeof name, "frame_%04u.%s", k, extension);
  return name;
}

std::array<std::filesystem::path, 3> FramePaths(const std::filesystem::path& outDir, uint32_t k) {
  return {outDir / FrameName(k, "idx"), outDir / FrameName(k, "pal"), outDir / FrameName(k, "png")};
}

bool WriteFrameFiles(const std::filesystem::path& outDir, uint32_t k, std::span<const uint8_t> pixels, size_t width,
                     size_t height, const uint8_t* palette, bool png) {
  const auto paths = FramePaths(outDir, k);
  std::array<platform::OutputFile, 2> out;
  // The palette file is always 768 bytes, three for each of 256 indices. The PNG is tried only
  // when both earlier files were written.
  bool ok = WriteBytes(out[0], paths[0], pixels.data(), pixels.size()) && WriteBytes(out[1], paths[1], palette, 768);
  if (ok && png) {
    platform::RgbImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels = std::vector<uint8_t>(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Each index picks three palette bytes: index 5 takes bytes 15, 16 and 17.
      for (size_t c = 0; c < 3; ++c) image.pixels[3 * i + c] = palette[3 * pixels[i] + c];
    }
    ok = platform::WritePng(image, paths[2].string());
  }
  // Unsynced: a sync per frame file would cost far more than decoding.
  ok = ok && out[0].Commit(platform::Durability::Unsynced) && out[1].Commit(platform::Durability::Unsynced);
  // The commits run only after every write and the PNG have succeeded. Any failure, a failed
  // commit included, is reported once here.
  if (!ok) std::fprintf(stderr, "mox frames: cannot write frame %u into '%s'\n", k, outDir.string().c_str());
  return ok;
}

std::array<std::filesystem::path, 2> RgbFramePaths(const std::filesystem::path& outDir, uint32_t k) {
  return {outDir / FrameName(k, "rgb"), outDir / FrameName(k, "png")};
}

bool WriteRgbFrameFiles(const std::filesystem::path& outDir, uint32_t k, std::span<const uint8_t> pixels, size_t width,
                        size_t height, bool png) {
  const auto paths = RgbFramePaths(outDir, k);
  platform::OutputFile out;
  bool ok = WriteBytes(out, paths[0], pixels.data(), pixels.size());
  if (ok && png) {
    platform::RgbImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels = std::vector<uint8_t>(width * height * 3);
    for (size_t i = 0; i < width * height; ++i) {
      // The source bytes are blue, green, red, alpha. With c = 0 the loop reads byte 2 (red) and
      // with c = 2 byte 0 (blue); alpha is dropped.
      for (size_t c = 0; c < 3; ++c) image.pixels[3 * i + c] = pixels[4 * i + 2 - c];
    }
    ok = platform::WritePng(image, paths[1].string());
  }
  ok = ok && out.Commit(platform::Durability::Unsynced);
  if (!ok) std::fprintf(stderr, "mox frames: cannot write frame %u into '%s'\n", k, outDir.string().c_str());
  return ok;
}

std::vector<std::filesystem::path> FrameFileNames(const std::filesystem::path& outDir, uint32_t k, FrameOptions options) {
  if (options.rgb) {
    const auto paths = RgbFramePaths(outDir, k);
    return {paths.begin(), paths.begin() + (options.png ? 2 : 1)};
  }
  const auto paths = FramePaths(outDir, k);
  // The index and palette names, plus the .png name with --png, in the same order as FramePaths.
  return {paths.begin(), paths.begin() + (options.png ? 3 : 2)};
}

bool MakeDirectory(const std::filesystem::path& outDir) {
  std::error_code ec;
  // Errors from create_directories are ignored. Success is judged by whether the path is a
  // directory afterwards, so an existing directory is accepted.
  std::filesystem::create_directories(outDir, ec);
  if (std::filesystem::is_directory(outDir, ec)) return true;
  std::fprintf(stderr, "mox frames: cannot create the directory '%s'\n", outDir.string().c_str());
  return false;
}

int FramesCommand(const Arguments& args) {
  FrameOptions options;
  bool switches = false;
  std::string switchLine;
  Arguments positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (switches) {
      // Everything after '--' is collected for ReadFrameSwitches, each argument followed by a
      // space; none of it is checked here.
      switchLine += std::string(a) + " ";
    } else if (a == "--") {
      switches = true;
    } else if (a == "--png") {
      options.png = true;
    } else if (a == "--rgb") {
      options.rgb = true;
    } else if (a == "--palette-quality" && i + 1 < args.size() && (args[i + 1] == "written" || args[i + 1] == "high")) {
      options.quality = args[++i] == "high" ? media::PaletteQuality::High : media::PaletteQuality::Written;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    std::fputs("usage: mox frames INPUT OUTDIR [--png] [--rgb] [--palette-quality written|high] [-- SWITCHES]\n", stderr);
    return 2;
  }
  const std::string name(positional[0]);
  const std::filesystem::path outDir(positional[1]);
  // Opened as stored. Any file this open fails on goes to the generic input together with the
  // collected switches.
  InputAnim anim(name, kQuarnOpenAsStored);
  if (!anim) return InputFrames(name, outDir, options, switchLine);
  // Refused even when nothing followed '--', since the flag records the separator itself.
  if (switches) {
    std::fputs("mox frames: the switches after '--' are for inputs other than Quarn files\n", stderr);
    return 2;
  }
  if (!MakeDirectory(outDir)) return 1;

  const uint32_t width = anim->width;
  const uint32_t height = anim->height;
  // The product is taken in size_t so large dimensions do not wrap around in 32 bits.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0);
  // The 32-bit buffer is zero-filled and the fourth byte of each pixel is never written, so alpha
  // stays 0.
  std::vector<uint8_t> rgb(options.rgb ? pixels.size() * 4 : 0, 0);
  // The target is set once and reused, so each decode starts from the previous frame's pixels. A
  // zero-sized picture sets no target.
  if (!pixels.empty()) QuarnSetTarget(anim.get(), 0, 0, width, height, pixels.data(), 0);
  // Bit 0 of fileFlags adds the ring frame: frameCount 10 with that bit set gives frame_0000 to
  // frame_0010.
  const uint32_t frames = anim->frameCount + (anim->fileFlags & 1u);
  // Every name is checked before the first is written.
  for (uint32_t k = 0; k < frames; ++k) {
    for (const auto& path : FrameFileNames(outDir, k, options)) {
      // A single clash stops the run before any frame file is written.
      if (RefuseOutputOverInput("frames", anim.Identity(), name, path.string())) return 1;
    }
  }
  int status = 0;
  for (uint32_t k = 0; k < frames; ++k) {
    // Checked before each frame, so frames already written stay in place.
    if (Interrupted()) return 1;
    QuarnDecodeFrame(anim.get());
    if (options.rgb) {
      for (size_t i = 0; i < pixels.size(); ++i) {
        // Each entry is looked up after that frame's decode and stored blue, green, red, which is
        // the order WriteRgbFrameFiles expects.
        const uint8_t* c = anim->palette + 3 * pixels[i];
        rgb[4 * i] = c[2];
        rgb[4 * i + 1] = c[1];
        rgb[4 * i + 2] = c[0];
      }
      if (!WriteRgbFrameFiles(outDir, k, rgb, width, height, options.png)) return 1;
    } else if (!WriteFrameFiles(outDir, k, pixels, width, height, anim->palette, options.png)) {
      return 1;
    }
    // Stepping past the last frame would go back to the start, which a pipe cannot do.
    if (k + 1 < frames) QuarnAdvance(anim.get());
  }
  // A read error is checked only after the loop: every frame is still written, and the run then
  // exits with status 1.
  if (anim->readError) {
    std::fprintf(stderr, "mox frames: '%s' is cut short; frames after the damage are unchanged\n", name.c_str());
    status = 1;
  }
  return status;
}

}  // namespace mox
