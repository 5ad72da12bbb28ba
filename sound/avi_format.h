#pragma once
// The AVI layout shared by the writer, the frame reader and the sound source (which is why it
// lives here, below the media module): a RIFF file of chunks (a four-character
// code, a 32-bit little-endian size, the data padded to an even length) and lists (a chunk
// "LIST" whose data starts with a four-character list type). Large files continue in further
// "RIFF"/"AVIX" parts, found through the two-level OpenDML index.

#include <cstddef>
#include <cstdint>

namespace avi {

// A four-character code as the file stores it: the first character in the lowest byte.
constexpr uint32_t Code(const char (&text)[5]) {
  return uint32_t{static_cast<uint8_t>(text[0])} | uint32_t{static_cast<uint8_t>(text[1])} << 8 |
         uint32_t{static_cast<uint8_t>(text[2])} << 16 | uint32_t{static_cast<uint8_t>(text[3])} << 24;
}

inline constexpr uint32_t kRiff = Code("RIFF");
inline constexpr uint32_t kList = Code("LIST");
inline constexpr uint32_t kAvi = Code("AVI ");
inline constexpr uint32_t kAviExtension = Code("AVIX");
inline constexpr uint32_t kHeaderList = Code("hdrl");
inline constexpr uint32_t kStreamList = Code("strl");
inline constexpr uint32_t kMainHeader = Code("avih");
inline constexpr uint32_t kStreamHeader = Code("strh");
inline constexpr uint32_t kStreamFormat = Code("strf");
inline constexpr uint32_t kSuperIndex = Code("indx");
inline constexpr uint32_t kOdmlList = Code("odml");
inline constexpr uint32_t kOdmlHeader = Code("dmlh");
inline constexpr uint32_t kMovieList = Code("movi");
inline constexpr uint32_t kRecordList = Code("rec ");
inline constexpr uint32_t kOldIndex = Code("idx1");
inline constexpr uint32_t kJunk = Code("JUNK");
inline constexpr uint32_t kVideoType = Code("vids");
inline constexpr uint32_t kAudioType = Code("auds");
inline constexpr uint32_t kMjpeg = Code("MJPG");

inline constexpr uint32_t kChunkHeaderBytes = 8;
inline constexpr uint32_t kMainHeaderBytes = 56;
inline constexpr uint32_t kStreamHeaderBytes = 56;
inline constexpr uint32_t kBitmapHeaderBytes = 40;
inline constexpr uint32_t kOdmlHeaderBytes = 248;
inline constexpr uint32_t kOldIndexEntryBytes = 16;
inline constexpr uint32_t kIndexHeaderBytes = 24;  // of "indx" and "ix##" data, before the entries

// Main header flags.
inline constexpr uint32_t kHasIndex = 0x10;
inline constexpr uint32_t kIsInterleaved = 0x100;
// Stream header flag: the stream carries palette changes.
inline constexpr uint32_t kPaletteChanges = 0x10000;
// Old index flags.
inline constexpr uint32_t kKeyFrame = 0x10;
inline constexpr uint32_t kNoTime = 0x100;
// OpenDML index kinds and the bit of a standard index entry's size that marks a frame that is
// not a key frame.
inline constexpr uint8_t kIndexOfIndexes = 0;
inline constexpr uint8_t kIndexOfChunks = 1;
inline constexpr uint32_t kNotKeyFrame = 0x80000000u;

// Bitmap compression codes.
inline constexpr uint32_t kRgb = 0;
inline constexpr uint32_t kRle8 = 1;
inline constexpr uint32_t kRle4 = 2;
inline constexpr uint32_t kBitFields = 3;

inline constexpr uint16_t kPcmFormat = 1;

// Stream chunk ids: two decimal digits of the stream number and a two-letter kind.
constexpr uint32_t StreamChunk(uint32_t stream, const char (&kind)[3]) {
  return uint32_t{static_cast<uint8_t>('0' + stream / 10 % 10)} | uint32_t{static_cast<uint8_t>('0' + stream % 10)} << 8 |
         uint32_t{static_cast<uint8_t>(kind[0])} << 16 | uint32_t{static_cast<uint8_t>(kind[1])} << 24;
}
// The standard index chunk of a stream: "ix" and its two digits.
constexpr uint32_t StreamIndexChunk(uint32_t stream) {
  return Code("ix00") + ((stream / 10 % 10) << 16) + ((stream % 10) << 24);
}

// The stream number of a stream chunk id, or -1 when the first two characters are no digits.
constexpr int ChunkStream(uint32_t id) {
  const int tens = static_cast<int>(id & 0xFF) - '0';
  const int units = static_cast<int>(id >> 8 & 0xFF) - '0';
  if (tens < 0 || tens > 9 || units < 0 || units > 9) return -1;
  return tens * 10 + units;
}
// The two-letter kind of a stream chunk id ("db", "dc", "pc", "wb"...) as a 16-bit code.
constexpr uint32_t ChunkKind(uint32_t id) { return id >> 16; }
constexpr uint32_t Kind(const char (&kind)[3]) {
  return uint32_t{static_cast<uint8_t>(kind[0])} | uint32_t{static_cast<uint8_t>(kind[1])} << 8;
}

}  // namespace avi
