#pragma once
// Still pictures of 8-bit palettised frames: each format's content test and parser. The
// parsers check the size against the shared limits before allocating, and give one clear
// error instead of half a picture.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/frame_reader.h"

namespace media {

bool IsPng(std::span<const uint8_t> head);
bool IsGif(std::span<const uint8_t> head);
bool IsBmp(std::span<const uint8_t> head);

// What a picture's header says: the facts the frame input asks of the image layer.
struct PictureInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bitsPerPixel = 0;     // all planes or channels together
  uint32_t bitsPerSample = 0;    // 0 where the info call does not tell
  uint32_t samplesPerPixel = 0;  // 0 where the info call does not tell
  uint32_t frames = 1;           // images in the file (GIF)
  bool alpha = false;            // the pixels carry alpha
  bool transparency = false;     // a transparent palette entry or colour key (GIF, PNG)
};

// A true-colour picture: 4 bytes per pixel (blue, green, red, alpha; alpha 255 where the file
// has none), rows packed, top row first.
struct TrueColourPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// A picture of a format that holds either kind: palettised in `indexed`, or true colour in
// `trueColour` (then `indexed` stays empty).
struct DecodedPicture {
  Picture indexed;
  TrueColourPicture trueColour;
  bool IsTrueColour() const { return !trueColour.pixels.empty(); }
};

// The palettised picture of `decoded`; a true-colour one is refused with a clear message until
// colour reduction exists.
bool TakeIndexed(DecodedPicture& decoded, const char* format, Picture& picture, std::string& error);

// PCX: 1, 2, 4 or 8 bits in 1 to 4 planes (8 bits at most in all), and 8 bits in 3 or 4 planes
// (true colour, the fourth plane alpha); run-length coded or plain. The info and content calls
// read the first 64 bytes; IsPcx also checks the size limit of the frame input (8192 a side).
bool PcxInfo(std::span<const uint8_t> head, PictureInfo& info);
bool IsPcx(std::span<const uint8_t> head);
bool DecodePcx(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error);
bool ParsePcx(std::span<const uint8_t> bytes, Picture& picture, std::string& error);
// An 8-bit run-length coded PCX of `picture` with its palette; empty when a side passes 65535.
std::vector<uint8_t> EncodePcx(const Picture& picture);

// TGA: colour-mapped (8-bit indices), grey (8 bits, or 16 with alpha) and true colour (15, 16,
// 24 or 32 bits), plain or run-length coded, from any corner. TGA has no signature: the content
// test takes a header whose every field is one the format allows, with sides up to 8192.
bool TgaInfo(std::span<const uint8_t> head, PictureInfo& info);
bool IsTga(std::span<const uint8_t> head);
bool DecodeTga(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error);
bool ParseTga(std::span<const uint8_t> bytes, Picture& picture, std::string& error);
// A plain 24-bit TGA of `picture` (alpha left out), rows from the bottom as most writers store
// them; empty when a side passes 65535.
std::vector<uint8_t> EncodeTga(const TrueColourPicture& picture);

// BMP: 1, 4 and 8 bits with a palette (RLE8 and RLE4 too), 16, 24 and 32 bits of true colour
// with the default layouts or the header's masks, any header from the OS/2 core one to V5,
// bottom-up or top-down. The info call needs the first 54 bytes (70 for a V4/V5 alpha mask).
// 32-bit pictures with an alpha mask report alpha; their alpha is kept unless every pixel's is
// 0 (writers that leave it unset), which reads as opaque.
bool BmpInfo(std::span<const uint8_t> head, PictureInfo& info);
bool DecodeBmp(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error);
bool ParseBmp(std::span<const uint8_t> bytes, Picture& picture, std::string& error);
// An 8-bit BMP with its 256-entry palette, and a 24-bit one; rows bottom-up. Empty for an
// empty picture.
std::vector<uint8_t> EncodeBmp(const Picture& picture);
std::vector<uint8_t> EncodeBmp(const TrueColourPicture& picture);

// PNG through libpng: palettes and plain grey decode to indices, every other kind (with alpha
// or a tRNS colour key) to true colour; 16-bit samples keep their top byte; stored values are
// taken as they are (no gamma conversion). Alpha is reported for alpha channels and colour
// keys; a palette's transparent entries are reported as transparency and keep their colour.
bool PngInfo(std::span<const uint8_t> bytes, PictureInfo& info);
bool DecodePng(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error);
bool ParsePng(std::span<const uint8_t> bytes, Picture& picture, std::string& error);
// An 8-bit palette PNG of 256 entries; a true-colour one of 24 bits, or 32 with `alpha`.
std::vector<uint8_t> EncodePng(const Picture& picture);
std::vector<uint8_t> EncodePng(const TrueColourPicture& picture, bool alpha);

// GIF through giflib: the info call counts the images and tells whether the first has a
// transparent index; the decoder gives the first image placed on its logical screen filled
// with the background colour. `images` receives the number of images in the file.
bool GifInfo(std::span<const uint8_t> bytes, PictureInfo& info);
bool DecodeGif(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error);
bool ParseGif(std::span<const uint8_t> bytes, Picture& picture, std::string& error, int* images = nullptr);
// One 8-bit image with its 256-entry palette; empty when a side passes 65535.
std::vector<uint8_t> EncodeGif(const Picture& picture);

}  // namespace media
