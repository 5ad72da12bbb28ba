#pragma once
// GStreamer's command-line tools for the movie tests: files made by its muxers, and what its
// own demuxers and decoders make of a file. Tests skip when the tools or elements are missing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace media_test {

// True when gst-launch-1.0 runs and every named element is installed.
bool GstHas(const std::vector<std::string>& elements);

// Runs `gst-launch-1.0 -q PIPELINE`; true when it ends successfully.
bool GstRun(const std::string& pipeline);

// The video of an AVI as GStreamer decodes it: frames of width x height x 4 bytes (blue, green,
// red, x) back to back; `decoder` goes between the demuxer and the converter ("jpegdec ! " or
// empty).
std::vector<uint8_t> GstAviFrames(const std::filesystem::path& avi, const std::string& decoder = "");

// The first sound stream of an AVI as GStreamer's demuxer hands it out.
std::vector<uint8_t> GstAviSound(const std::filesystem::path& avi);

}  // namespace media_test
