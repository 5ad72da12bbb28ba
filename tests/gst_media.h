#pragma once
// Movies and sound files for the tests, made at test time by GStreamer's own command-line
// pipelines from the installed plug-ins, and what GStreamer itself decodes from them (its
// pictures, its sound, and gst-discoverer-1.0's duration and rate) to compare the library with.
// A test whose tools or plug-ins are missing skips with the reason.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quarn_test {

inline bool RunQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Empty when every element exists; else the name of the first that does not.
inline std::string MissingGstElement(std::initializer_list<const char*> elements) {
  if (!RunQuietly("{ command -v gst-launch-1.0 && command -v gst-inspect-1.0; }")) return "gst-launch-1.0";
  for (const char* element : elements) {
    if (!RunQuietly(std::string("gst-inspect-1.0 --exists ") + element)) return element;
  }
  return {};
}

inline bool GstLaunch(const std::string& pipeline) { return RunQuietly("gst-launch-1.0 -q " + pipeline); }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every picture GStreamer decodes from `path`, as BGRx frames of width x height.
inline std::vector<std::vector<uint8_t>> GstPictures(const std::string& path, int width, int height) {
  const std::string raw = path + ".pictures";
  std::vector<std::vector<uint8_t>> frames;
  if (!GstLaunch("filesrc location=\"" + path + "\" ! decodebin ! videoconvert ! video/x-raw,format=BGRx ! " +
                 "filesink location=\"" + raw + "\"")) {
    return frames;
  }
  const std::vector<uint8_t> bytes = ReadBytes(raw);
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  for (size_t at = 0; size > 0 && at + size <= bytes.size(); at += size) {
    frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  return frames;
}

// The sound GStreamer decodes from `path` as interleaved 16-bit PCM at the source's rate.
inline std::vector<uint8_t> GstSound(const std::string& path) {
  const std::string raw = path + ".sound";
  if (!GstLaunch("filesrc location=\"" + path + "\" ! decodebin ! audioconvert ! " +
                 "audio/x-raw,format=S16LE,layout=interleaved ! filesink location=\"" + raw + "\"")) {
    return {};
  }
  return ReadBytes(raw);
}

// What gst-discoverer-1.0 says of a file: duration in 100-nanosecond units, the video's rate.
struct Discovered {
  bool ok = false;
  int64_t duration = 0;
  uint32_t rateNumerator = 0;
  uint32_t rateDenominator = 0;
};

inline Discovered Discover(const std::string& path) {
  Discovered d;
  FILE* pipe = popen(("gst-discoverer-1.0 \"" + path + "\" 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return d;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  d.ok = pclose(pipe) == 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    unsigned h = 0, m = 0, s = 0, ns = 0, n = 0, dd = 0;
    if (std::sscanf(line.c_str(), " Duration: %u:%u:%u.%u", &h, &m, &s, &ns) == 4) {
      d.duration = ((int64_t{h} * 3600 + m * 60 + s) * 1000000000 + ns) / 100;
    } else if (d.rateNumerator == 0 && std::sscanf(line.c_str(), " Frame rate: %u/%u", &n, &dd) == 2) {
      d.rateNumerator = n;
      d.rateDenominator = dd;
    }
  }
  return d;
}

}  // namespace quarn_test
