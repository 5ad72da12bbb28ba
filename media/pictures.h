#pragma once
// Still pictures of 8-bit palettised frames: each format's content test and parser. The
// parsers check the size against the shared limits before allocating, and give one clear
// error instead of half a picture.

#include <cstdint>
#include <span>
#include <string>

#include "media/frame_reader.h"

namespace media {

bool IsPng(std::span<const uint8_t> head);
bool IsGif(std::span<const uint8_t> head);
bool IsBmp(std::span<const uint8_t> head);

// Palettised and grey PNGs; transparent palette entries keep their colour.
bool ParsePng(std::span<const uint8_t> bytes, Picture& picture, std::string& error);
// The first image of a GIF, placed on its logical screen filled with the background colour.
bool ParseGif(std::span<const uint8_t> bytes, Picture& picture, std::string& error);
// Uncompressed 1-, 4- and 8-bit BMPs, bottom-up or top-down.
bool ParseBmp(std::span<const uint8_t> bytes, Picture& picture, std::string& error);

}  // namespace media
