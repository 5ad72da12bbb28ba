// Tolvek files: the whole input is the file, opened from memory with tracks of identifiers 0 to 3;
// every frame is walked and each opened track's sound decoded into a buffer with guard bytes
// after it, which must stay untouched.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "tolvek/tolvek_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tolvek::RegisterTracks(std::array<uint32_t, 4>{0, 1, 2, 3});
  std::string error;
  auto file = tolvek::File::OpenMemory(std::span<const uint8_t>(data, size), tolvek::kOpenKeepTracks, error);
  if (!file) return 0;
  constexpr uint8_t kGuard = 0xA5;
  constexpr size_t kGuardBytes = 16;
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t walked = 0;
    do {
      for (tolvek::SoundTrack& track : file->OpenedTracks()) {
        // A small buffer keeps each run quick; the decoder must stop at its end.
        const size_t room = std::min<size_t>(track.bufferSize, 1 << 16);
        std::vector<uint8_t> buffer(room + kGuardBytes, kGuard);
        const size_t got = file->DecodeSound(track, std::span<uint8_t>(buffer).first(room));
        if (got > room) std::abort();
        for (size_t i = room; i < buffer.size(); ++i) {
          if (buffer[i] != kGuard) std::abort();
        }
      }
      (void)file->PictureBytes();
    } while (++walked < 64 && file->NextFrame());
    file->Rewind();
  }
  return 0;
}
