#pragma once
// The output writer (OGFile...) for C++ callers: how an output name picks its kind, how still
// picture sequences are numbered, how much sound an AVI takes ahead of its pictures, and
// creating an output with the choices the C entry point leaves to a dialog (the AVI compressor).

#include <moxutil.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/path.h"

namespace media {

// The kind codes of the output record.
enum class OutputKind : int32_t {
  Flic = 0,
  Bmp = 1,
  Jpeg = 2,
  Tga = 3,
  Tiff = 4,
  Pcx = 5,
  Gif = 6,
  Png = 7,
  Avi = 128,
};

// The kind an output name asks for (extension letters compared without case), or nothing when
// the name's extension or the colour depth is one no writer takes.
std::optional<OutputKind> ChooseOutputKind(std::string_view name, bool eightBit);

// Still-picture sequences: the extension is taken off, a zero-padded number put in and the
// extension put back, the field as wide as the frame count needs (a single frame keeps the name).
int NumberDigits(uint32_t frameCount);
std::string NumberedName(std::string_view name, uint32_t frameCount, uint32_t index);
// The same as a printf pattern ("frame%03i.bmp"; any '%' of the name doubled).
std::string NumberedNamePattern(std::string_view name, uint32_t frameCount);

// The sound of an AVI: PCM kept a fixed lead (about three quarters of a second) ahead of the
// pictures, and never more than the pictures' length in all.
class SoundLead {
 public:
  // False for formats no PCM stream holds (no rate, bits other than 8 or 16, no channels) or
  // a zero frame rate.
  bool Start(uint32_t frameCount, uint32_t rateNumerator, uint32_t rateDenominator, uint32_t sampleRate,
             uint32_t bits, uint32_t channels);
  // Bytes due before the next picture.
  uint32_t Due() const;
  // Records a submission of `bytes`; the whole blocks of it, which are written.
  uint32_t Submitted(uint32_t bytes);

  uint32_t BlockBytes() const { return block_; }
  uint32_t BytesPerSecond() const { return bytesPerSecond_; }
  uint32_t LeadSamples() const { return leadSamples_; }
  uint64_t Remaining() const { return remaining_; }

 private:
  uint32_t rateNumerator_ = 0;
  uint32_t rateDenominator_ = 0;
  uint32_t block_ = 0;
  uint32_t bytesPerSecond_ = 0;
  uint32_t leadSamples_ = 0;
  uint64_t lead_ = 0;
  uint64_t remaining_ = 0;
  uint64_t submitted_ = 0;
  uint64_t submissions_ = 0;
};

// The compressor of AVI output: full frames, or each frame a JPEG picture.
enum class AviCodec { Raw, Mjpeg };

// The arguments of OGFileCreate, plus what the C entry point cannot say.
struct OutputRequest {
  std::string name;
  uint32_t frameCount = 1;
  uint32_t rateNumerator = 15;
  uint32_t rateDenominator = 1;
  int32_t width = 0;
  int32_t height = 0;
  int32_t sourceStride = 0;  // pixels per source row; 0: the width
  MoxMessageCallback callback = nullptr;
  uint32_t flags = 0;
  uint32_t colourMode = 0;
  // Unset: the user's "Mox Video Tools"/"AVICodec" setting (AviOutputCodec).
  std::optional<AviCodec> codec;
  platform::NameLookup lookup = platform::NameLookup::Legacy;
};

// OGFileCreate with every choice given.
OGFile* CreateOutput(const OutputRequest& request);
// Whether a write to the output has failed so far.
bool OutputFailed(const OGFile* output);
// Closes the output without keeping anything: no file is left under the output's names.
void AbandonOutput(OGFile* output);

// The quality of JPEG output: the "Mox Video Tools"/"JPEGLevel" setting, 100 when unset, kept
// within 1-100.
int JpegOutputQuality();

// The compressor of AVI output when the caller names none: the "Mox Video Tools"/"AVICodec"
// setting, "raw" or "mjpeg" (letters compared without case); raw when unset or unknown.
AviCodec AviOutputCodec();

}  // namespace media
