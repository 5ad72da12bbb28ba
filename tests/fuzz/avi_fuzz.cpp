// AVI files through our reader: the frames of the first video stream (up to 64, then a reset
// and one more) and the PCM sound of the first sound stream, from arbitrary bytes written to a
// file. Damaged files must fail or lose frames, never read outside their buffers.
#include <moxutil.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/frame_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/avi_fuzz_" + std::to_string(::getpid()) + ".avi";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::string error;
  if (auto reader = media::OpenFrameInput(path, media::NameMode::Literal, error)) {
    const media::FrameFacts facts = reader->Facts();
    media::Picture picture;
    uint32_t frames = 0;
    while (frames < 64 && reader->Get(picture, error)) {
      if (picture.Width() != facts.width || picture.Height() != facts.height) __builtin_trap();
      ++frames;
    }
    if (frames > facts.frames) __builtin_trap();
    reader->Reset(error);
    reader->Get(picture, error);
  }
  if (SoundSource* sound = SFileOpen(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)) {
    std::vector<uint8_t> block(4096);
    for (int i = 0; i < 64 && SFileGet(sound, block.data(), static_cast<uint32_t>(block.size())) > 0; ++i) {
    }
    SFileClose(sound);
  }
  std::remove(path.c_str());
  return 0;
}
