// The image layer's table of formats, and loading and saving through it.
#include "media/picture_formats.h"

#include <algorithm>

#include "media/picture_jpeg.h"
#include "media/picture_tiff.h"
#include "platform/file.h"
#include "platform/output_file.h"

namespace media {

namespace {

// Always returns false, so a writer can return its result directly after filling the message.
bool MissingWriter(const char* format, std::string& error) {
  error = std::string("cannot write ") + format + " pictures";
  return false;
}

// An empty result from an encoder means it refused the picture; only a non-empty one replaces
// `bytes`.
bool Written(std::vector<uint8_t> encoded, std::vector<uint8_t>& bytes, const char* format, std::string& error) {
  if (encoded.empty()) {
    error = std::string("the picture cannot be stored as ") + format;
    return false;
  }
  bytes = std::move(encoded);
  return true;
}

// BMP ignores `alpha`: true colour is written at 24 bits and indices at 8 bits with a 256-entry
// palette.
bool WriteBmp(const DecodedPicture& picture, bool, std::vector<uint8_t>& bytes, std::string& error) {
  return Written(picture.IsTrueColour() ? EncodeBmp(picture.trueColour) : EncodeBmp(picture.indexed), bytes, "BMP",
                 error);
}

// Only the true-colour PNG writer is told whether to keep alpha.
bool WritePng(const DecodedPicture& picture, bool alpha, std::vector<uint8_t>& bytes, std::string& error) {
  return Written(picture.IsTrueColour() ? EncodePng(picture.trueColour, alpha) : EncodePng(picture.indexed), bytes,
                 "PNG", error);
}

// GIF and PCX hold 8-bit pictures only: true colour needs colour reduction first.
bool WriteGif(const DecodedPicture& picture, bool, std::vector<uint8_t>& bytes, std::string& error) {
  // Refused with the message "cannot write true-colour GIF pictures" rather than reducing colours.
  if (picture.IsTrueColour()) return MissingWriter("true-colour GIF", error);
  return Written(EncodeGif(picture.indexed), bytes, "GIF", error);
}

bool WritePcx(const DecodedPicture& picture, bool, std::vector<uint8_t>& bytes, std::string& error) {
  if (picture.IsTrueColour()) return MissingWriter("true-colour PCX", error);
  return Written(EncodePcx(picture.indexed), bytes, "PCX", error);
}

// TGA pictures are always written at 24 bits.
bool WriteTga(const DecodedPicture& picture, bool, std::vector<uint8_t>& bytes, std::string& error) {
  // Indices are first expanded through their palette, since the TGA writer takes true colour only.
  return Written(picture.IsTrueColour() ? EncodeTga(picture.trueColour) : EncodeTga(ExpandPalette(picture.indexed)),
                 bytes, "TGA", error);
}

// TIFF holds both kinds; JPEG holds true colour, so indices are written through their palette.
bool WriteTiff(const DecodedPicture& picture, bool, std::vector<uint8_t>& bytes, std::string& error) {
  return Written(picture.IsTrueColour() ? EncodeTiff(picture.trueColour) : EncodeTiff(picture.indexed), bytes, "TIFF",
                 error);
}

// Alpha is ignored; indexed pictures go through their palette and every picture uses the default
// quality.
bool WriteJpeg(const DecodedPicture& picture, bool, std::vector<uint8_t>& bytes, std::string& error) {
  return Written(EncodeJpeg(picture.IsTrueColour() ? picture.trueColour : ExpandPalette(picture.indexed),
                            kDefaultJpegQuality),
                 bytes, "JPEG", error);
}

// Fits the TIFF header reader to the table's info signature, dropping its error text.
bool TiffFacts(std::span<const uint8_t> bytes, PictureInfo& info) {
  TiffInfo tiff;
  std::string error;
  if (!ReadTiffInfo(bytes, tiff, error)) return false;
  info = tiff.Picture();
  return true;
}

bool JpegFacts(std::span<const uint8_t> bytes, PictureInfo& info) {
  std::string error;
  return JpegInfo(bytes, info, error);
}

bool DecodeJpegPicture(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error) {
  return DecodeJpeg(bytes, picture, error);
}

// PCX and TGA headers fit in the first bytes; the other formats' info calls read what they need.
bool TgaClaims(std::span<const uint8_t> head) { return IsTga(head) && !IsPng(head) && !IsGif(head) && !IsBmp(head); }

// Takes the name from its last dot on, rejecting it when a slash or backslash follows that dot (a
// dot in a folder name), then lowercases ASCII letters and compares it with each space-separated
// entry; "A.b/PIC.JPG" yields ".jpg" and matches ".jpg .jpeg .jpe .jfif", while "dir.d/file"
// matches nothing.
bool HasExtension(std::string_view name, std::string_view extensions) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_of("/\\", dot) != std::string_view::npos) return false;
  std::string extension(name.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  while (!extensions.empty()) {
    // With no space left, `substr(0, npos)` compares the whole remaining entry and the loop ends.
    const size_t space = extensions.find(' ');
    if (extensions.substr(0, space) == extension) return true;
    if (space == std::string_view::npos) break;
    extensions.remove_prefix(space + 1);
  }
  return false;
}

}  // namespace

std::span<const PictureFormat> PictureFormats() {
  // The row order is the order of the content tests, so a format whose test could accept another's
  // files must come after it.
  static constexpr PictureFormat kFormats[] = {
      {8, "PNG", ".png", IsPng, PngInfo, DecodePng, WritePng},
      {4, "GIF", ".gif", IsGif, GifInfo, DecodeGif, WriteGif},
      {3, "BMP", ".bmp .dib", IsBmp, BmpInfo, DecodeBmp, WriteBmp},
      {9, "PCX", ".pcx", IsPcx, PcxInfo, DecodePcx, WritePcx},
      {5, "TIFF", ".tif .tiff", IsTiff, TiffFacts, DecodeTiff, WriteTiff},
      {6, "JPEG", ".jpg .jpeg .jpe .jfif", IsJpeg, JpegFacts, DecodeJpegPicture, WriteJpeg},
      // TGA last: it has no signature, only a header whose fields must all be plausible.
      {7, "TGA", ".tga", TgaClaims, TgaInfo, DecodeTga, WriteTga},
  };
  return kFormats;
}

