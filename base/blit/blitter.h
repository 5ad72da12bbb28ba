#pragma once
// The blitter: copies rectangles of an 8-bit palettised picture to a display surface of 8 or 16
// bits per pixel, unscaled or doubled, doubled with interlacing, or doubled with smoothing. It
// keeps the tables that depend on the palette (index to 16-bit colour, pairwise averages for
// smoothing) and rebuilds them only when a different palette arrives.
//
// The playback library exports it as QuarnBlitCreate/Palette/Blit/Name/Free; the platform's
// display uses this class directly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace blit {

// Creation flags. Bits 31-30 choose 16-bit output (10: 5-5-5, 11: 5-6-5); 01 is not a layout
// and means 8-bit output.
inline constexpr uint32_t kDoubled = 0x2;     // every source pixel becomes 2 x 2 output pixels
inline constexpr uint32_t kSmoothed = 0x4;    // doubled with smoothing
inline constexpr uint32_t kInterlaced = 0x8;  // doubled across, on every second output row only
inline constexpr uint32_t kRgb555 = 0x80000000u;
inline constexpr uint32_t kRgb565 = 0xC0000000u;

// Palette layout flags: how the caller's 256 entries are laid out.
inline constexpr uint32_t kWideComponents = 0x1;  // each component 2 bytes (the first counts), entries twice as long
inline constexpr uint32_t kBlueFirst = 0x2;       // red and blue exchanged
inline constexpr uint32_t kFourBytes = 0x4;       // 4 bytes per entry, else 3
inline constexpr uint32_t kPadFirst = 0x8;        // with kFourBytes: a pad byte, then the colours in bytes 1-3
// The layout the screen's palette record uses: 4-byte entries blue, green, red, pad.
inline constexpr uint32_t kScreenPaletteLayout = kFourBytes | kBlueFirst;

// Bytes of a palette of 256 entries in `layout`.
size_t PaletteBytes(uint32_t layout);

// Modes, numbered as their names are listed: 0-3 write 8 bits, 6-9 16 bits.
enum class BlitMode : uint32_t {
  Copy8 = 0,
  Double8 = 1,
  Interlace8 = 2,
  Smooth8 = 3,
  Convert16 = 6,
  Double16 = 7,
  Interlace16 = 8,
  Smooth16 = 9,
};

BlitMode ModeOf(uint32_t flags);

// Called before and after the long smoothing-table build so that audio keeps flowing.
using ServiceCall = void (*)(void* context);

class Blitter {
 public:
  // Null when memory runs out. The tables stay empty until the first palette.
  static std::unique_ptr<Blitter> Create(uint32_t flags);
  ~Blitter();
  Blitter(const Blitter&) = delete;
  Blitter& operator=(const Blitter&) = delete;

  uint32_t Flags() const { return flags_; }
  BlitMode Mode() const { return mode_; }
  bool SixteenBit() const;
  int Scale() const;          // 1 or 2 output pixels per source pixel across
  int BytesPerPixel() const;  // of the output

  // Takes the caller's palette (PaletteBytes(layout) bytes; a shorter span is ignored). Modes
  // 0-2 need none and ignore it. The same palette again rebuilds nothing; the first one after
  // creation always builds. `service` runs before and after a smoothing-table build.
  void SetPalette(std::span<const uint8_t> palette, uint32_t layout, ServiceCall service = nullptr,
                  void* serviceContext = nullptr);

  // Copies the width x height rectangle of `source` whose top-left pixel is (sourceX, sourceY)
  // to `destination`. Pitches are in bytes and may be negative (rows upwards in memory). In the
  // 1x modes the first output pixel is (destinationX, destinationY); in the 2x modes it is
  // (2 x destinationX, 2 x destinationY). The caller guarantees the rectangles lie inside both
  // pictures; nothing is checked here. A width or height of 0 or less copies nothing.
  void Blit(uint8_t* destination, ptrdiff_t destinationPitch, int destinationX, int destinationY,
            const uint8_t* source, ptrdiff_t sourcePitch, int sourceX, int sourceY, int width,
            int height) const;

  // "8-bit 1x" ... "16-bit 2x Smoothing"; the doubled and interlaced modes add " using MMX"
  // while vector code is in use.
  std::string Name() const;

  // Bookkeeping the tests read.
  uint32_t PaletteVersion() const { return paletteVersion_; }
  uint32_t ColourTableVersion() const { return colourTableVersion_; }
  uint32_t SmoothingTableVersion() const { return smoothingTableVersion_; }
  int SmoothingTableKind() const { return smoothingKind_; }  // 8, 16, or 0 before a build
  std::span<const uint8_t> Palette() const;                  // 768 bytes r, g, b (empty in modes 0-2)
  std::span<const uint16_t> ColourTable() const;             // 256 entries (16-bit modes)
  std::span<const uint8_t> SmoothingTable8() const;          // 65536 entries (mode 3)
  std::span<const uint16_t> SmoothingTable16() const;        // 65536 entries (mode 9)

 private:
  explicit Blitter(uint32_t flags);
  bool Allocate();
  void PrepareTables(ServiceCall service, void* serviceContext);

  uint32_t flags_;
  BlitMode mode_;
  uint32_t paletteVersion_ = 0;
  uint32_t colourTableVersion_ = 0;
  uint32_t smoothingTableVersion_ = 0;
  int smoothingKind_ = 0;
  bool force_ = true;
  std::unique_ptr<uint8_t[]> palette_;         // 768 bytes r, g, b
  std::unique_ptr<uint16_t[]> colours_;        // 256 entries
  std::unique_ptr<uint8_t[]> smoothing8_;      // 256 x 256
  std::unique_ptr<uint16_t[]> smoothing16_;    // 256 x 256
};

}  // namespace blit
