// The output writer's choices made from its arguments alone: the kind, the numbered names, the
// sound's lead over the pictures and the JPEG quality.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "media/output_writer.h"
#include "platform/settings.h"

namespace media {

namespace {

// Where the extension starts (at its dot) in the last component of `name`; npos for none.
size_t ExtensionStart(std::string_view name) {
  // Only a dot after the last slash or backslash counts: "out.d/clip" gives npos while
  // "a/clip.avi" gives 6. A name ending in a dot gives that dot, whose one-character extension
  // matches no row.
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string_view::npos;
  return dot;
}

bool SameLetters(std::string_view a, std::string_view b) {
  // Compares without case; each char goes through unsigned char so bytes above 127 are valid
  // arguments to toupper.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

struct KindRow {
  std::string_view extension;
  OutputKind kind;
  bool eightBitOnly;
};

// Extensions include their dot; rows marked eightBitOnly refuse true-colour input.
constexpr std::array<KindRow, 9> kKinds = {{
    {".FLC", OutputKind::Flic, true},
    {".AVI", OutputKind::Avi, false},
    {".BMP", OutputKind::Bmp, false},
    {".JPG", OutputKind::Jpeg, false},
    {".TGA", OutputKind::Tga, false},
    {".TIF", OutputKind::Tiff, false},
    {".PCX", OutputKind::Pcx, true},
    {".GIF", OutputKind::Gif, true},
    {".PNG", OutputKind::Png, false},
}};

}  // namespace

std::optional<OutputKind> ChooseOutputKind(std::string_view name, bool eightBit) {
  const size_t dot = ExtensionStart(name);
  // With no extension, 8-bit input becomes a FLIC (the output writer then adds ".flc") and true
  // colour is refused.
  if (dot == std::string_view::npos) {
    if (eightBit) return OutputKind::Flic;
    return std::nullopt;
  }
  const std::string_view extension = name.substr(dot);
  for (const KindRow& row : kKinds) {
    if (!SameLetters(extension, row.extension)) continue;
    // The first matching row decides: a match that needs 8-bit input refuses true colour instead
    // of looking further.
    if (row.eightBitOnly && !eightBit) return std::nullopt;
    return row.kind;
  }
  return std::nullopt;
}

// The width of the number field; zero or one frame gives 0, which keeps the name unnumbered, and
// e.g. 250 frames give 3.
int NumberDigits(uint32_t frameCount) {
  if (frameCount >= 10000) return 5;
  if (frameCount >= 1000) return 4;
  if (frameCount >= 100) return 3;
  if (frameCount >= 10) return 2;
  if (frameCount >= 2) return 1;
  return 0;
}

std::string NumberedName(std::string_view name, uint32_t frameCount, uint32_t index) {
  const int digits = NumberDigits(frameCount);
  if (digits == 0) return std::string(name);
  // Without an extension the number goes at the end; e.g. "clip.bmp" with 250 frames and index 7
  // gives "clip007.bmp".
  const size_t dot = std::min(ExtensionStart(name), name.size());
  char number[16];
  std::snprintf(number, sizeof number, "%0*u", digits, index);
  return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

std::string NumberedNamePattern(std::string_view name, uint32_t frameCount) {
  std::string escaped;
  for (char c : name) {
    escaped += c;
    // Each '%' is doubled so the pattern prints the name literally; e.g. "a%b.bmp" with 20 frames
    // gives "a%%b%02i.bmp".
    if (c == '%') escaped += '%';
  }
  const int digits = NumberDigits(frameCount);
  if (digits == 0) return escaped;
  const size_t dot = std::min(ExtensionStart(escaped), escaped.size());
  return escaped.substr(0, dot) + "%0" + std::to_string(digits) + "i" + escaped.substr(dot);
}

bool SoundLead::Start(uint32_t frameCount, uint32_t rateNumerator, uint32_t rateDenominator, uint32_t sampleRate,
                      uint32_t bits, uint32_t channels) {
  if (rateNumerator == 0 || rateDenominator == 0 || sampleRate == 0 || (bits != 8 && bits != 16) ||
      channels == 0 || channels > 8) {
    return false;
  }
  // Bytes per sample frame, e.g. 16-bit stereo gives 4; the bytes per second must fit in 32 bits.
  block_ = bits * channels / 8;
  const uint64_t perSecond = uint64_t{sampleRate} * block_;
  if (perSecond > UINT32_MAX) return false;
  bytesPerSecond_ = static_cast<uint32_t>(perSecond);
  rateNumerator_ = rateNumerator;
  rateDenominator_ = rateDenominator;
  // Three quarters of a second of samples rounded up to a multiple of 4: 44100 Hz gives 33075 + 3
  // = 33078, masked to 33076.
  leadSamples_ = static_cast<uint32_t>((uint64_t{sampleRate} * 3 / 4 + 3) & ~uint64_t{3});
  lead_ = uint64_t{leadSamples_} * block_;
  // The sound bytes matching the pictures' length, trimmed to whole blocks; e.g. 150 frames at
  // 15/1 with 176400 bytes per second give 1764000.
  const uint64_t total = uint64_t{frameCount} * rateDenominator * bytesPerSecond_ / rateNumerator;
  remaining_ = total - total % block_;
  submitted_ = 0;
  submissions_ = 0;
  return true;
}

uint32_t SoundLead::Due() const {
  if (block_ == 0) return 0;
  // Each recorded submission moves the target on by one frame's worth above the lead; at 15/1 and
  // 176400 bytes per second the first call asks for the whole lead, 132304 bytes, and once those
  // are submitted the next asks for 11760.
  const uint64_t wanted = uint64_t{bytesPerSecond_} * submissions_ * rateDenominator_ / rateNumerator_ + lead_;
  const uint64_t due = wanted > submitted_ ? wanted - submitted_ : 0;
  // The last bound is the largest multiple of the block that fits in 32 bits.
  return static_cast<uint32_t>(std::min<uint64_t>({due, remaining_, UINT32_MAX - UINT32_MAX % block_}));
}

uint32_t SoundLead::Submitted(uint32_t bytes) {
  if (block_ == 0) return 0;
  // A partial block is dropped from the count, and remaining stops at zero rather than wrapping.
  const uint32_t taken = bytes - bytes % block_;
  submitted_ += taken;
  remaining_ -= std::min<uint64_t>(taken, remaining_);
  ++submissions_;
  return taken;
}

int JpegOutputQuality() {
  return std::clamp(platform::GetSettingInt("Mox Video Tools", "JPEGLevel", 100), 1, 100);
}

AviCodec AviOutputCodec() {
  const std::string value = platform::GetSettingString("Mox Video Tools", "AVICodec", "raw");
  return SameLetters(value, "mjpeg") ? AviCodec::Mjpeg : AviCodec::Raw;
}

}  // namespace media
