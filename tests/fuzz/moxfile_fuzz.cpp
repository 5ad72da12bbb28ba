// Drives the buffered file layer with arbitrary file contents and arbitrary call sequences.
// Input: byte 0 picks the buffer size, byte 1 the length of the call script that follows; the
// rest is the file. Every call must keep the record's invariants, whatever the file holds.
#include <moxutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// The file every input rewrites; it goes when the process ends.
struct ScratchFile {
  // The name mixes this object's address with a random value, so fuzzing processes running at the
  // same time are unlikely to share one file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("moxfile-fuzz-" + std::to_string(reinterpret_cast<uintptr_t>(this) ^ std::random_device{}())))
                         .string();
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

// The static is built on the first call and destroyed when the process exits, which is when
// ScratchFile's destructor deletes the file.
const std::string& WorkFile() {
  static const ScratchFile file;
  return file.path;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// When the file is reading (writeState 0), bytes still unread in the buffer plus one partly read
// byte lie behind basePos. For example, 3 buffered bytes and bitCount 2 count as 4, so basePos
// must be at least 4.
void CheckInvariants(const MoxFile* file) {
  Check(file->bufferPos <= file->bufferEnd);
  Check(file->bitCount < 8);
  if (file->writeState == 0) {
    const uint64_t behind =
        uint64_t{file->bufferEnd - file->bufferPos} + (file->bitCount != 0 ? 1 : 0);
    Check(file->basePos >= behind);  // the position never wraps below zero
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Zero and -7 are in the table too, and the Check after MoxFileOpen requires a file to come back
  // for every entry.
  static constexpr int32_t kBufferSizes[] = {0, 1, 2, 3, 5, 8, 16, 64, 4096, -7};
  const int32_t bufferSize = kBufferSizes[data[0] % std::size(kBufferSizes)];
  // The script takes data[1] bytes, or fewer if the input is short. For example, data[1] 200 with
  // size 50 gives a script of 48 bytes and an empty file.
  const size_t scriptLength = std::min<size_t>(data[1], size - 2);
  const uint8_t* script = data + 2;
  const uint8_t* content = script + scriptLength;
  const size_t contentLength = size - 2 - scriptLength;
  {
    // The stream is closed at the end of this block, so the content is on disk before MoxFileOpen
    // reads it.
    std::ofstream out(WorkFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content), static_cast<std::streamsize>(contentLength));
  }
  MoxFile* file = MoxFileOpen(bufferSize, WorkFile().c_str(), MOXFILE_READWRITE);
  Check(file != nullptr);
  uint8_t bytes[300];
  char line[64];
  // Each call takes an opcode byte and an argument byte; an odd last script byte is ignored.
  for (size_t i = 0; i + 1 < scriptLength; i += 2) {
    const uint8_t op = script[i];
    const uint8_t arg = script[i + 1];
    switch (op % 16) {
      case 0:
        MoxFileGetBits(file, arg);
        break;
      case 1:
        // Multiplying by 0x01010101 repeats the argument byte across all four bytes, and the same
        // byte is used as the bit count.
        MoxFilePutBits(file, arg * 0x01010101u, arg);
        break;
      case 2:
        MoxFileGet8(file);
        break;
      case 3:
        MoxFileGet16(file);
        break;
      case 4:
        MoxFileGet32(file);
        break;
      case 5:
        MoxFileGet(file, bytes, arg);
        break;
      case 6:
        MoxFileGetNB(file, bytes, arg);
        break;
      case 7:
        // The length is capped at the script length, so the write never reads past the script
        // bytes. An argument of 200 with a 10-byte script writes 10 bytes.
        MoxFilePut(file, script, static_cast<uint32_t>(std::min<size_t>(arg, scriptLength)));
        break;
      case 8:
        MoxFilePutNB(file, script, static_cast<uint32_t>(std::min<size_t>(arg, scriptLength)));
        break;
      case 9:
        // Targets run from 0 to 7 bytes past the end of the original content.
        MoxFileSetPos(file, arg % (contentLength + 8));
        break;
      case 10:
        MoxFileAlign(file, arg % 16);
        break;
      case 11:
        MoxFileByteAlign(file);
        break;
      case 12:
        // arg % 64 keeps the requested length within the 64-byte line buffer.
        MoxFileGetLine(file, line, arg % sizeof(line));
        break;
      case 13:
        MoxFileFlush(file, 0);
        break;
      case 14:
        Check(MoxFileAtEnd(file) == (MoxFileGetPos(file) >= MoxFileSize(file)));
        break;
      case 15:
        MoxFilePut32(file, arg);
        break;
    }
    // Every call in the script is followed by these checks, so a break is caught right after the
    // call that caused it.
    CheckInvariants(file);
    Check(MoxFileSize(file) >= MoxFileGetPos(file));
  }
  MoxFileClose(file);
  return 0;
}
