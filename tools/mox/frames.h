#pragma once
// The parts of `mox frames` shared by its Quarn and its generic inputs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "media/gfile.h"
#include "platform/output_file.h"

namespace mox {

bool WriteBytes(platform::OutputFile& out, const std::filesystem::path& path, const void* data, size_t size);
std::string FrameName(uint32_t k, const char* extension);
bool MakeDirectory(const std::filesystem::path& outDir);
// frame_NNNN.idx, .pal and .png in `outDir`.
std::array<std::filesystem::path, 3> FramePaths(const std::filesystem::path& outDir, uint32_t k);
// Writes frame k: its indices (width x height, top row first), its 768-byte palette and, with
// `png`, the picture through that palette. False, after saying so, when a file cannot be written.
bool WriteFrameFiles(const std::filesystem::path& outDir, uint32_t k, std::span<const uint8_t> pixels, size_t width,
                     size_t height, const uint8_t* palette, bool png);

// frame_NNNN.rgb and .png in `outDir`.
std::array<std::filesystem::path, 2> RgbFramePaths(const std::filesystem::path& outDir, uint32_t k);
// Writes frame k as 32-bit pixels (bytes blue, green, red, alpha; width x height, top row first)
// and, with `png`, as a picture. False, after saying so, when a file cannot be written.
bool WriteRgbFrameFiles(const std::filesystem::path& outDir, uint32_t k, std::span<const uint8_t> pixels, size_t width,
                        size_t height, bool png);

// What `mox frames` writes of each frame, and how palettes for true-colour inputs are built.
struct FrameOptions {
  bool png = false;  // the picture as a PNG as well
  bool rgb = false;  // 32-bit pixels instead of indices and palette
  media::PaletteQuality quality = media::PaletteQuality::Written;
};

// The names of frame k's files.
std::vector<std::filesystem::path> FrameFileNames(const std::filesystem::path& outDir, uint32_t k, FrameOptions options);

// The frames of any input other than a Quarn file, as GFileGet delivers them in 8-bit output
// (or 32-bit output with `rgb`), opened with the frame-input switches of `switchLine`
// (GFileCommandLine's) over the defaults of the tool: colour mode 1, analysis limit 65536,
// palette entries 0-255, none reserved, system-colour mode 0, dither mode 0, no filters.
// True-colour inputs get a palette built for them.
int InputFrames(const std::string& name, const std::filesystem::path& outDir, FrameOptions options,
                const std::string& switchLine);

}  // namespace mox
