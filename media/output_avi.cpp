// The AVI output over our RIFF writer: full 8-bit frames with their palette changes, 24-bit
// frames, or each frame a JPEG picture; PCM sound in its own stream.
#include "media/output_avi.h"

#include "media/avi_writer.h"

namespace media {

namespace {

class RiffAviOutput final : public AviOutput {
 public:
  RiffAviOutput(std::unique_ptr<AviWriter> writer, AviVideoCoding coding, int quality)
      : writer_(std::move(writer)), coding_(coding), quality_(quality) {}

  bool PutFrame(const OutputFrame& frame) override {
    switch (coding_) {
      case AviVideoCoding::Indexed8:
        return writer_->PutIndexed(frame.pixels, frame.width, std::span<const uint8_t, 768>(frame.palette));
      case AviVideoCoding::Rgb24:
        return writer_->PutColour(frame.pixels, size_t{frame.width} * 4);
      case AviVideoCoding::Mjpeg:
        return false;
    }
    return false;
  }
  bool StartSound(uint32_t sampleRate, uint32_t bits, uint32_t channels, uint32_t leadSamples) override {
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
  [[maybe_unused]] int quality_;  // for MJPEG frames once they are written here
};

}  // namespace

std::unique_ptr<AviOutput> AviOutput::Create(const std::string& fileName, AviCodec codec, bool eightBit, int32_t width,
                                             int32_t height, uint32_t rateNumerator, uint32_t rateDenominator,
                                             int jpegQuality, std::string& error) {
  if (codec == AviCodec::Mjpeg) {
    error = "the MJPEG compressor is not available yet";
    return nullptr;
  }
  AviVideoFormat format;
  format.coding = codec == AviCodec::Mjpeg ? AviVideoCoding::Mjpeg
                  : eightBit               ? AviVideoCoding::Indexed8
                                           : AviVideoCoding::Rgb24;
  format.width = width;
  format.height = height;
  format.rateNumerator = rateNumerator;
  format.rateDenominator = rateDenominator;
  auto writer = AviWriter::Create(fileName, format, error);
  if (!writer) return nullptr;
  return std::make_unique<RiffAviOutput>(std::move(writer), format.coding, jpegQuality);
}

}  // namespace media
