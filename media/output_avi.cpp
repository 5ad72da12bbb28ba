// The AVI output over our RIFF writer: full 8-bit frames with their palette changes, 24-bit
// frames, or each frame a JPEG picture; PCM sound in its own stream.
#include "media/output_avi.h"

#include "media/avi_writer.h"
#include "media/picture_jpeg.h"

namespace media {

namespace {

// Owns the AviWriter and forwards every call to it; the coding fixed at creation decides which of
// the writer's frame calls PutFrame uses for the whole life of the output.
class RiffAviOutput final : public AviOutput {
 public:
  RiffAviOutput(std::unique_ptr<AviWriter> writer, AviVideoCoding coding, int quality)
      : writer_(std::move(writer)), coding_(coding), quality_(quality) {}

  AviFrameResult PutFrame(const OutputFrame& frame) override {
    bool written = false;
    switch (coding_) {
      case AviVideoCoding::Indexed8:
        // Indexed8 hands over the packed 8-bit rows together with the 768-byte palette on every
        // frame, so palette changes travel with the frame that uses them.
        written = writer_->PutIndexed(frame.pixels, frame.width, std::span<const uint8_t, 768>(frame.palette));
        break;
      case AviVideoCoding::Rgb24:
        // Rgb24 passes the row length in bytes at 4 bytes per pixel, e.g. 1280 bytes for a
        // 320-pixel row.
        written = writer_->PutColour(frame.pixels, size_t{frame.width} * 4);
        break;
      case AviVideoCoding::Mjpeg: {
        const std::vector<uint8_t> jpeg = EncodeOutputJpeg(frame, quality_);
        // An empty JPEG returns Skipped before the writer is touched, so nothing reaches the file
        // and it stays usable; only a writer call returning false gives Failed.
        if (jpeg.empty()) return AviFrameResult::Skipped;
        written = writer_->PutJpeg(jpeg);
        break;
      }
    }
    return written ? AviFrameResult::Written : AviFrameResult::Failed;
  }
  bool StartSound(uint32_t sampleRate, uint32_t bits, uint32_t channels, uint32_t leadSamples) override {
    // More than two channels are refused before the writer sees the format, so channels always
    // fits the 16-bit field after the cast.
    if (channels > 2) return false;
    AviSoundFormat format;
    format.sampleRate = sampleRate;
    format.bits = static_cast<uint16_t>(bits);
    format.channels = static_cast<uint16_t>(channels);
    format.leadSamples = leadSamples;
    return writer_->AddSound(format);
  }
  size_t PutSound(std::span<const uint8_t> pcm) override { return writer_->PutSound(pcm); }
  bool Close() override { return writer_->Close(); }
  uint64_t Size() const override { return writer_->Size(); }

 private:
  std::unique_ptr<AviWriter> writer_;
  AviVideoCoding coding_;
  int quality_;
};

// The compressor is tried on a small picture before the file is started, so one that cannot
// code at all is reported as such rather than as a frame lost later.
bool CompressorWorks(int quality) {
  // A 16 × 16 mid-grey picture, 4 bytes per pixel and 64 bytes per row, coded at the caller's
  // quality; an empty result means the compressor codes nothing.
  const std::vector<uint8_t> grey(16 * 16 * 4, 128);
  return !EncodeJpeg(JpegSourceRows{grey, 16, 16, 16 * 4, 4, false}, quality).empty();
}

}  // namespace

std::unique_ptr<AviOutput> AviOutput::Create(const std::string& fileName, AviCodec codec, bool eightBit, int32_t width,
                                             int32_t height, uint32_t rateNumerator, uint32_t rateDenominator,
                                             int jpegQuality, AviStartFailure& failure, std::string& error) {
  AviVideoFormat format;
  // The Mjpeg codec wins whatever the depth; otherwise eightBit picks indexed or 24-bit frames.
  format.coding = codec == AviCodec::Mjpeg ? AviVideoCoding::Mjpeg
                  : eightBit               ? AviVideoCoding::Indexed8
                                           : AviVideoCoding::Rgb24;
  format.width = width;
  format.height = height;
  format.rateNumerator = rateNumerator;
  format.rateDenominator = rateDenominator;
  failure = AviStartFailure::None;
  // The checks run in order (the format, then the compressor for Mjpeg only, then the file), so no
  // file is created when either of the first two fails; each failure sets failure and returns
  // null.
  if (!AviWriter::FormatAllowed(format, error)) {
    failure = AviStartFailure::Refused;
    return nullptr;
  }
  if (codec == AviCodec::Mjpeg && !CompressorWorks(jpegQuality)) {
    error = "The JPEG compressor codes no pictures.";
    failure = AviStartFailure::Codec;
    return nullptr;
  }
  auto writer = AviWriter::Create(fileName, format, error);
  if (!writer) {
    failure = AviStartFailure::File;
    return nullptr;
  }
  return std::make_unique<RiffAviOutput>(std::move(writer), format.coding, jpegQuality);
}

}  // namespace media
