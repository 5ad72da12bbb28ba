// The blitter: modes, palette intake with its version counters, and the copy of a rectangle.
#include "blit/blitter.h"

#include <cstring>
#include <new>

#include "blit/blit_rows.h"
#include "blit/colour_tables.h"

namespace blit {
namespace {

// Bit 31 alone marks 16-bit output, so flags with the top bits 01 stay 8-bit; both top bits set
// (kLayoutBits) choose 5-6-5 in PrepareTables, bit 31 alone 5-5-5.
constexpr uint32_t kSixteenBits = 0x80000000u;
constexpr uint32_t kLayoutBits = 0xC0000000u;

// Modes 6-9 are the 16-bit twins of 0-3, so Base folds them onto 0-3: Smooth16 (9) gives 3, which
// lets Scale and the smoothing test treat both depths alike.
bool IsSixteen(BlitMode mode) { return static_cast<uint32_t>(mode) >= 6; }
uint32_t Base(BlitMode mode) { return static_cast<uint32_t>(mode) % 6; }

}  // namespace

// For example kFourBytes | kWideComponents gives 256 x 4 x 2 = 2048 bytes, and layout 0 gives 768.
size_t PaletteBytes(uint32_t layout) {
  const size_t entry = (layout & kFourBytes) ? 4 : 3;
  return 256 * entry * ((layout & kWideComponents) ? 2 : 1);
}

// Smoothed wins over interlaced, which wins over doubled, so kSmoothed | kDoubled gives 3; bit 31
// then adds 6, so kRgb565 | kInterlaced gives 8 (Interlace16). The values 4 and 5 are never
// produced.
BlitMode ModeOf(uint32_t flags) {
  uint32_t mode = (flags & kSmoothed) ? 3 : (flags & kInterlaced) ? 2 : (flags & kDoubled) ? 1 : 0;
  if ((flags & kSixteenBits) != 0) mode += 6;
  return static_cast<BlitMode>(mode);
}

Blitter::Blitter(uint32_t flags) : flags_(flags), mode_(ModeOf(flags)) {}
Blitter::~Blitter() = default;

// A failed table allocation in Allocate returns null, and the unique_ptr frees whatever tables
// were already made.
std::unique_ptr<Blitter> Blitter::Create(uint32_t flags) {
  std::unique_ptr<Blitter> blitter(new (std::nothrow) Blitter(flags));
  if (blitter == nullptr || !blitter->Allocate()) return nullptr;
  return blitter;
}

// Modes 0-2 get no tables at all, which is why SetPalette ignores them; 16-bit modes and mode 3
// get the palette store, and only modes 3 and 9 get a 65536-entry pair table. Everything starts
// zero-filled.
bool Blitter::Allocate() {
  const bool smoothing = Base(mode_) == 3;
  if (IsSixteen(mode_) || smoothing) {
    palette_.reset(new (std::nothrow) uint8_t[768]());
    if (palette_ == nullptr) return false;
  }
  if (IsSixteen(mode_)) {
    colours_.reset(new (std::nothrow) uint16_t[256]());
    if (colours_ == nullptr) return false;
  }
  if (mode_ == BlitMode::Smooth8) {
    smoothing8_.reset(new (std::nothrow) uint8_t[65536]());
    if (smoothing8_ == nullptr) return false;
  }
  if (mode_ == BlitMode::Smooth16) {
    smoothing16_.reset(new (std::nothrow) uint16_t[65536]());
    if (smoothing16_ == nullptr) return false;
  }
  return true;
}

bool Blitter::SixteenBit() const { return IsSixteen(mode_); }
int Blitter::Scale() const { return Base(mode_) == 0 ? 1 : 2; }
int Blitter::BytesPerPixel() const { return IsSixteen(mode_) ? 2 : 1; }

std::span<const uint8_t> Blitter::Palette() const {
  return palette_ ? std::span<const uint8_t>(palette_.get(), 768) : std::span<const uint8_t>();
}
std::span<const uint16_t> Blitter::ColourTable() const {
  return colours_ ? std::span<const uint16_t>(colours_.get(), 256) : std::span<const uint16_t>();
}
std::span<const uint8_t> Blitter::SmoothingTable8() const {
  return smoothing8_ ? std::span<const uint8_t>(smoothing8_.get(), 65536) : std::span<const uint8_t>();
}
std::span<const uint16_t> Blitter::SmoothingTable16() const {
  return smoothing16_ ? std::span<const uint16_t>(smoothing16_.get(), 65536) : std::span<const uint16_t>();
}

void Blitter::SetPalette(std::span<const uint8_t> palette, uint32_t layout, ServiceCall service,
                         void* serviceContext) {
  // A short span leaves every version and force_ untouched.
  if (palette_ == nullptr || palette.size() < PaletteBytes(layout)) return;
  const size_t wide = (layout & kWideComponents) ? 2 : 1;
  const size_t entry = ((layout & kFourBytes) ? 4 : 3) * wide;
  // Byte offsets in one entry, counted in components of `wide` bytes: for kScreenPaletteLayout
  // (entry 4, not wide) blue is at 0, green at 1, red at 2; kFourBytes | kPadFirst gives red 1,
  // green 2, blue 3.
  const size_t first = ((layout & kFourBytes) && (layout & kPadFirst)) ? wide : 0;
  const size_t redAt = first + ((layout & kBlueFirst) ? 2 * wide : 0);
  const size_t blueAt = first + ((layout & kBlueFirst) ? 0 : 2 * wide);
  uint8_t converted[768];
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t* from = palette.data() + i * entry;
    converted[3 * i] = from[redAt];
    converted[3 * i + 1] = from[first + wide];
    converted[3 * i + 2] = from[blueAt];
  }
  // force_ starts true because the freshly zeroed store would otherwise match an all-zero first
  // palette and skip the build; afterwards an identical palette returns before the version is
  // bumped.
  if (!force_ && std::memcmp(converted, palette_.get(), 768) == 0) return;
  ++paletteVersion_;
  std::memcpy(palette_.get(), converted, 768);
  PrepareTables(service, serviceContext);
  force_ = false;
}

