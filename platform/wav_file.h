#pragma once
// A PCM WAV file written as data arrives; the header gets its sizes when the file is finished.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "platform/audio.h"

namespace platform {

class WavFile {
 public:
  WavFile() = default;
  ~WavFile();  // finishes the file
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Creates the file (host path); the format may still change until the first Write().
  bool Create(const std::string& path, const PcmFormat& format);
  void SetFormat(const PcmFormat& format) { format_ = format; }
  // Appends sample data; data that would take the file past 4 GiB is dropped.
  bool Write(std::span<const uint8_t> data);
  // Writes the header with the final sizes and closes the file.
  bool Finish();
  bool IsOpen() const { return file_ != nullptr; }
  // Nothing more can be written (size limit reached, or a write failed).
  bool Full() const;

 private:
  std::FILE* file_ = nullptr;
  PcmFormat format_;
  uint32_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace platform
