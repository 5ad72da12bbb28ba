/*
 * Runs GStreamer's command-line tools through the shell with their output thrown away, and reads
 * back what a pipeline wrote to a file next to the input. A nonzero exit status counts as failure,
 * and the readers then return an empty vector.
 */
#include "gst_tools.h"

#include <cstdlib>

#include "file_bytes.h"

namespace media_test {

namespace {

// Single quotes keep spaces in a path together for the shell.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

bool GstHas(const std::vector<std::string>& elements) {
  // The version check runs first, so a machine without gst-launch-1.0 fails before any element is
  // looked up.
  if (std::system("gst-launch-1.0 --version >/dev/null 2>&1") != 0) return false;
  for (const std::string& element : elements) {
    if (std::system(("gst-inspect-1.0 --exists " + element + " >/dev/null 2>&1").c_str()) != 0) return false;
  }
  return true;
}

bool GstRun(const std::string& pipeline) {
  return std::system(("gst-launch-1.0 -q " + pipeline + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<uint8_t> GstAviFrames(const std::filesystem::path& avi, const std::string& decoder) {
  // The frames file is written beside the AVI under a fixed suffix, so each call overwrites the
  // previous one.
  const std::filesystem::path out = avi.string() + ".gst-frames";
  if (!GstRun("filesrc location=" + Quoted(avi) + " ! avidemux ! " + decoder +
              "videoconvert ! video/x-raw,format=BGRx ! filesink location=" + Quoted(out))) {
    return {};
  }
  return testing_files::ReadFileBytes(out);
}

std::vector<uint8_t> GstAviSound(const std::filesystem::path& avi) {
  const std::filesystem::path out = avi.string() + ".gst-sound";
  // The demuxer is named d so that its audio_0 pad, the first sound stream, can be linked straight
  // to the file sink with no decoding.
  if (!GstRun("filesrc location=" + Quoted(avi) + " ! avidemux name=d d.audio_0 ! filesink location=" + Quoted(out))) {
    return {};
  }
  return testing_files::ReadFileBytes(out);
}

}  // namespace media_test