// Each table is rebuilt only while its version lags paletteVersion_.
void Blitter::PrepareTables(ServiceCall service, void* serviceContext) {
  const std::span<const uint8_t, 768> palette(palette_.get(), 768);
  const Layout16 layout = (flags_ & kLayoutBits) == kLayoutBits ? Layout16::Rgb565 : Layout16::Rgb555;
  if (colours_ && colourTableVersion_ != paletteVersion_) {
    BuildColourTable(palette, layout, std::span<uint16_t, 256>(colours_.get(), 256));
    colourTableVersion_ = paletteVersion_;
  }
  // The service call brackets only the 65536-entry build, the slow step; the colour table above is
  // built without it.
  const int kind = smoothing8_ ? 8 : smoothing16_ ? 16 : 0;
  if (kind != 0 && (smoothingTableVersion_ != paletteVersion_ || smoothingKind_ != kind)) {
    if (service != nullptr) service(serviceContext);
    if (kind == 8) {
      BuildSmoothingTable8(palette, std::span<uint8_t, 65536>(smoothing8_.get(), 65536));
    } else {
      BuildSmoothingTable16(palette, layout, std::span<uint16_t, 65536>(smoothing16_.get(), 65536));
    }
    if (service != nullptr) service(serviceContext);
    smoothingTableVersion_ = paletteVersion_;
    smoothingKind_ = kind;
  }
}

void Blitter::Blit(uint8_t* destination, ptrdiff_t destinationPitch, int destinationX, int destinationY,
                   const uint8_t* source, ptrdiff_t sourcePitch, int sourceX, int sourceY, int width,
                   int height) const {
  if (width <= 0 || height <= 0 || destination == nullptr || source == nullptr) return;
  const BlitRows& rows = BlitRowTable().Active();
  const ptrdiff_t scale = Scale();
  const ptrdiff_t bytes = BytesPerPixel();
  // The source offset is in single bytes; the destination offset is scaled, so in 2x 16-bit modes
  // x advances 2 x 2 bytes per source pixel and y two output rows.
  const uint8_t* in = source + static_cast<ptrdiff_t>(sourceY) * sourcePitch + sourceX;
  uint8_t* out = destination + scale * static_cast<ptrdiff_t>(destinationY) * destinationPitch +
                 scale * bytes * destinationX;
  // In 2x modes each source row covers two output rows: Double modes copy the first to the second,
  // Interlace modes leave the second untouched, Smooth modes write both.
  const ptrdiff_t outStep = scale * destinationPitch;
  for (int y = 0; y < height; ++y, in += sourcePitch, out += outStep) {
    switch (mode_) {
      case BlitMode::Copy8:
        std::memcpy(out, in, static_cast<size_t>(width));
        break;
      case BlitMode::Double8:
        rows.double8(out, in, width);
        std::memcpy(out + destinationPitch, out, 2 * static_cast<size_t>(width));
        break;
      case BlitMode::Interlace8:
        rows.double8(out, in, width);
        break;
      case BlitMode::Smooth8:
        // For the rectangle's first row the row itself is passed as `above`, so its upper
        // neighbour is the pixel itself.
        rows.smooth8(out, out + destinationPitch, in, y > 0 ? in - sourcePitch : in, width, smoothing8_.get());
        break;
      case BlitMode::Convert16:
        rows.convert16(out, in, width, colours_.get());
        break;
      case BlitMode::Double16:
        rows.double16(out, in, width, colours_.get());
        std::memcpy(out + destinationPitch, out, 4 * static_cast<size_t>(width));
        break;
      case BlitMode::Interlace16:
        rows.double16(out, in, width, colours_.get());
        break;
      case BlitMode::Smooth16:
        rows.smooth16(out, out + destinationPitch, in, y > 0 ? in - sourcePitch : in, width, smoothing16_.get());
        break;
    }
  }
}

std::string Blitter::Name() const {
  // Indexed by mode number; entries 4 and 5 fill the gap between the 8-bit and 16-bit modes, which
  // ModeOf never produces.
  static constexpr const char* kNames[] = {"8-bit 1x",  "8-bit 2x",  "8-bit 2x Interlaced",  "8-bit 2x Smoothing", "", "",
                                           "16-bit 1x", "16-bit 2x", "16-bit 2x Interlaced", "16-bit 2x Smoothing"};
  std::string name = kNames[static_cast<uint32_t>(mode_)];
  const bool vectorCode = base::BestVectorLevel() != base::VectorLevel::Scalar && base::VectorCodeAllowed();
  // Only the doubled and interlaced modes get the suffix, and only when some vector level above
  // scalar exists and vector code is allowed.
  if ((Base(mode_) == 1 || Base(mode_) == 2) && vectorCode) name += " using MMX";
  return name;
}

}  // namespace blit
