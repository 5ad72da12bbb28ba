#pragma once
// Inputs of `mox encode`: raw frame files ("RAWB") and numbered sequences of 8-bit palettised
// PNG, GIF or BMP pictures, delivered one frame at a time.

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mox {

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;       // width x height indices, top row first
  std::array<uint8_t, 768> palette{};  // 8-bit red, green, blue
};

// Reads one PNG, GIF or BMP picture (chosen by extension). False with `error` set when the file
// is missing, damaged or not 8-bit palettised.
bool ReadPicture(const std::string& path, Picture& picture, std::string& error);

enum class PictureKind { Png, Gif, Bmp };
// The same from the bytes of a whole file.
bool ParsePicture(std::span<const uint8_t> bytes, PictureKind kind, Picture& picture, std::string& error);

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The next frame; false at the end (with `error` set when the input is damaged).
  virtual bool Next(Picture& picture, std::string& error) = 0;
  // Frame duration from the input (header value of a Quarn file), or 0 when it has none.
  virtual int32_t FrameRate() const { return 0; }
};

// A raw frame file, or a numbered sequence: a name with '?' digit positions, optionally
// followed by "*first" and "-last" (pic??.png*8-11 names pic08.png to pic11.png). Without a
// first number the sequence starts at 0, or at 1 when there is no picture 0, and ends before the
// first missing number.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& input, std::string& error);

// A PCM wave file, whole.
struct Wave {
  uint32_t sampleRate = 0;
  unsigned channels = 0;
  unsigned bitsPerSample = 0;
  std::vector<uint8_t> data;
};
bool ReadWave(const std::string& path, Wave& wave, std::string& error);
bool ParseWave(std::span<const uint8_t> bytes, Wave& wave, std::string& error);

// A raw frame file read from a stream.
std::unique_ptr<FrameSource> OpenRawFrames(std::unique_ptr<std::istream> in, std::string& error);

}  // namespace mox
