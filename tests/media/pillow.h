#pragma once
// Pillow (python3-pil) as the independent decoder the picture tests compare ours with.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/pictures.h"

namespace media_test {

struct PillowPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;  // red, green, blue, alpha
};

// True when /usr/bin/python3 imports PIL.
bool PillowPresent();

// Pillow's decoding of each file as RGBA, in one run of Python; a picture Pillow refuses stays
// empty (size 0 x 0).
std::vector<PillowPicture> PillowPictures(const std::vector<std::filesystem::path>& paths);

// Runs `script` with /usr/bin/python3 and the paths as its arguments; true when it exits 0.
bool RunPillowScript(const std::string& script, const std::vector<std::filesystem::path>& paths);

// Our decoding as red, green, blue, alpha (alpha 255 where the file has none).
std::vector<uint8_t> OurRgba(const media::DecodedPicture& picture, uint32_t& width, uint32_t& height);

// The files of `folder` (not below it) whose extension is one of `extensions`, sorted.
std::vector<std::filesystem::path> FilesWith(const std::filesystem::path& folder,
                                             const std::vector<std::string>& extensions);

}  // namespace media_test
