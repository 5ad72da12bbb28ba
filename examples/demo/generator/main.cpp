// demo_generator OUTDIR: writes the demo's media sources into OUTDIR: title.raw (the title scene
// as raw frames), title.wav (its music), star.raw (the sprite). `mox encode` turns them into
// the Quarn files the demo script plays.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "music.h"
#include "pictures.h"

namespace {

constexpr int kTitleFrames = 120;  // 8 seconds at 15 frames a second: four bars of music
constexpr int kStarFrames = 30;
constexpr double kFramesPerSecond = 15;

void Put32(std::ofstream& out, uint32_t v) {
  const char bytes[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
  out.write(bytes, 4);
}

void Put16(std::ofstream& out, uint16_t v) {
  const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
  out.write(bytes, 2);
}

// The raw frame file: "RAWB", count, width, height, rate (hundredths of a millisecond a frame),
// then for each frame a palette record (tag 0) and a picture record (tag 1).
bool WriteRawFrames(const std::string& path, const std::vector<demo::Frame>& frames) {
  std::ofstream out(path, std::ios::binary);
  out.write("RAWB", 4);
  Put32(out, uint32_t(frames.size()));
  Put32(out, uint32_t(frames.front().width));
  Put32(out, uint32_t(frames.front().height));
  Put32(out, uint32_t(100000 / kFramesPerSecond));
  for (const demo::Frame& f : frames) {
    Put32(out, 0);
    for (const demo::Rgb& c : f.palette) out.write(reinterpret_cast<const char*>(&c), 3);
    Put32(out, 1);
    out.write(reinterpret_cast<const char*>(f.pixels.data()), std::streamsize(f.pixels.size()));
  }
  return bool(out.flush());
}

bool WriteWave(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  out.write("RIFF", 4);
  Put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, demo::kSampleRate);
  Put32(out, demo::kSampleRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, dataBytes);
  for (int16_t s : samples) Put16(out, uint16_t(s));
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_generator OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = WriteRawFrames(dir + "/title.raw", demo::TitleScene(kTitleFrames)) &&
                  WriteWave(dir + "/title.wav", demo::Music(kTitleFrames / kFramesPerSecond)) &&
                  WriteRawFrames(dir + "/star.raw", demo::StarSprite(kStarFrames));
  if (!ok) {
    std::fprintf(stderr, "demo_generator: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
