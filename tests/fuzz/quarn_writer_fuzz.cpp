// Round trip of arbitrary small animations through the writer and the player: in lossless mode
// every stored pixel and every palette must come back; in lossy mode the file must still open
// and decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "quarn/palette.h"
#include "quarn/quarn.h"
#include "quarn/writer.h"

namespace {

// Bytes are handed out in order, and 0 is returned once the input runs out, so a short input still
// sets every option.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
  bool Empty() const { return next_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

// The name is fixed for the process, and each input's file is removed once it has been read back.
std::string TempName() {
  static const std::string base =
      (std::filesystem::temp_directory_path() / ("quarn-writer-fuzz-" + std::to_string(std::random_device{}()))).string();
  return base + ".qrn";
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Input in(data, size);
  quarn::WriterOptions options;
  options.width = 1 + in.Byte() % 40;
  options.height = 1 + in.Byte() % 40;
  const uint8_t flags = in.Byte();
  options.version = (flags & 1) ? quarn::Version::V4 : quarn::Version::V2;
  options.ringFrame = (flags & 2) != 0;
  options.smallerVersion = (flags & 0x80) != 0;
  const bool lossy = (flags & 4) != 0;
  // Quality comes from flag bits 3 to 7, in the range 50 to 99. For example, flags 0x2C is lossy
  // and gives 50 + 5 = 55.
  if (lossy) options.quality = 50 + (flags >> 3) % 50;
  const int frames = 1 + in.Byte() % 5;

  std::vector<std::vector<uint8_t>> pictures;
  std::vector<std::array<uint8_t, 768>> palettes;
  // The picture and palette carry over from frame to frame, so each frame differs from the one
  // before only where this input's bytes change it.
  std::vector<uint8_t> picture(size_t{options.width} * options.height, 0);
  std::array<uint8_t, 768> palette{};
  for (int f = 0; f < frames; ++f) {
    // A few palette entries and pixels change each frame; small values make runs and repeats.
    const int paletteChanges = in.Byte() % 8;
    for (int i = 0; i < paletteChanges; ++i) {
      const uint8_t entry = in.Byte();
      // The entry is at most 255, so index 3 * 255 + 2 = 767 stays inside the 768-byte palette.
      for (int c = 0; c < 3; ++c) palette[3 * entry + c] = quarn::Expand6(in.Byte());
    }
    const uint8_t mode = in.Byte();
    for (auto& p : picture) {
      if (in.Empty()) break;
      const uint8_t b = in.Byte();
      // A byte with both top bits set is skipped while mode bit 0 is clear, and the pixel keeps
      // its old value. Otherwise it is masked with mode | 3, so with mode 0 a byte 0x47 becomes 3.
      if ((b & 0xC0) != 0xC0 || (mode & 1)) p = static_cast<uint8_t>(b & (mode | 3));
    }
    pictures.push_back(picture);
    palettes.push_back(palette);
  }

  const std::string path = TempName();
  {
    // The writer is destroyed at the end of this block, before the file size is read.
    auto writer = quarn::QuarnWriter::Create(path, options);
    Check(writer != nullptr);
    for (int f = 0; f < frames; ++f) Check(writer->AddFrame(pictures[f], palettes[f]));
    Check(writer->Close());
  }
  std::vector<uint8_t> file(static_cast<size_t>(std::filesystem::file_size(path)));
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  std::filesystem::remove(path);

  QuarnAnim* anim = QuarnOpenImage(file, 0, 0);
  Check(anim != nullptr);
  std::vector<uint8_t> target(picture.size(), 0);
  QuarnSetTarget(anim, 0, 0, options.width, options.height, target.data(), 0);
  // Pixels are compared only over the width and height rounded down to multiples of 4, so a 10 x 7
  // picture is checked over 8 x 4.
  const uint32_t w4 = options.width / 4 * 4;
  const uint32_t h4 = options.height / 4 * 4;
  // Decoding 2 * frames + 1 times expects playback to wrap around. With 3 frames, i = 0..6 checks
  // frames 0, 1, 2, 0, 1, 2, 0.
  for (int i = 0; i < 2 * frames + 1; ++i) {
    QuarnDecodeFrame(anim);
    // A read error fails the input in lossy mode as well.
    Check(anim->readError == 0);
    const int f = i % frames;
    if (!lossy) {
      for (uint32_t y = 0; y < h4; ++y) {
        Check(std::memcmp(&target[size_t{y} * options.width], &pictures[f][size_t{y} * options.width], w4) == 0);
      }
      // The whole 768-byte palette must match, including entries the input never changed.
      Check(std::memcmp(anim->palette, palettes[f].data(), 768) == 0);
    }
    QuarnAdvance(anim);
  }
  QuarnClose(anim);
  return 0;
}
