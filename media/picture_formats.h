#pragma once
// The image layer's formats behind one table: a picture is loaded by the format its content
// shows (whatever its name), and saved in the format its name's extension asks for. A format
// is one row; nothing else changes when one is added.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/input_file.h"
#include "media/pictures.h"

namespace media {

struct PictureFormat {
  int32_t kind;                 // the frame input's kind code (GFILE_BMP, ...)
  std::string_view name;        // "BMP", used in messages
  std::string_view extensions;  // lower case, each with its dot, separated by spaces
  // The content test on the file's first bytes (at least kHeadBytes when the file has them).
  bool (*claims)(std::span<const uint8_t> head);
  // The header's facts; given the whole file where a fact needs more (GIF's image count).
  bool (*info)(std::span<const uint8_t> bytes, PictureInfo& info);
  bool (*decode)(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error);
  // Null for a format we only read. `alpha` asks to keep a true-colour picture's alpha where
  // the format can store it.
  bool (*encode)(const DecodedPicture& picture, bool alpha, std::vector<uint8_t>& bytes, std::string& error);
};

// The formats in the order their content tests run (TGA, which has no signature, last).
std::span<const PictureFormat> PictureFormats();

// The format whose content test takes `head`, or null.
const PictureFormat* PictureFormatOfContent(std::span<const uint8_t> head);
// The format that writes files named like `name` (its extension, letter case ignored), or null.
const PictureFormat* PictureFormatOfName(std::string_view name);

// The facts of the picture in `bytes`, by its content. Samples per pixel and bits per sample
// are filled in from the bits where the format's own call leaves them open.
bool InspectPicture(std::span<const uint8_t> bytes, PictureInfo& info, const PictureFormat** format = nullptr);
// The picture in `bytes`, by its content.
bool DecodePicture(std::span<const uint8_t> bytes, DecodedPicture& picture, std::string& error,
                   const PictureFormat** format = nullptr);
// The file for `picture` in the format `name`'s extension asks for.
bool EncodePicture(std::string_view name, const DecodedPicture& picture, bool alpha, std::vector<uint8_t>& bytes,
                   std::string& error);

// The same on files; a file is replaced only once the new one is written whole.
bool LoadPictureFile(const std::string& name, NameMode mode, DecodedPicture& picture, PictureInfo& info,
                     std::string& error);
bool SavePictureFile(const std::string& name, NameMode mode, const DecodedPicture& picture, bool alpha,
                     std::string& error);

// Indices through their palette into true colour (alpha 255).
TrueColourPicture ExpandPalette(const Picture& picture);

}  // namespace media
