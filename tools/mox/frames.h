#pragma once
// The parts of `mox frames` shared by its Quarn and its generic inputs.

#include <filesystem>
#include <string>

#include "platform/output_file.h"

namespace mox {

bool WriteBytes(platform::OutputFile& out, const std::filesystem::path& path, const void* data, size_t size);
std::string FrameName(uint32_t k, const char* extension);
bool MakeDirectory(const std::filesystem::path& outDir);

// The frames of any input other than a Quarn file, as GFileGet delivers them in 8-bit output,
// opened with the frame-input switches of `switchLine` (GFileCommandLine's) over the defaults
// of the tool: colour mode 1, analysis limit 65536, palette entries 0-255, none reserved,
// system-colour mode 0, dither mode 0, no filters.
int InputFrames(const std::string& name, const std::filesystem::path& outDir, bool png, const std::string& switchLine);

}  // namespace mox
