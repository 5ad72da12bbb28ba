// Writing PCM WAV files.
#include "platform/wav_file.h"

#include <array>

namespace platform {
namespace {

// The header is 44 bytes: the 12-byte RIFF/WAVE preamble, the fmt chunk (8-byte chunk header plus
// a 16-byte body) and the 8-byte data chunk header.
constexpr uint32_t kHeaderBytes = 44;
// Data is capped here so that the file, header included, stays within what a 32-bit size field can
// count.
constexpr uint32_t kMaxData = 0xFFFFFFFFu - kHeaderBytes;

// Writes the low 16 bits little-endian, as RIFF needs; any higher bits of value are dropped.
void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

// Create writes this with a data size of 0, and Finish writes it again with the real size and the
// format_ held at that time. Example: 1001 data bytes give a RIFF size of 36 + 1001 + 1 = 1038.
std::array<uint8_t, kHeaderBytes> Header(const PcmFormat& format, uint32_t dataBytes) {
  std::array<uint8_t, kHeaderBytes> header{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                           'f', 'm', 't', ' ', 16, 0, 0, 0};
  // RIFF size: the rest of the file, with the pad byte an odd data chunk needs.
  Put32(&header[4], kHeaderBytes - 8 + dataBytes + (dataBytes & 1));
  Put16(&header[20], 1);  // PCM
  Put16(&header[22], format.channels);
  Put32(&header[24], format.sampleRate);
  Put32(&header[28], format.BytesPerSecond());
  Put16(&header[32], format.BlockAlign());
  Put16(&header[34], format.bitsPerSample);
  header[36] = 'd';
  header[37] = 'a';
  header[38] = 't';
  header[39] = 'a';
  // The data chunk size excludes the pad byte that the RIFF size counts.
  Put32(&header[40], dataBytes);
  return header;
}

}  // namespace

WavFile::~WavFile() { Finish(); }

bool WavFile::Create(const std::string& path, const PcmFormat& format) {
  // A file that is still open is finished first, so one object can write several files in turn.
  Finish();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    return false;
  }
  format_ = format;
  dataBytes_ = 0;
  failed_ = false;
  // The zero sizes only hold the place; Finish seeks back to offset 0 and replaces them.
  const auto header = Header(format_, 0);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    failed_ = true;
  }
  return !failed_;
}

bool WavFile::Write(std::span<const uint8_t> data) {
  if (file_ == nullptr || failed_) {
    return false;
  }
  // Once dataBytes_ reaches kMaxData, room is 0: non-empty data is dropped and false is returned,
  // while an empty span still returns true.
  const size_t room = kMaxData - dataBytes_;
  const size_t count = data.size() < room ? data.size() : room;
  if (count > 0 && std::fwrite(data.data(), 1, count, file_) != count) {
    failed_ = true;
    return false;
  }
  // count never exceeds room, so dataBytes_ stays at most kMaxData.
  dataBytes_ += static_cast<uint32_t>(count);
  return count == data.size();
}

bool WavFile::Full() const { return file_ == nullptr || failed_ || dataBytes_ == kMaxData; }

bool WavFile::Finish() {
  if (file_ == nullptr) {
    return true;
  }
  bool ok = !failed_;
  // An odd data size gets a zero pad byte after it, which the RIFF size written by Header already
  // counts.
  if ((dataBytes_ & 1) != 0) {
    ok = std::fputc(0, file_) != EOF && ok;
  }
  const auto header = Header(format_, dataBytes_);
  // ok gathers every failure, yet each later step still runs, so the header rewrite and fclose
  // happen even after a failed write.
  ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
       std::fwrite(header.data(), 1, header.size(), file_) == header.size() && ok;
  ok = std::fclose(file_) == 0 && ok;
  // Clearing file_ makes a second Finish, or the destructor's, return true without touching the
  // closed stream.
  file_ = nullptr;
  return ok;
}

}  // namespace platform