const PictureFormat* PictureFormatOfContent(std::span<const uint8_t> head) {
  for (const PictureFormat& format : PictureFormats()) {
    // The first format whose test accepts the head wins; later rows are never asked.
    if (format.claims(head)) return &format;
  }
  return nullptr;
}

const PictureFormat* PictureFormatOfName(std::string_view name) {
  for (const PictureFormat& format : PictureFormats()) {
    if (HasExtension(name, format.extensions)) return &format;
  }
  return nullptr;
}

// `chosen` is set even when no format matches or its info call fails.
bool InspectPicture(std::span<const uint8_t> bytes, PictureInfo& info, const PictureFormat** chosen) {
  const PictureFormat* format = PictureFormatOfContent(bytes);
  if (chosen != nullptr) *chosen = format;
  if (format == nullptr || !format->info(bytes, info)) return false;
  // Defaults by bits: 8 or fewer gives 1 sample, otherwise 4 with alpha or 3; a 24-bit picture
  // without alpha gets 3 samples of 8 bits.
  if (info.samplesPerPixel == 0) info.samplesPerPixel = info.bitsPerPixel <= 8 ? 1 : info.alpha ? 4 : 3;
  // The floor of 1 keeps a pixel narrower than its sample count, such as 2 bits over 3 samples,
  // from reporting 0 bits.
  if (info.bitsPerSample == 0) info.bitsPerSample = std::max(1u, info.bitsPerPixel / info.samplesPerPixel);
  return true;
}

bool DecodePicture(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error,
                   const PictureFormat** chosen) {
  const PictureFormat* format = PictureFormatOfContent(bytes);
  if (chosen != nullptr) *chosen = format;
  if (format == nullptr) {
    error = "not a picture of a known format";
    return false;
  }
  // The format chosen by content decides the decoder, whatever the file's name says.
  return format->decode(bytes, picture, error);
}

bool EncodePicture(std::string_view name, const DecodedPicture& picture, bool alpha, std::vector<uint8_t>& bytes,
                   std::string& error) {
  // Saving picks the format by the name's extension, not by any content.
  const PictureFormat* format = PictureFormatOfName(name);
  if (format == nullptr) {
    error = "no picture format is written for the name '" + std::string(name) + "'";
    return false;
  }
  // The name is copied into a string because a string_view need not end in a null character.
  if (format->encode == nullptr) return MissingWriter(std::string(format->name).c_str(), error);
  return format->encode(picture, alpha, bytes, error);
}

bool LoadPictureFile(const std::string& name, NameMode mode, DecodedPicture& picture, PictureInfo& info,
                     std::string& error) {
  mox::FilePtr file = OpenInput(name, mode);
  if (!file) {
    error = "cannot open '" + name + "'";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadWhole(*file, bytes, error)) return false;
  // Decoding runs first, so a damaged picture fails with the decoder's message before any facts
  // are read.
  if (!DecodePicture(bytes, picture, error)) return false;
  // When the facts cannot be read, the load still succeeds with only the decoded width and height
  // filled in.
  if (!InspectPicture(bytes, info)) {
    info = PictureInfo();
    info.width = picture.IsTrueColour() ? picture.trueColour.width : static_cast<uint32_t>(picture.indexed.pixels.Width());
    info.height = picture.IsTrueColour() ? picture.trueColour.height : static_cast<uint32_t>(picture.indexed.pixels.Height());
  }
  return true;
}

bool SavePictureFile(const std::string& name, NameMode mode, const DecodedPicture& picture, bool alpha,
                     std::string& error) {
  std::vector<uint8_t> bytes;
  // The whole file is encoded in memory before the output is begun, so an encoder's refusal leaves
  // any existing file untouched.
  if (!EncodePicture(name, picture, alpha, bytes, error)) return false;
  platform::OutputFile out;
  const auto lookup = mode == NameMode::Literal ? platform::NameLookup::Literal : platform::NameLookup::Legacy;
  // A short write counts as failure, and the new file only takes the name once Commit succeeds.
  if (!out.Begin(name, lookup) || platform::WriteFile(out.Handle(), bytes.data(), bytes.size()) != bytes.size() ||
      !out.Commit(platform::Durability::Unsynced)) {
    error = "cannot write '" + name + "'";
    return false;
  }
  return true;
}

TrueColourPicture ExpandPalette(const Picture& picture) {
  TrueColourPicture colour;
  // An empty surface gives a picture of width and height 0 with no pixels.
  if (picture.pixels.Empty()) return colour;
  colour.width = static_cast<uint32_t>(picture.pixels.Width());
  colour.height = static_cast<uint32_t>(picture.pixels.Height());
  colour.pixels.resize(size_t{colour.width} * colour.height * 4);
  uint8_t* out = colour.pixels.data();
  for (uint32_t y = 0; y < colour.height; ++y) {
    const uint8_t* row = picture.pixels.Row(static_cast<int>(y));
    for (uint32_t x = 0; x < colour.width; ++x, out += 4) {
      const base::Rgb c = picture.palette[row[x]];
      // Output bytes run blue, green, red, alpha, the layout the true-colour encoders read.
      out[0] = c.blue, out[1] = c.green, out[2] = c.red, out[3] = 255;
    }
  }
  return colour;
}

}  // namespace media
