#pragma once
// The AVI output of the output writer: frames as the writer holds them, coded as the chosen
// compressor says, with an optional PCM sound stream.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "media/output_pictures.h"
#include "media/output_writer.h"

namespace media {

// Why an AVI output could not be started: a size or rate the file cannot hold, a compressor
// that codes nothing, or a file that could not be created or written.
enum class AviStartFailure { None, Refused, Codec, File };

// What became of a frame: written; skipped because the compressor could not code it (the file
// stays usable); or lost to a failed write (the file is not).
enum class AviFrameResult { Written, Skipped, Failed };

class AviOutput {
 public:
  virtual ~AviOutput() = default;
  // Null with `failure` and `error` set when the file cannot be started.
  static std::unique_ptr<AviOutput> Create(const std::string& fileName, AviCodec codec, bool eightBit, int32_t width,
                                           int32_t height, uint32_t rateNumerator, uint32_t rateDenominator,
                                           int jpegQuality, AviStartFailure& failure, std::string& error);
  virtual AviFrameResult PutFrame(const OutputFrame& frame) = 0;
  // The sound stream; before the first frame only.
  virtual bool StartSound(uint32_t sampleRate, uint32_t bits, uint32_t channels, uint32_t leadSamples) = 0;
  virtual size_t PutSound(std::span<const uint8_t> pcm) = 0;
  // Completes the file; false when anything failed to reach it.
  virtual bool Close() = 0;
  virtual uint64_t Size() const = 0;
};

}  // namespace media
